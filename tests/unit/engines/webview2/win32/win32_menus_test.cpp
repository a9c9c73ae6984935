/*
 * Builds native Win32 menus from a MenuNode tree and reads them back through the Win32 API, so the
 * checks rest on what the system holds. One sample tree with seven top-level entries and a
 * two-entry submenu feeds the menu tests; ids read from the built menu go through command() to get
 * back to the tree's rids. The last two tests exercise the pixel conversion and the icon and
 * bitmap makers directly, with no menu involved.
 */
#include "engines/webview2/win32/win32_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/webview2/win32/rgba_bitmaps.h"

namespace quill::host::win32 {
namespace {

MenuNode entry(MenuNode::Kind kind, std::uint32_t rid, std::string text) {
    MenuNode node;
    node.kind = kind;
    node.rid = rid;
    node.text = std::move(text);
    return node;
}

MenuNode predefined(std::uint32_t rid, std::string name, std::string text) {
    MenuNode node = entry(MenuNode::Kind::Predefined, rid, std::move(text));
    node.predefined = std::move(name);
    return node;
}

// Open (Ctrl+O), Wrap (checked), Gone (disabled), separator, More > {Deep, Pic},
// Copy (predefined), Ação.
MenuNode sampleMenu() {
    MenuNode root = entry(MenuNode::Kind::Menu, 1, "");
    MenuNode open = entry(MenuNode::Kind::Item, 2, "&Open");
    open.accelerator = "Ctrl+O";
    MenuNode wrap = entry(MenuNode::Kind::Check, 3, "Wrap");
    wrap.checked = true;
    MenuNode gone = entry(MenuNode::Kind::Item, 4, "Gone");
    gone.enabled = false;
    MenuNode more = entry(MenuNode::Kind::Submenu, 6, "More");
    more.children.push_back(entry(MenuNode::Kind::Item, 7, "Deep"));
    MenuNode pic = entry(MenuNode::Kind::Icon, 8, "Pic");
    // The picture is 2 by 2 pixels of 4 bytes, 16 bytes in all. That is smaller than a small icon,
    // so the width check on the bitmap read back passes only if the picture was scaled.
    pic.icon =
        std::make_shared<RgbaImage>(RgbaImage{std::vector<std::uint8_t>(2 * 2 * 4, 200), 2, 2});
    more.children.push_back(pic);
    // The order matters: the tests address entries by position, with Open at 0, Wrap at 1 and the
    // submenu More at 4.
    root.children = {open,
                     wrap,
                     gone,
                     predefined(5, "Separator", ""),
                     more,
                     predefined(9, "Copy", "Copy"),
                     entry(MenuNode::Kind::Item, 10, "A\xC3\xA7\xC3\xA3o")};
    return root;
}

// The submenu and bitmap handles stay the property of the menu they were read from; nothing here
// frees them.
struct ReadEntry {
    std::wstring text;
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    HBITMAP bitmap = nullptr;
};

// Takes two calls for an entry with text: the first runs with a null dwTypeData and gets only the
// length, the second fills the buffer.
ReadEntry readEntry(HMENU menu, UINT position) {
    ReadEntry out;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_BITMAP;
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info));
    if (!(info.fType & MFT_SEPARATOR) && info.cch > 0) {
        // The length in cch leaves out the terminator, but the buffer size passed in must count
        // it. "Deep" reports 4, is read into 5 characters, and the last resize cuts the string
        // back to 4.
        out.text.resize(info.cch + 1);
        info.dwTypeData = out.text.data();
        info.cch += 1;
        EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info));
        out.text.resize(info.cch);
    }
    out.type = info.fType;
    out.state = info.fState;
    out.id = info.wID;
    out.submenu = info.hSubMenu;
    out.bitmap = info.hbmpItem;
    return out;
}

TEST(Win32Menus, TreeReadsBackWithTextsStatesAndRids) {
    auto menu = NativeMenu::build(sampleMenu(), NativeMenu::Form::Popup);
    ASSERT_TRUE(menu) << menu.error().message;
    HMENU handle = menu->handle();
    ASSERT_EQ(GetMenuItemCount(handle), 7);

    struct Expected {
        const wchar_t* text;
        bool separator, checked, disabled, submenu;
        std::uint32_t rid;  // 0: no command
        const char* predefined;
    };
    const Expected expected[] = {
        {L"&Open\tCtrl+O", false, false, false, false, 2, ""},
        {L"Wrap", false, true, false, false, 3, ""},
        {L"Gone", false, false, true, false, 4, ""},
        {L"", true, false, false, false, 0, ""},
        {L"More", false, false, false, true, 0, ""},
        {L"Copy", false, false, false, false, 9, "Copy"},
        {L"A\u00E7\u00E3o", false, false, false, false, 10, ""},
    };
    for (UINT i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Expected& want = expected[i];
        const ReadEntry got = readEntry(handle, i);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ((got.type & MFT_SEPARATOR) != 0, want.separator);
        EXPECT_EQ((got.state & MFS_CHECKED) != 0, want.checked);
        EXPECT_EQ((got.state & MFS_DISABLED) != 0, want.disabled);
        EXPECT_EQ(got.submenu != nullptr, want.submenu);
        const MenuCommand* command = menu->command(got.id);
        // The separator and More carry rids 5 and 6 in the tree, yet the ids they have in the menu
        // must lead to no command.
        if (want.rid == 0) {
            EXPECT_EQ(command, nullptr);
        } else {
            // An ASSERT, because the next lines dereference the pointer.
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(command->rid, want.rid);
            EXPECT_EQ(command->predefined, want.predefined);
        }
    }

    HMENU more = GetSubMenu(handle, 4);
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(GetMenuItemCount(more), 2);
    const ReadEntry deep = readEntry(more, 0);
    EXPECT_EQ(deep.text, L"Deep");
    ASSERT_NE(menu->command(deep.id), nullptr);
    EXPECT_EQ(menu->command(deep.id)->rid, 7u);
    const ReadEntry pic = readEntry(more, 1);
    ASSERT_NE(menu->command(pic.id), nullptr);
    EXPECT_EQ(menu->command(pic.id)->rid, 8u);
    EXPECT_EQ(menu->command(pic.id)->kind, MenuNode::Kind::Icon);
    ASSERT_NE(pic.bitmap, nullptr);
    BITMAP bitmap{};
    ASSERT_EQ(GetObjectW(pic.bitmap, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmBitsPixel, 32);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
    // TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing was chosen, so 0 must not belong to
    // an entry.
    EXPECT_EQ(menu->command(0), nullptr);
}

TEST(Win32Menus, ChecksFlipAndOtherEntriesStay) {
    auto menu = NativeMenu::build(sampleMenu(), NativeMenu::Form::Bar);
    ASSERT_TRUE(menu) << menu.error().message;
    const UINT wrap = readEntry(menu->handle(), 1).id;
    const UINT open = readEntry(menu->handle(), 0).id;
    // Asks the system's menu by command id. An id the menu lacks gives a state with every bit set,
    // which would read as checked.
    const auto checked = [&](UINT id) {
        return (GetMenuState(menu->handle(), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    // Wrap starts out checked, so the first flip clears it and the second sets it again.
    menu->flipCheck(wrap);
    EXPECT_FALSE(checked(wrap));
    menu->flipCheck(wrap);
    EXPECT_TRUE(checked(wrap));
    // Open is a plain item: flipping it must leave it without a check mark.
    menu->flipCheck(open);
    EXPECT_FALSE(checked(open));
}

TEST(Win32Menus, MenusAreFreedWithTheirOwner) {
    // Raw copies of the handles outlive the owner, so that IsMenu can be asked about them after
    // the inner scope has destroyed it.
    HMENU handle = nullptr;
    HMENU submenu = nullptr;
    {
        auto menu = NativeMenu::build(sampleMenu(), NativeMenu::Form::Popup);
        ASSERT_TRUE(menu);
        handle = menu->handle();
        submenu = GetSubMenu(handle, 4);
        EXPECT_TRUE(IsMenu(handle));
        EXPECT_TRUE(IsMenu(submenu));
    }
    EXPECT_FALSE(IsMenu(handle));
    EXPECT_FALSE(IsMenu(submenu));
}

TEST(RgbaBitmaps, PixelsBecomeBgraStraightOrPremultiplied) {
    // Red at half alpha, opaque green.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 128, 0, 255, 0, 255};
    EXPECT_EQ(bgraPixels(rgba, 2, 1, 2, 1, false),
              (std::vector<std::uint8_t>{0, 0, 255, 128, 0, 255, 0, 255}));
    // Premultiplying scales each colour by alpha: red becomes 255 * 128 / 255 = 128, while the
    // opaque green pixel stays as it was.
    EXPECT_EQ(bgraPixels(rgba, 2, 1, 2, 1, true),
              (std::vector<std::uint8_t>{0, 0, 128, 128, 0, 255, 0, 255}));
    // Nearest pixel: each column doubles, the row repeats.
    const auto scaled = bgraPixels(rgba, 2, 1, 4, 2, false);
    ASSERT_EQ(scaled.size(), 4u * 2u * 4u);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Byte offset of the pixel in rows of 4 pixels: row 1, column 2 is (4 + 2) * 4 = 24.
            // In BGRA order, green is at offset 1 and red at offset 2.
            const std::size_t at = static_cast<std::size_t>(row * 4 + column) * 4;
            EXPECT_EQ(scaled[at + 2], column < 2 ? 255 : 0) << row << "," << column;
            EXPECT_EQ(scaled[at + 1], column < 2 ? 0 : 255) << row << "," << column;
        }
    }
}

TEST(RgbaBitmaps, IconsNeedMatchingSizes) {
    // 64 bytes fit 4 by 4 pixels exactly; 4 by 3 would need 48 and 5 by 4 would need 80, so both
    // are refused.
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    EXPECT_TRUE(createIcon(pixels, 4, 4));
    EXPECT_FALSE(createIcon(pixels, 4, 3));
    EXPECT_FALSE(createIcon(pixels, 0, 0));
    EXPECT_TRUE(createMenuBitmap(pixels, 4, 4, 16));
    EXPECT_FALSE(createMenuBitmap(pixels, 5, 4, 16));
}

}  // namespace
}  // namespace quill::host::win32
