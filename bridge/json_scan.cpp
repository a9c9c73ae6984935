#include "bridge/json_scan.h"

namespace quill::bridge {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLiteralChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '+' || c == '.';
}

}  // namespace

void JsonScan::skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
}

bool JsonScan::take(char c) {
    skipSpace();
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
}

bool JsonScan::atEnd() {
    skipSpace();
    return at_ == text_.size();
}

std::optional<std::string_view> JsonScan::plainString() {
    if (!take('"')) return std::nullopt;
    const std::size_t start = at_;
    for (; at_ < text_.size(); ++at_) {
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"') return text_.substr(start, at_++ - start);
        if (c < 0x20 || c == '\\' || c >= 0x80) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> JsonScan::plainU32() {
    skipSpace();
    const std::size_t start = at_;
    std::uint64_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 11) {
        value = value * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
        ++at_;
    }
    const std::size_t digits = at_ - start;
    if (digits == 0 || digits > 10 || (digits > 1 && text_[start] == '0')) return std::nullopt;
    if (value > 0xFFFFFFFFull) return std::nullopt;
    // A fraction or exponent would make it another number.
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool JsonScan::skipString() {
    for (++at_; at_ < text_.size(); ++at_) {
        if (text_[at_] == '\\') {
            ++at_;
        } else if (text_[at_] == '"') {
            ++at_;
            return true;
        }
    }
    return false;
}

std::optional<std::string_view> JsonScan::valueText() {
    skipSpace();
    const std::size_t start = at_;
    if (at_ == text_.size()) return std::nullopt;
    const char first = text_[at_];
    if (first == '"') {
        if (!skipString()) return std::nullopt;
    } else if (first == '{' || first == '[') {
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                if (!skipString()) return std::nullopt;
                continue;
            }
            ++at_;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) break;
            }
        }
        if (depth != 0) return std::nullopt;
    } else {
        // A number or a literal runs over the characters either may hold. Stopping
        // at anything else matters: the parser takes a NUL byte as the end of its
        // input, so "null\0..." handed to it would read as a whole null.
        while (at_ < text_.size() && isLiteralChar(text_[at_])) ++at_;
    }
    if (at_ == start) return std::nullopt;
    return text_.substr(start, at_ - start);
}

}  // namespace quill::bridge
