// Images that the page creates: RGBA pixels with a checked size.
#pragma once

#include <cstdint>
#include <vector>

#include "bridge/resource_table.h"
#include "config/result.h"
#include "host/desktop.h"

namespace quill::bridge {

class Image final : public Resource {
  public:
    // Fails when the size is zero, too large, or does not match the data.
    static Result<Image> fromRgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                  std::uint32_t height);

    const host::RgbaImage& pixels() const { return pixels_; }

  private:
    explicit Image(host::RgbaImage pixels) : pixels_(std::move(pixels)) {}
    host::RgbaImage pixels_;
};

// Largest image the host keeps, in bytes of RGBA data.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{256} << 20;

}  // namespace quill::bridge
