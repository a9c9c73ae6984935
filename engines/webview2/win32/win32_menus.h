// Native Win32 menus drawn from a snapshot of the page's menu objects: a menu
// bar (SetMenu) or a pop-up (TrackPopupMenu), with command ids mapped back to
// the entries' resource ids.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "engines/webview2/win32/rgba_bitmaps.h"
#include "shell/engine.h"

namespace quill::host::win32 {

struct MenuRelease {
    // Destroys the submenus with it.
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuRelease>;

// What a command id of a built menu stands for.
struct MenuCommand {
    std::uint32_t rid = 0;
    MenuNode::Kind kind = MenuNode::Kind::Item;
    std::string predefined;  // set for predefined entries, which act on their own
};

class NativeMenu {
  public:
    enum class Form { Bar, Popup };

    // The children of `root` become the menu's entries. Command ids start at 1 and
    // fit WM_COMMAND's 16 bits; a larger menu fails.
    static Result<NativeMenu> build(const MenuNode& root, Form form);

    HMENU handle() const { return menu_.get(); }
    // Null for an id the menu does not have.
    const MenuCommand* command(UINT id) const;
    // Check entries flip their mark when chosen, as the page's model does.
    void flipCheck(UINT id);

  private:
    NativeMenu() = default;
    Result<void> fill(HMENU menu, const MenuNode& node);

    MenuHandle menu_;
    std::vector<BitmapHandle> bitmaps_;  // icons of the entries, kept as long as the menu
    std::map<UINT, MenuCommand> commands_;
    UINT nextId_ = 1;
};

// "Open" with accelerator "Ctrl+O" is shown as "Open\tCtrl+O".
std::wstring menuEntryText(const MenuNode& node);

}  // namespace quill::host::win32
