// Wildcard patterns for window and web-view labels.
#pragma once

#include <string_view>

namespace quill::config {

// "*" matches any run of characters, "?" one character, "[abc]", "[a-z]" one
// character of the class ("[!...]" or "[^...]" one character outside it); a slash
// and a backslash match each other; everything else matches itself, with case.
// A "[" without its closing "]" is an ordinary character.
bool matchLabelPattern(std::string_view pattern, std::string_view label);

}  // namespace quill::config
