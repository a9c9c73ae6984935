// How often a page is brought back after its renderer died.
#include "shell/renderer_recovery.h"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace quill::host
