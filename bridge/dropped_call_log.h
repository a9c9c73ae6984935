// The diagnostic lines about calls dropped for a wrong invocation key. Any
// document or frame can send such calls as fast as it likes (on Linux every
// child frame sends an empty key), so not every drop gets a line of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/diagnostics.h"

namespace quill::bridge {

class DroppedCallLog {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The first drops of each minute get a line each, enough to see that calls
    // are being dropped; the rest are counted, and the count is written in one
    // line at the next drop after the minute, when a new document starts, or
    // when the log goes. The log then grows by a few lines a minute at most.
    static constexpr std::size_t kLinesPerWindow = 5;
    static constexpr std::chrono::seconds kWindow{60};
    static constexpr std::string_view kLine =
        "quillvane: dropped a bridge call that carried a wrong invocation key";

    explicit DroppedCallLog(host::LineSink sink, Clock clock = std::chrono::steady_clock::now);
    DroppedCallLog(const DroppedCallLog&) = delete;
    DroppedCallLog& operator=(const DroppedCallLog&) = delete;
    ~DroppedCallLog();

    void dropped();
    // Writes the count of drops that have no line yet, if there are any.
    void flush();

    // "quillvane: dropped N more bridge calls that carried a wrong invocation key"
    static std::string countLine(std::uint64_t count);

  private:
    host::LineSink sink_;
    Clock clock_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point windowStart_{};
    bool started_ = false;
    std::size_t linesInWindow_ = 0;
    std::uint64_t unreported_ = 0;
};

}  // namespace quill::bridge
