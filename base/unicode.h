// Strict conversions between UTF-8 and UTF-16, and lone surrogates in JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

bool isValidUtf8(std::string_view text);

// Fails (nullopt) on an unpaired surrogate.
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

// Fails (nullopt) on bytes that are not well-formed UTF-8.
std::optional<std::u16string> utf8ToUtf16(std::string_view text);

// Decodes bytes as UTF-8, writing U+FFFD for each ill-formed sequence.
std::string utf8Lossy(std::string_view bytes);

// JSON text as scripts write it can hold a lone surrogate as an escape
// ("\ud800": JSON.stringify keeps one so), which JSON readers refuse: `json`
// with each such escape replaced by "\ufffd", or nothing when it has none.
std::optional<std::string> replaceLoneSurrogateEscapes(std::string_view json);

}  // namespace quill
