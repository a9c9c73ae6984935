#include "bridge/invocation_key.h"

#include <array>
#include <cstdint>

#include "base/secure_random.h"
#include "bridge/z85.h"

namespace quill::bridge {

Result<InvocationKey> InvocationKey::generate() {
    std::array<std::uint8_t, 16> bytes{};
    QUILL_TRY(host::fillSecureRandom(bytes));
    auto text = z85Encode(bytes);
    bytes.fill(0);
    return InvocationKey(std::move(*text));
}

bool InvocationKey::matches(std::string_view candidate) const {
    // Length is not secret (always 20); the contents are compared without an early exit.
    if (candidate.size() != text_.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(text_[i]) ^
                                                  static_cast<unsigned char>(candidate[i])));
    }
    return diff == 0;
}

}  // namespace quill::bridge
