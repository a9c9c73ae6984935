// Bounds on the DevTools pipe between the client and its browser. The browser is
// our own child, but a message without an end would otherwise grow the reader's
// buffer without limit, so one message has a ceiling far above anything we ask for.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/scheme_limits.h"

namespace quill::host::devtools {

// The largest message the browser sends us is the post data of a host-scheme
// request at the bridge's bound, base64-encoded (4 bytes for every 3) inside a
// small JSON reply. Twice the raw bound leaves room for that and the envelope.
inline constexpr std::size_t kMaxIncomingMessageBytes = std::size_t{32} << 20;
inline constexpr std::string_view kIncomingTooLargeMessage =
    "browser message is larger than 33554432 bytes";
static_assert(kMaxIncomingMessageBytes >
              (kSchemeBodyReadLimit + 2) / 3 * 4 + (std::size_t{1} << 20));

// How much the pipe reader takes from the file descriptor at a time.
inline constexpr std::size_t kPipeReadChunkBytes = 256 * 1024;

}  // namespace quill::host::devtools
