// The DevTools pipe's framing: each message is JSON text ended by one NUL byte.
// The reader cuts a byte stream, read in pieces of any size, back into messages.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/chromium/devtools/devtools_limits.h"

namespace quill::host::devtools {

class FrameReader {
  public:
    // Each complete message, or the error for one that grew past the bound. The
    // reader skips the rest of an oversized message and goes on after its NUL.
    using Sink = std::function<void(Result<std::string> message)>;

    explicit FrameReader(std::size_t maxMessageBytes = kMaxIncomingMessageBytes)
        : maxMessageBytes_(maxMessageBytes) {}

    // Bytes as they came from the pipe; calls `sink` once per message they end.
    void feed(std::string_view bytes, const Sink& sink);

    // The stream ended: an error when it stopped inside a message.
    Result<void> finish() const;

  private:
    std::size_t maxMessageBytes_;
    std::string partial_;
    bool skipping_ = false;  // inside a message already reported as too large
};

std::string frameMessage(std::string_view text);

}  // namespace quill::host::devtools
