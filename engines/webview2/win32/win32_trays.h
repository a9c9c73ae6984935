// Tray icons on Windows: Shell_NotifyIconW, with a hidden window of our own class
// receiving the icons' mouse messages. It is a top-level window that is never
// shown, not a message-only one, because only top-level windows hear the
// TaskbarCreated broadcast after the shell restarts and has forgotten our icons.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/result.h"
#include "engines/webview2/win32/rgba_bitmaps.h"
#include "shell/engine.h"

namespace quill::host::win32 {

inline constexpr wchar_t kTrayWindowClass[] = L"QuillvaneTrayMessages";
// The callback message the shell sends for our icons: wParam the key, lParam the
// mouse message.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

class Win32Trays {
  public:
    // Runs a predefined menu entry ("Quit", ...) chosen from a tray menu.
    using PredefinedRunner = std::function<void(const std::string& action)>;

    explicit Win32Trays(PredefinedRunner predefined) : predefined_(std::move(predefined)) {}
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
    // What a click on the icon does: the menu per menuOnLeftClick, right: the menu.
    void clicked(std::uint32_t key, UINT mouseMessage);

  private:
    struct Entry {
        IconHandle icon;
        wchar_t tooltip[128] = {};
        std::optional<MenuNode> menu;
        bool menuOnLeftClick = true;
        bool added = false;  // in the tray now (a hidden icon is not)
        MenuActivated activated;
    };

    Result<void> ensureWindow();
    void showMenu(std::uint32_t key);
    // Puts every icon that should be in the tray back after the shell restarted.
    void addAgain();
    static LRESULT CALLBACK windowProcedure(HWND, UINT, WPARAM, LPARAM);

    PredefinedRunner predefined_;
    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;  // the shell's registered message; 0 if it has none
    std::map<std::uint32_t, Entry> entries_;
};

}  // namespace quill::host::win32
