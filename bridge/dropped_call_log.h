// The diagnostic lines about calls dropped for a wrong invocation key. Any
// document or frame can send such calls as fast as it likes (on Linux every
// child frame sends an empty key), so not every drop gets a line of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/limited_lines.h"

namespace quill::bridge {

class DroppedCallLog {
  public:
    using Clock = host::LimitedLines::Clock;

    // The first drops of each minute get a line each (host::LimitedLines); the
    // count of the rest is also written when a new document starts.
    static constexpr std::size_t kLinesPerWindow = host::LimitedLines::kLinesPerWindow;
    static constexpr std::chrono::seconds kWindow = host::LimitedLines::kWindow;
    static constexpr std::string_view kLine =
        "quillvane: dropped a bridge call that carried a wrong invocation key";

    explicit DroppedCallLog(host::LineSink sink, Clock clock = std::chrono::steady_clock::now);
    DroppedCallLog(const DroppedCallLog&) = delete;
    DroppedCallLog& operator=(const DroppedCallLog&) = delete;

    void dropped();
    // Writes the count of drops that have no line yet, if there are any.
    void flush();

    // "quillvane: dropped N more bridge calls that carried a wrong invocation key"
    static std::string countLine(std::uint64_t count);

  private:
    host::LimitedLines lines_;
};

}  // namespace quill::bridge
