// Images that the page creates: RGBA pixels with a checked size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "bridge/resource_table.h"
#include "shell/engine.h"

namespace quill::bridge {

class Image final : public Resource {
  public:
    // Fails when the size is zero, too large, or does not match the data.
    static Result<Image> fromRgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                  std::uint32_t height);

    // The pixels, shared: menu and tray items that show the image hold these same
    // bytes, never a copy of them.
    host::SharedRgbaImage pixels() const { return {held_, &held_->image}; }
    std::uint64_t byteSize() const { return held_->image.rgba.size(); }

    // The pixels' charge to the page's allowance; it goes back when the last
    // holder of the pixels lets them go, not when the image is closed.
    void keepCharge(ByteCharge charge) { held_->charge = std::move(charge); }

  private:
    struct Held {
        host::RgbaImage image;
        ByteCharge charge;
    };
    explicit Image(host::RgbaImage pixels)
        : held_(std::make_shared<Held>(Held{std::move(pixels), {}})) {}
    std::shared_ptr<Held> held_;
};

// Largest image the host keeps, in bytes of RGBA data.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{256} << 20;

}  // namespace quill::bridge
