// Tray icons on Windows: Shell_NotifyIconW, with a hidden window of our own class
// receiving the icons' mouse messages. It is a top-level window that is never
// shown, not a message-only one, because only top-level windows hear the
// TaskbarCreated broadcast after the shell restarts and has forgotten our icons.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/result.h"
#include "engines/webview2/win32/rgba_bitmaps.h"
#include "shell/engine.h"

namespace quill::host::win32 {

inline constexpr wchar_t kTrayWindowClass[] = L"QuillvaneTrayMessages";
// The callback message the shell sends for our icons. The icons speak the
// shell's version 4, which also reaches them by keyboard: the low word of lParam
// is the event (WM_CONTEXTMENU, NIN_SELECT, NIN_KEYSELECT, mouse messages), the
// high word the icon's id, and wParam the anchor point in screen coordinates.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

class Win32Trays {
  public:
    // Runs a predefined menu entry ("Quit", ...) chosen from a tray menu.
    using PredefinedRunner = std::function<void(const std::string& action)>;

    // Lets one message through the tray window's message filter
    // (ChangeWindowMessageFilterEx with the action, MSGFLT_ALLOW).
    using MessageFilter = std::function<void(HWND window, UINT message, DWORD action)>;
    static void changeMessageFilter(HWND window, UINT message, DWORD action) {
        ChangeWindowMessageFilterEx(window, message, action, nullptr);
    }

    explicit Win32Trays(PredefinedRunner predefined, MessageFilter filter = changeMessageFilter)
        : predefined_(std::move(predefined)), filter_(std::move(filter)) {}
    ~Win32Trays();  // every icon leaves the tray
    Win32Trays(const Win32Trays&) = delete;
    Win32Trays& operator=(const Win32Trays&) = delete;

    // Adds the icon, or updates it when it exists. The title has no place in the
    // Windows tray and is ignored; so is tempDirPath, as icons stay in memory.
    Result<void> show(std::uint32_t key, const TrayState& state, MenuActivated activated);
    // Fails when the shell no longer knew the icon.
    Result<void> remove(std::uint32_t key);

    // The tray window, created with the first icon; null before.
    HWND trayWindow() const { return window_; }
    // The id the shell knows the icon by (16 bits in the shell's callbacks): the
    // key itself when it fits and is free, else the smallest free one; 0 when no
    // icon has the key.
    UINT shellId(std::uint32_t key) const;
    // What an event on the icon does: its context menu (right click, or the menu
    // key) shows the menu; selecting it (left click, or Enter and Space) shows
    // the menu when menuOnLeftClick. At `anchor`, else at the cursor.
    void clicked(std::uint32_t key, UINT event, std::optional<POINT> anchor = std::nullopt);

  private:
    struct Entry {
        UINT shellId = 0;
        IconHandle icon;
        wchar_t tooltip[128] = {};
        std::optional<MenuNode> menu;
        bool menuOnLeftClick = true;
        bool visible = false;  // meant to be in the tray
        bool added = false;    // in the tray now: a visible icon the shell refused is not
        MenuActivated activated;
    };

    Result<void> ensureWindow();
    UINT freeShellId(std::uint32_t key) const;
    // NIM_ADD with the shell's version 4; false when the shell refuses it (as while
    // it restarts).
    bool add(Entry& entry);
    void showMenu(std::uint32_t key, std::optional<POINT> anchor);
    // Puts every visible icon into a shell that has (re)started.
    void addAgain();
    static LRESULT CALLBACK windowProcedure(HWND, UINT, WPARAM, LPARAM);

    PredefinedRunner predefined_;
    MessageFilter filter_;
    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;  // the shell's registered message; 0 if it has none
    std::map<std::uint32_t, Entry> entries_;
};

}  // namespace quill::host::win32
