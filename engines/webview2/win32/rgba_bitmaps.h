// RGBA pictures (four bytes per pixel, rows top to bottom) as Win32 icons and
// menu bitmaps.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace quill::host::win32 {

struct IconRelease {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconRelease>;

struct BitmapRelease {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapRelease>;

// The picture resampled (nearest pixel) to size x size and written as BGRA, the
// byte order of a 32-bit DIB. Icons take straight alpha; menus draw 32-bit
// bitmaps with alpha blending, which expects the colours premultiplied.
std::vector<std::uint8_t> bgraPixels(std::span<const std::uint8_t> rgba, int width, int height,
                                     int outWidth, int outHeight, bool premultiply);

// Null when the sizes do not match the data or the system refuses the picture.
IconHandle createIcon(std::span<const std::uint8_t> rgba, int width, int height);

// A 32-bit top-down DIB section of size x size for a menu entry; null on failure.
BitmapHandle createMenuBitmap(std::span<const std::uint8_t> rgba, int width, int height, int size);

}  // namespace quill::host::win32
