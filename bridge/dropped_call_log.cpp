#include "bridge/dropped_call_log.h"

#include <utility>

namespace quill::bridge {

DroppedCallLog::DroppedCallLog(host::LineSink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

DroppedCallLog::~DroppedCallLog() {
    flush();
}

std::string DroppedCallLog::countLine(std::uint64_t count) {
    return "quillvane: dropped " + std::to_string(count) +
           (count == 1 ? " more bridge call" : " more bridge calls") +
           " that carried a wrong invocation key";
}

void DroppedCallLog::dropped() {
    const auto now = clock_();
    std::uint64_t earlier = 0;
    bool line = false;
    {
        std::lock_guard lock(mutex_);
        if (!started_ || now - windowStart_ >= kWindow) {
            started_ = true;
            windowStart_ = now;
            linesInWindow_ = 0;
            earlier = std::exchange(unreported_, 0);
        }
        if (linesInWindow_ < kLinesPerWindow) {
            ++linesInWindow_;
            line = true;
        } else {
            ++unreported_;
        }
    }
    // Written outside the lock: the sink may be slow.
    if (earlier > 0) sink_(countLine(earlier));
    if (line) sink_(kLine);
}

void DroppedCallLog::flush() {
    std::uint64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = std::exchange(unreported_, 0);
    }
    if (count > 0) sink_(countLine(count));
}

}  // namespace quill::bridge
