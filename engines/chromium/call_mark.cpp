#include "engines/chromium/call_mark.h"

#include <array>
#include <cstdint>

#include "base/secure_random.h"

namespace quill::host {

Result<std::string> makeCallMark() {
    std::array<std::uint8_t, 16> bytes{};
    QUILL_TRY(fillSecureRandom(bytes));
    constexpr char kDigits[] = "0123456789abcdef";
    std::string mark;
    for (const auto byte : bytes) {
        mark += kDigits[byte >> 4];
        mark += kDigits[byte & 0xf];
    }
    return mark;
}

}  // namespace quill::host
