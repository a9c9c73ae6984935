// Letters and digits above U+FFFF, classified the same way in both builds.
#pragma once

namespace quill {

// Whether a code point above U+FFFF is a letter or a digit, as glibc's UTF-8
// locale counts them; false for every code point of the Basic Multilingual Plane.
bool isSupplementaryAlphanumeric(char32_t c);

}  // namespace quill
