#include "base/limited_lines.h"

#include <utility>

namespace quill::host {

LimitedLines::LimitedLines(LineSink sink, CountLine countLine, Clock clock)
    : sink_(std::move(sink)), countLine_(std::move(countLine)), clock_(std::move(clock)) {}

LimitedLines::~LimitedLines() {
    flush();
}

void LimitedLines::write(std::string_view line) {
    const auto now = clock_();
    std::uint64_t earlier = 0;
    bool written = false;
    {
        std::lock_guard lock(mutex_);
        if (!started_ || now - windowStart_ >= kWindow) {
            started_ = true;
            windowStart_ = now;
            linesInWindow_ = 0;
            earlier = std::exchange(unwritten_, 0);
        }
        if (linesInWindow_ < kLinesPerWindow) {
            ++linesInWindow_;
            written = true;
        } else {
            ++unwritten_;
        }
    }
    // Written outside the lock: the sink may be slow.
    if (earlier > 0) sink_(countLine_(earlier));
    if (written) sink_(line);
}

void LimitedLines::flush() {
    std::uint64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = std::exchange(unwritten_, 0);
    }
    if (count > 0) sink_(countLine_(count));
}

}  // namespace quill::host
