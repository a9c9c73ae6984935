#include "bridge/dropped_call_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::bridge {
namespace {

using namespace std::chrono_literals;

class DroppedCallLogTest : public ::testing::Test {
  protected:
    DroppedCallLog::Clock clock() {
        return [this] { return now; };
    }
    host::LineSink sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }

    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> lines;
};

// A flood of dropped calls gives a few lines a minute, and every drop is
// accounted for: in a line of its own or in a count.
TEST_F(DroppedCallLogTest, AFloodGivesAFewLinesAndACount) {
    {
        DroppedCallLog log(sink(), clock());
        for (int i = 0; i < 10000; ++i) log.dropped();
        const std::vector<std::string> first(DroppedCallLog::kLinesPerWindow,
                                             std::string(DroppedCallLog::kLine));
        EXPECT_EQ(lines, first);

        // The next minute's first drop writes the count of the last one's.
        now += DroppedCallLog::kWindow;
        log.dropped();
        ASSERT_EQ(lines.size(), first.size() + 2);
        EXPECT_EQ(lines[first.size()],
                  "quillvane: dropped 9995 more bridge calls that carried a wrong invocation key");
        EXPECT_EQ(lines.back(), DroppedCallLog::kLine);

        // Within a minute, a flush (a new document) writes what is counted so far.
        for (std::size_t i = 0; i < DroppedCallLog::kLinesPerWindow; ++i) log.dropped();
        now += 59s;
        log.flush();
        EXPECT_EQ(lines.back(),
                  "quillvane: dropped 1 more bridge call that carried a wrong invocation key");
        const std::size_t written = lines.size();
        log.flush();  // nothing new
        EXPECT_EQ(lines.size(), written);
        log.dropped();  // still the same minute: counted
        EXPECT_EQ(lines.size(), written);
    }
    // The log writes its last count when it goes.
    EXPECT_EQ(lines.back(),
              "quillvane: dropped 1 more bridge call that carried a wrong invocation key");
}

TEST_F(DroppedCallLogTest, OccasionalDropsGetALineEach) {
    DroppedCallLog log(sink(), clock());
    for (int i = 0; i < 20; ++i) {
        log.dropped();
        now += 15s;
    }
    EXPECT_EQ(lines, std::vector<std::string>(20, std::string(DroppedCallLog::kLine)));
}

}  // namespace
}  // namespace quill::bridge
