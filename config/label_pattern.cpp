#include "config/label_pattern.h"

#include <cstddef>

namespace quill::config {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool sameCharacter(char a, char b) {
    return a == b || (isSeparator(a) && isSeparator(b));
}

// Matches one character against the class starting at pattern[start] ("[").
// Returns the index just past the class, or 0 when the class is not terminated.
std::size_t matchClass(std::string_view pattern, std::size_t start, char c, bool& matched) {
    std::size_t i = start + 1;
    bool negated = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negated = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    // A "]" right after the opening (or the negation) is a member, not the end.
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        const char low = pattern[i];
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            const char high = pattern[i + 2];
            if (low <= c && c <= high) found = true;
            i += 3;
        } else {
            if (sameCharacter(low, c)) found = true;
            ++i;
        }
    }
    if (i >= pattern.size()) return 0;
    matched = found != negated;
    return i + 1;
}

}  // namespace

bool matchLabelPattern(std::string_view pattern, std::string_view label) {
    std::size_t p = 0;
    std::size_t l = 0;
    // Where to resume after the last "*": the pattern just past it, and the label
    // position that star currently stops at.
    std::size_t starPattern = std::string_view::npos;
    std::size_t starLabel = 0;
    while (l < label.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                starPattern = ++p;
                starLabel = l;
                continue;
            }
            if (pc == '?') {
                ++p, ++l;
                continue;
            }
            if (pc == '[') {
                bool matched = false;
                const std::size_t next = matchClass(pattern, p, label[l], matched);
                if (next != 0) {
                    if (matched) {
                        p = next, ++l;
                        continue;
                    }
                } else if (sameCharacter(pc, label[l])) {
                    ++p, ++l;
                    continue;
                }
            } else if (sameCharacter(pc, label[l])) {
                ++p, ++l;
                continue;
            }
        }
        if (starPattern == std::string_view::npos) return false;
        p = starPattern;
        l = ++starLabel;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace quill::config
