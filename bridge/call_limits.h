// Bounds on what one call from the page may carry. They sit far above anything
// the room page sends, so only a broken or hostile page meets them, and it gets
// a plain error instead of the host spending memory or stack on it.
#pragma once

#include <cstddef>
#include <string_view>

#include "shell/engine_events.h"

namespace quill::bridge {

// Largest HTTP request body, and largest posted message text, in bytes.
inline constexpr std::size_t kMaxCallBytes = std::size_t{16} << 20;
inline constexpr std::string_view kRequestTooLargeMessage =
    "request body is larger than 16777216 bytes";
inline constexpr std::string_view kMessageTooLargeMessage =
    "posted message is larger than 16777216 bytes";
// The platform reads a body up to one byte past the bound, so a larger one is
// still seen as too large.
static_assert(host::kSchemeBodyReadLimit > kMaxCallBytes);

// Deepest nesting of arrays and objects in a call's JSON; the outermost value
// is level 1.
inline constexpr std::size_t kMaxJsonDepth = 128;
inline constexpr std::string_view kJsonTooDeepMessage = "JSON nested deeper than 128 levels";

}  // namespace quill::bridge
