// How often a page is brought back after its renderer died.
#include "shell/renderer_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quill::host {
namespace {

using namespace std::chrono_literals;

TEST(RendererRecoveries, FiveInTwoMinutesThenNoneUntilTheOldestIsTwoMinutesOld) {
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    RendererRecoveries recoveries([&] { return now; });
    struct Step {
        std::chrono::seconds after;  // since the step before
        bool expected;
    };
    const Step steps[] = {
        {0s, true},
        {10s, true},
        {10s, true},
        {10s, true},
        {10s, true},
        // The sixth within two minutes of the first: no more.
        {10s, false},
        {69s, false},
        // The first is two minutes old now: one more.
        {1s, true},
        {0s, false},
        // The second and third have aged out as well: two more.
        {20s, true},
        {0s, true},
        {0s, false},
    };
    int i = 0;
    for (const auto& step : steps) {
        now += step.after;
        EXPECT_EQ(recoveries.tryStart(), step.expected) << "step " << i;
        ++i;
    }
}

TEST(RendererRecoveries, SaysWhyAndWhatHappensNext) {
    EXPECT_EQ(RendererRecoveries::line("killed", true),
              "quillvane: the room page's renderer ended (killed); loading the page again");
    EXPECT_EQ(RendererRecoveries::line("crashed", false),
              "quillvane: the room page's renderer ended (crashed); it ended 5 times within 2 "
              "minutes, so the page is left as it is until it is reloaded");
}

// Renderer losses, user reloads and the time between them, and what each loss
// leads to: five recoveries within two minutes, then the stopped page on every
// loss, even once the first recoveries have aged out, until the user reloads.
TEST(PageRecovery, StopsAtTheBoundUntilTheUserReloadsThenStartsAFreshBound) {
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    PageRecovery recovery([&] { return now; });
    using Next = PageRecovery::Next;
    enum class Event { Loss, Reload };
    struct Step {
        Event event;
        std::chrono::seconds after;  // since the step before
        Next next;                   // for a loss
        bool reloaded;               // for a reload: whether it re-armed recovery
        bool stoppedAfter;
    };
    const Step steps[] = {
        // Nothing stopped: a reload is nothing to act on.
        {Event::Reload, 0s, Next::LoadAgain, false, false},
        {Event::Loss, 0s, Next::LoadAgain, false, false},
        {Event::Loss, 10s, Next::LoadAgain, false, false},
        {Event::Loss, 10s, Next::LoadAgain, false, false},
        {Event::Loss, 10s, Next::LoadAgain, false, false},
        {Event::Loss, 10s, Next::LoadAgain, false, false},
        // The sixth within two minutes: recovery stops.
        {Event::Loss, 10s, Next::ShowStoppedPage, false, true},
        // The first losses age out, and still no room page comes back by itself.
        {Event::Loss, 5min, Next::ShowStoppedPage, false, true},
        // The user reloads: a fresh bound of five.
        {Event::Reload, 1s, Next::LoadAgain, true, false},
        {Event::Reload, 0s, Next::LoadAgain, false, false},
        {Event::Loss, 1s, Next::LoadAgain, false, false},
        {Event::Loss, 1s, Next::LoadAgain, false, false},
        {Event::Loss, 1s, Next::LoadAgain, false, false},
        {Event::Loss, 1s, Next::LoadAgain, false, false},
        {Event::Loss, 1s, Next::LoadAgain, false, false},
        {Event::Loss, 1s, Next::ShowStoppedPage, false, true},
        // A reload right away: the losses just before count no more.
        {Event::Reload, 0s, Next::LoadAgain, true, false},
        {Event::Loss, 0s, Next::LoadAgain, false, false},
    };
    int i = 0;
    for (const auto& step : steps) {
        now += step.after;
        if (step.event == Event::Loss) {
            EXPECT_EQ(recovery.rendererEnded(), step.next) << "step " << i;
        } else {
            EXPECT_EQ(recovery.reloaded(), step.reloaded) << "step " << i;
        }
        EXPECT_EQ(recovery.stopped(), step.stoppedAfter) << "step " << i;
        ++i;
    }
}

TEST(PageRecovery, TheStoppedPageSaysWhatHappenedAndCallsTheHostOnlyOnReload) {
    const std::string page = stoppedPageHtml("host.reload('r<&>');");
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_NE(page.find("<title>The room page stopped working</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>The room page stopped working</h1>"), std::string::npos);
    EXPECT_NE(page.find("The room page stopped working and was restarted 5 times within 2\n"
                        "  minutes, so Quillvane stopped restarting it. Reload to try again."),
              std::string::npos);
    EXPECT_NE(page.find("<button id=\"reload\" autofocus>Reload</button>"), std::string::npos);
    // The call once, inside the click handler, as given; no placeholder left.
    const auto call = page.find("host.reload('r<&>');");
    ASSERT_NE(call, std::string::npos);
    EXPECT_EQ(page.find("host.reload", call + 1), std::string::npos);
    EXPECT_GT(call, page.find("addEventListener('click'"));
    for (const char* placeholder : {"@STYLE@", "@TIMES@", "@MINUTES@", "@RELOAD@"}) {
        EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
    }
    // The offline page's look, and nothing it may load from elsewhere.
    EXPECT_NE(page.find("background: #2f6fd6"), std::string::npos);
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'; "
                        "script-src 'unsafe-inline'\""),
              std::string::npos);
    EXPECT_EQ(page.find("src=\""), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
}

}  // namespace
}  // namespace quill::host
