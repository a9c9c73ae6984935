// Reading a request body stream from the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct IStream;

namespace quill::host::win32 {

// The stream's bytes up to `limit`: the bridge refuses a body past its bound, so
// the rest of an oversized body is never copied into the host. A null stream is
// an empty body. Absent when a read fails or the stream ends before the size it
// reports: a cut body must not pass for the whole one.
std::optional<std::vector<std::uint8_t>> readStream(IStream* stream, std::size_t limit);

}  // namespace quill::host::win32
