// A forward reader over JSON text for messages of a known, common shape: it reads
// keys and short strings in place and finds where each value ends, so that a
// caller builds only the values it needs. It accepts a narrow form of JSON and
// says "no" to anything else (escapes, non-ASCII strings, numbers other than
// plain unsigned integers), leaving that text to a full parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quill::bridge {

class JsonScan {
  public:
    explicit JsonScan(std::string_view text) : text_(text) {}

    // Skips JSON whitespace, then takes `c` if it comes next.
    bool take(char c);
    // Whether only JSON whitespace is left.
    bool atEnd();
    // A string of printable ASCII without escapes: its contents.
    std::optional<std::string_view> plainString();
    // An integer of decimal digits, without a sign, fraction, exponent or leading
    // zero, no larger than 0xFFFFFFFF.
    std::optional<std::uint32_t> plainU32();
    // The text of the next value, found by its quotes and brackets. The value is not
    // checked: the caller parses it.
    std::optional<std::string_view> valueText();

  private:
    void skipSpace();
    // From an opening quote to just past its closing quote, escapes skipped.
    bool skipString();

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace quill::bridge
