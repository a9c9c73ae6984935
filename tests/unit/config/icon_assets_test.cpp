// The committed icon files against each other and against the compiled-in window icon.
// The PNGs are decoded with libpng, independently of the script that wrote them.
#include <png.h>

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/app_configuration.h"

namespace {

const std::filesystem::path kConfigDir = std::filesystem::path(QUILL_SOURCE_DIR) / "config";

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Decoded {
    int bitDepth = 0;
    int colourType = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Decodes a PNG held in memory; bit depth and colour type come from its IHDR.
Decoded decodePng(const std::vector<std::uint8_t>& file) {
    Decoded out;
    if (file.size() < 33) return out;
    out.bitDepth = file[24];
    out.colourType = file[25];
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        out.rgba.clear();
        return out;
    }
    out.width = image.width;
    out.height = image.height;
    return out;
}

TEST(IconAssets, EveryRenderedSizeIsAn8BitRgbaPngOfThatSize) {
    const struct {
        const char* file;
        std::uint32_t size;
    } cases[] = {{"16x16.png", 16},    {"24x24.png", 24},      {"32x32.png", 32},
                 {"48x48.png", 48},    {"64x64.png", 64},      {"128x128.png", 128},
                 {"256x256.png", 256}, {"128x128@2x.png", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded png = decodePng(readFile(kConfigDir / "icons" / c.file));
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGBA);
        EXPECT_EQ(png.width, c.size);
        EXPECT_EQ(png.height, c.size);
        EXPECT_EQ(png.rgba.size(), std::size_t{c.size} * c.size * 4);
    }
}

TEST(IconAssets, DefaultWindowIconIsThe32PixelImagePixelForPixel) {
    const auto bundle = quill::config::buildConfiguration();
    ASSERT_TRUE(bundle.has_value());
    const auto& icon = bundle->defaultWindowIcon;
    const Decoded png = decodePng(readFile(kConfigDir / "icons" / "32x32.png"));
    ASSERT_EQ(png.rgba.size(), 4096u);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    for (std::size_t i = 0; i < png.rgba.size(); ++i) {
        ASSERT_EQ(icon.rgba[i], png.rgba[i])
            << "pixel (" << (i / 4) % 32 << ", " << i / 128 << ") channel " << i % 4;
    }
    int clear = 0;
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) clear += icon.rgba[i] == 0;
    EXPECT_EQ(clear, 639);
    // Straight alpha: a half-covered edge pixel keeps its full colour, so some
    // partly transparent pixel has a colour channel above its alpha.
    bool straight = false;
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
        const auto a = icon.rgba[i + 3];
        if (a > 0 && a < 255 && (icon.rgba[i] > a || icon.rgba[i + 1] > a || icon.rgba[i + 2] > a))
            straight = true;
    }
    EXPECT_TRUE(straight);
}

TEST(IconAssets, BundleIconsExistAndTheIcoHoldsTheSixPngs) {
    const auto bundle = quill::config::buildConfiguration();
    ASSERT_TRUE(bundle.has_value());
    for (const auto& relative : bundle->app.bundleIcons) {
        EXPECT_TRUE(std::filesystem::is_regular_file(kConfigDir / relative)) << relative;
    }

    const auto ico = readFile(kConfigDir / "icons" / "icon.ico");
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    const auto u16 = [&](std::size_t at) { return unsigned(ico[at] | ico[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u);
    ASSERT_EQ(u16(4), 6u);
    const unsigned sizes[] = {32, 16, 24, 48, 64, 256};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico[entry], sizes[i] % 256);
        EXPECT_EQ(ico[entry + 1], sizes[i] % 256);
        EXPECT_EQ(u16(entry + 4), 1u);
        EXPECT_EQ(u16(entry + 6), 32u);
        const auto png =
            readFile(kConfigDir / "icons" /
                     (std::to_string(sizes[i]) + "x" + std::to_string(sizes[i]) + ".png"));
        const std::size_t length = u32(entry + 8), offset = u32(entry + 12);
        ASSERT_EQ(length, png.size());
        ASSERT_LE(offset + length, ico.size());
        EXPECT_TRUE(std::equal(png.begin(), png.end(), ico.begin() + std::ptrdiff_t(offset)));
    }

    const auto icns = readFile(kConfigDir / "icons" / "icon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    EXPECT_EQ(bigEndian32(icns.data() + 4), icns.size());
}

}  // namespace
