/*
 * Turns a tree of menu nodes into a Win32 menu and remembers which node each command id came from.
 * Building walks the tree depth first, making a nested menu for each submenu and handing out ids
 * from one counter shared by all levels. After the user chooses, the caller looks the id up to get
 * the entry's resource id, kind and predefined action. A check mark can then be flipped on the
 * live menu.
 */
#include "engines/webview2/win32/win32_menus.h"

#include "base/unicode.h"

namespace quill::host::win32 {
namespace {

std::wstring wide(const std::string& text) {
    const auto converted = utf8ToUtf16(utf8Lossy(text));
    if (!converted) return {};
    return std::wstring(converted->begin(), converted->end());
}

bool isSeparator(const MenuNode& node) {
    return node.kind == MenuNode::Kind::Predefined && node.predefined == "Separator";
}

}  // namespace

std::wstring menuEntryText(const MenuNode& node) {
    std::wstring text = wide(node.text);
    if (node.accelerator && !node.accelerator->empty()) text += L"\t" + wide(*node.accelerator);
    return text;
}

Result<NativeMenu> NativeMenu::build(const MenuNode& root, Form form) {
    NativeMenu built;
    built.menu_.reset(form == Form::Bar ? CreateMenu() : CreatePopupMenu());
    if (!built.menu_)
        return fail("failed to create a menu (error " + std::to_string(GetLastError()) + ")");
    // If filling fails, `built` goes out of scope and destroys the partly filled menu, so callers
    // get a complete menu or an error.
    QUILL_TRY(built.fill(built.menu_.get(), root));
    return built;
}

// Recurses for submenus. Separators and submenu headings take no id: for Open, Edit with Copy and
// Paste, then Quit, the ids are 1, 2, 3 and 4.
Result<void> NativeMenu::fill(HMENU menu, const MenuNode& node) {
    for (const MenuNode& child : node.children) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        const UINT position = static_cast<UINT>(GetMenuItemCount(menu));
        if (isSeparator(child)) {
            item.fMask = MIIM_FTYPE;
            item.fType = MFT_SEPARATOR;
            if (!InsertMenuItemW(menu, position, TRUE, &item)) {
                return fail("failed to add a menu separator");
            }
            continue;
        }
        // Must outlive the InsertMenuItemW call below, since `item` only points into this buffer.
        std::wstring text = menuEntryText(child);
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
        item.fType = MFT_STRING;
        item.dwTypeData = text.data();
        item.fState = (child.enabled ? MFS_ENABLED : MFS_DISABLED) |
                      (child.kind == MenuNode::Kind::Check && child.checked ? MFS_CHECKED : 0u);
        // Owns the submenu until its insertion succeeds, so an early return destroys it; for other
        // entries it stays null.
        MenuHandle submenu;
        if (child.kind == MenuNode::Kind::Submenu || child.kind == MenuNode::Kind::Menu) {
            submenu.reset(CreatePopupMenu());
            if (!submenu) return fail("failed to create a submenu");
            if (auto filled = fill(submenu.get(), child); !filled) return filled;
            item.fMask |= MIIM_SUBMENU;
            item.hSubMenu = submenu.get();
        } else {
            // 0xFFFF is the last id given out; the entry after it fails the whole build.
            if (nextId_ > 0xFFFF) return fail("the menu has too many entries");
            item.fMask |= MIIM_ID;
            item.wID = nextId_++;
            commands_[item.wID] = MenuCommand{
                child.rid, child.kind,
                child.kind == MenuNode::Kind::Predefined ? child.predefined : std::string()};
        }
        if (child.kind == MenuNode::Kind::Icon && child.icon) {
            const int size = GetSystemMetrics(SM_CXSMICON);
            BitmapHandle bitmap =
                createMenuBitmap(child.icon->rgba, static_cast<int>(child.icon->width),
                                 static_cast<int>(child.icon->height), size);
            // Without a bitmap the entry is still added, just with no picture.
            if (bitmap) {
                item.fMask |= MIIM_BITMAP;
                item.hbmpItem = bitmap.get();
                bitmaps_.push_back(std::move(bitmap));
            }
        }
        if (!InsertMenuItemW(menu, position, TRUE, &item)) {
            return fail("failed to add the menu entry `" + child.text + "`");
        }
        (void)submenu.release();  // now owned by `menu`
    }
    return {};
}

const MenuCommand* NativeMenu::command(UINT id) const {
    const auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : &found->second;
}

void NativeMenu::flipCheck(UINT id) {
    const MenuCommand* chosen = command(id);
    if (!chosen || chosen->kind != MenuNode::Kind::Check) return;
    // By command, the lookup also reaches entries inside submenus.
    const UINT state = GetMenuState(menu_.get(), id, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1)) return;
    const UINT mark = (state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED;
    CheckMenuItem(menu_.get(), id, MF_BYCOMMAND | mark);
}

}  // namespace quill::host::win32
