// What the web view does about each kind of engine process failure.
#include "engines/webview2/process_failures.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quill::host::win32 {
namespace {

using namespace std::chrono_literals;
using Action = FailureResponse::Action;

// Lets a test move time by hand, so grace periods and windows of minutes are checked without
// waiting.
struct FakeClock {
    // Starting an hour past the epoch keeps a default-constructed time point further back than any
    // interval these tests use, the longest single step being five minutes.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1h;
    ProcessFailures::Clock clock() {
        // The lambda holds a pointer to this object, so later changes to now are seen by the
        // ProcessFailures using it. The clock must therefore stay in place and outlive that
        // object; the tests declare it first.
        return [this] { return now; };
    }
};

TEST(ProcessFailures, EachKindHasItsAnswer) {
    struct Case {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
        Action action;
        bool documentGone;
        const char* line;  // null: nothing is logged
    };
    const Case cases[] = {
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, Action::Reload, true,
         "quillvane: the room page's renderer ended (crashed); loading the page again"},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, Action::None, false,
         nullptr},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, Action::RestartBrowser, true,
         nullptr},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, Action::None, false,
         "quillvane: the WebView2 GPU process ended (crashed); the engine starts it again"},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, Action::None, false,
         "quillvane: the WebView2 utility process ended (crashed); the engine starts it again"},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED, Action::None, false,
         "quillvane: the WebView2 helper process ended (crashed); the engine starts it again"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that one failure's history cannot change the answer to
        // the next.
        ProcessFailures failures;
        const auto response = failures.failed({c.kind, "crashed"});
        EXPECT_EQ(response.action, c.action) << c.kind;
        EXPECT_EQ(response.documentGone, c.documentGone) << c.kind;
        // Checks that a line is present exactly when one is expected; the guard below then keeps
        // an empty optional from being dereferenced after this check has failed.
        EXPECT_EQ(response.line.has_value(), c.line != nullptr) << c.kind;
        if (c.line && response.line) {
            EXPECT_EQ(*response.line, c.line) << c.kind;
        }
    }
}

TEST(ProcessFailures, AHungRendererIsReloadedWhenReportedAgainAfterTheGracePeriod) {
    FakeClock time;
    ProcessFailures failures(time.clock());
    const ProcessFailure hang{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, ""};
    struct Step {
        std::chrono::seconds after;  // since the report before
        Action action;
        bool logged;
    };
    // Counted from the first report, the reports come at 0, 4, 8, 10, 10, 20, 20, 51, 60 and 61
    // seconds. The one at 51 would be past the ten seconds if it belonged to the hang begun at 20,
    // but the 31-second gap starts a new one, which is reloaded at 61. The three reloads stay
    // below the limit of five in two minutes.
    const Step steps[] = {
        // The first report: wait, and say so once.
        {0s, Action::None, true},
        {4s, Action::None, false},
        {4s, Action::None, false},
        // Ten seconds after the first report and still hanging: loaded again.
        {2s, Action::Reload, true},
        {0s, Action::None, true},  // a new hang starts with this report
        {10s, Action::Reload, true},
        // Reports far apart are separate hangs, each waited for afresh.
        {0s, Action::None, true},
        {31s, Action::None, true},
        {9s, Action::None, false},
        {1s, Action::Reload, true},
    };
    int i = 0;
    for (const auto& step : steps) {
        time.now += step.after;
        const auto response = failures.failed(hang);
        EXPECT_EQ(response.action, step.action) << "step " << i;
        // While a hang is only being waited out, the document still counts as present; it is gone
        // once the reload is chosen.
        EXPECT_EQ(response.documentGone, step.action == Action::Reload) << "step " << i;
        EXPECT_EQ(response.line.has_value(), step.logged) << "step " << i;
        ++i;
    }
}

TEST(ProcessFailures, FiveRecoveriesInTwoMinutesThenTheStoppedPageUntilTheUserReloads) {
    FakeClock time;
    ProcessFailures failures(time.clock());
    const ProcessFailure crash{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, "crashed"};
    // Takes 25 seconds of fake time, well inside the two-minute window, so all five count
    // together.
    const auto fiveRecoveries = [&] {
        for (int i = 0; i < 5; ++i) {
            time.now += 5s;
            EXPECT_EQ(failures.failed(crash).action, Action::Reload) << i;
        }
    };
    // Nothing has been stopped yet, so there is no stopped state for the reload to end.
    EXPECT_FALSE(failures.reloaded());
    fiveRecoveries();
    time.now += 5s;
    const auto sixth = failures.failed(crash);
    EXPECT_EQ(sixth.action, Action::ShowStoppedPage);
    EXPECT_TRUE(sixth.documentGone);
    EXPECT_EQ(*sixth.line,
              "quillvane: the room page's renderer ended (crashed); it ended 5 times within 2 "
              "minutes, so the page is left as it is until it is reloaded");
    // A hung renderer counts among the same recoveries.
    const ProcessFailure hang{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, ""};
    // This report only starts the grace period; the one ten seconds later would otherwise bring a
    // reload, but gets the stopped page.
    failures.failed(hang);
    time.now += 10s;
    EXPECT_EQ(failures.failed(hang).action, Action::ShowStoppedPage);
    // The first recoveries age out, and still the room page does not come back.
    time.now += 5min;
    EXPECT_EQ(failures.failed(crash).action, Action::ShowStoppedPage);
    // Until the user reloads: then a fresh bound of five.
    EXPECT_TRUE(failures.reloaded());
    // The first call ended the stopped state, so a second finds nothing to end.
    EXPECT_FALSE(failures.reloaded());
    // All five must be granted again, although the crash answered with the stopped page just
    // before is still within two minutes.
    fiveRecoveries();
    EXPECT_EQ(failures.failed(crash).action, Action::ShowStoppedPage);
}

TEST(ProcessFailures, ReasonsInWords) {
    EXPECT_EQ(failureReason(COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, -1073741819),
              "crashed, exit code -1073741819");
    // An exit code of 0 is left out of the text, as is an absent one in the next case.
    EXPECT_EQ(failureReason(COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED, 0), "terminated");
    EXPECT_EQ(failureReason(COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, std::nullopt),
              "out of memory");
    EXPECT_EQ(failureReason(COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, 1),
              "exited unexpectedly, exit code 1");
}

}  // namespace
}  // namespace quill::host::win32
