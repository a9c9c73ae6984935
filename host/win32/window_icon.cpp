/*
 * Turns an RGBA picture into a Win32 icon by copying its pixels into a 32-bit bitmap and pairing
 * that with a mask. The temporary bitmaps are freed on every return path, and the caller owns the
 * resulting icon.
 */
#include "host/win32/window_icon.h"

#include <cstring>

namespace quill::host::win32 {
namespace {

struct BitmapRelease {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapRelease>;

}  // namespace

IconHandle createIcon(const config::WindowIcon& picture) {
    const auto pixels =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    // The exact length check keeps the copy loop inside the picture's data: 32 x 32 needs 4096
    // bytes. Sizes of zero or less are refused before the product is used.
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != pixels * 4)
        return nullptr;

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.width;
    header.bV5Height = -picture.height;  // top-down rows, as the picture is stored
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // As little-endian 32-bit values, these masks put blue in byte 0, green in 1, red in 2 and
    // alpha in 3, matching the loop below.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    BitmapHandle colour(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                         DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!colour || bits == nullptr) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    // Rows of 32-bit pixels need no padding, so one running index covers the whole bitmap.
    for (std::size_t i = 0; i < pixels; ++i) {
        // RGBA in, BGRA out (straight alpha, which icons expect).
        out[i * 4 + 0] = picture.rgba[i * 4 + 2];
        out[i * 4 + 1] = picture.rgba[i * 4 + 1];
        out[i * 4 + 2] = picture.rgba[i * 4 + 0];
        out[i * 4 + 3] = picture.rgba[i * 4 + 3];
    }
    // The mask is ignored for 32-bit icons with alpha, but must exist.
    BitmapHandle mask(CreateBitmap(picture.width, picture.height, 1, 1, nullptr));
    if (!mask) return nullptr;

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return IconHandle(CreateIconIndirect(&info));  // copies both bitmaps
}

}  // namespace quill::host::win32
