// Diagnostic lines that outside input can cause as fast as it likes (calls with
// a wrong key, messages that cannot be read): not every one gets a line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/diagnostics.h"

namespace quill::host {

class LimitedLines {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The line that stands for `count` lines that were not written.
    using CountLine = std::function<std::string(std::uint64_t count)>;

    // The first lines of each minute are written, enough to see what is going
    // on; the rest are counted, and the count is written in one line at the next
    // line after the minute, at flush(), or when this goes. The output then grows
    // by a few lines a minute at most.
    static constexpr std::size_t kLinesPerWindow = 5;
    static constexpr std::chrono::seconds kWindow{60};

    LimitedLines(LineSink sink, CountLine countLine, Clock clock = std::chrono::steady_clock::now);
    LimitedLines(const LimitedLines&) = delete;
    LimitedLines& operator=(const LimitedLines&) = delete;
    ~LimitedLines();

    // From any thread.
    void write(std::string_view line);
    // Writes the count of lines not written yet, if there are any.
    void flush();

  private:
    LineSink sink_;
    CountLine countLine_;
    Clock clock_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point windowStart_{};
    bool started_ = false;
    std::size_t linesInWindow_ = 0;
    std::uint64_t unwritten_ = 0;
};

}  // namespace quill::host
