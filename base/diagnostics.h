// Diagnostic lines: the start-up failure message, the bridge's note about a dropped
// call. They go to standard error, or wherever a test wants them.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

namespace quill::host {

// Takes one line, without its line break.
using LineSink = std::function<void(std::string_view line)>;

// Plain stdio: the C++ stream objects would bring the whole locale library of the
// static Windows runtime into the executable (about half a megabyte).
inline void writeStandardErrorLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace quill::host
