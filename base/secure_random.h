// The operating system's cryptographic random source.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace quill::host {

Result<void> fillSecureRandom(std::span<std::uint8_t> out);

}  // namespace quill::host
