#include "engines/webview2/win32/rgba_bitmaps.h"

#include <cstring>

namespace quill::host::win32 {
namespace {

bool sizesMatch(std::span<const std::uint8_t> rgba, int width, int height) {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// A 32-bit top-down DIB section holding `bgra`.
BitmapHandle dibSection(const std::vector<std::uint8_t>& bgra, int width, int height) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;  // top-down rows, as the picture is stored
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    BitmapHandle bitmap(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                         DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!bitmap || bits == nullptr) return nullptr;
    std::memcpy(bits, bgra.data(), bgra.size());
    return bitmap;
}

}  // namespace

std::vector<std::uint8_t> bgraPixels(std::span<const std::uint8_t> rgba, int width, int height,
                                     int outWidth, int outHeight, bool premultiply) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) *
                                  static_cast<std::size_t>(outHeight) * 4);
    if (!sizesMatch(rgba, width, height)) return out;
    for (int y = 0; y < outHeight; ++y) {
        const int sourceY = y * height / outHeight;
        for (int x = 0; x < outWidth; ++x) {
            const int sourceX = x * width / outWidth;
            const std::uint8_t* in =
                &rgba[(static_cast<std::size_t>(sourceY) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(sourceX)) *
                      4];
            std::uint8_t* pixel =
                &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth) +
                      static_cast<std::size_t>(x)) *
                     4];
            const unsigned alpha = in[3];
            const auto channel = [&](std::uint8_t value) {
                return premultiply ? static_cast<std::uint8_t>((value * alpha + 127) / 255) : value;
            };
            pixel[0] = channel(in[2]);
            pixel[1] = channel(in[1]);
            pixel[2] = channel(in[0]);
            pixel[3] = in[3];
        }
    }
    return out;
}

IconHandle createIcon(std::span<const std::uint8_t> rgba, int width, int height) {
    if (!sizesMatch(rgba, width, height)) return nullptr;
    BitmapHandle colour =
        dibSection(bgraPixels(rgba, width, height, width, height, false), width, height);
    if (!colour) return nullptr;
    // The mask is ignored for 32-bit icons with alpha, but must exist.
    BitmapHandle mask(CreateBitmap(width, height, 1, 1, nullptr));
    if (!mask) return nullptr;

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return IconHandle(CreateIconIndirect(&info));  // copies both bitmaps
}

BitmapHandle createMenuBitmap(std::span<const std::uint8_t> rgba, int width, int height, int size) {
    if (!sizesMatch(rgba, width, height) || size <= 0) return nullptr;
    return dibSection(bgraPixels(rgba, width, height, size, size, true), size, size);
}

}  // namespace quill::host::win32
