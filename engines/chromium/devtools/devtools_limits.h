// Bounds on the DevTools pipe between the client and its browser. The browser is
// our own child, but a message without an end would otherwise grow the reader's
// buffer without limit, so one message has a ceiling far above anything we ask for.
#pragma once

#include <cstddef>
#include <string_view>

#include "shell/engine_events.h"

namespace quill::host::devtools {

// The largest message the browser sends us is the interception event of a
// host-scheme request whose body is at the bridge's bound: the event carries the
// body twice, once as a JSON string (up to 6 bytes, "\u0000", for each byte) and
// once in base64 (4 bytes for every 3), about 123 MiB for 16 MiB of zeros. The
// bound leaves room for that and the envelope; a body so much larger that its
// event passes the bound is dropped unanswered.
inline constexpr std::size_t kMaxIncomingMessageBytes = std::size_t{192} << 20;
inline constexpr std::string_view kIncomingTooLargeMessage =
    "browser message is larger than 201326592 bytes";
static_assert(kMaxIncomingMessageBytes > kSchemeBodyReadLimit * 6 +
                                             (kSchemeBodyReadLimit + 2) / 3 * 4 +
                                             (std::size_t{1} << 20));

// How much the pipe reader takes from the file descriptor at a time.
inline constexpr std::size_t kPipeReadChunkBytes = 256 * 1024;

}  // namespace quill::host::devtools
