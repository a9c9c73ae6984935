// Z85: the ZeroMQ Base-85 encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quill::bridge {

// Encodes a byte count that is a multiple of 4; nullopt otherwise.
std::optional<std::string> z85Encode(std::span<const std::uint8_t> bytes);

}  // namespace quill::bridge
