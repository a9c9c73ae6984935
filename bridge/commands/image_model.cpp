/*
 * Builds an image from raw RGBA bytes after checking the dimensions, the size limit and the byte
 * count, in that order.
 */
#include "bridge/commands/image_model.h"

#include <string>

namespace quill::bridge {

Result<Image> Image::fromRgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                              std::uint32_t height) {
    if (width == 0 || height == 0) return fail("image width and height must not be zero");
    // Both factors fit in 32 bits, so the product fits in 64 before the "x 4".
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // Dividing the limit avoids an overflow in pixels * 4. The limit is 67108864 pixels, so
    // 8192x8192 just passes and 8193x8192 fails.
    if (pixels > kMaxImageBytes / 4) {
        return fail("image size " + std::to_string(width) + "x" + std::to_string(height) +
                    " is too large");
    }
    const std::uint64_t expected = pixels * 4;
    // The match must be exact: a 2x3 image needs 24 bytes.
    if (rgba.size() != expected) {
        return fail("image data has " + std::to_string(rgba.size()) + " bytes but a " +
                    std::to_string(width) + "x" + std::to_string(height) + " RGBA image needs " +
                    std::to_string(expected));
    }
    return Image(host::RgbaImage{std::move(rgba), width, height});
}

}  // namespace quill::bridge
