// Drives a pop-up menu from inside its modal loop, for tests of code that opens
// menus with TrackPopupMenu.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace quill::host::win32 {

// Runs `open` while a timer, inside the menu's modal loop, reads whether the
// menu's first entry is checked and then either chooses that entry with the
// keyboard (keys go to `owner`, the menu's owner) or closes the menu. Absent when
// no menu opened.
inline std::optional<bool> driveMenu(HWND owner, bool choose, const std::function<void()>& open) {
    static HWND keys = nullptr;
    static bool chooseFirst = false;
    static std::optional<bool> checked;
    keys = owner;
    chooseFirst = choose;
    checked.reset();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND menuWindow = FindWindowW(L"#32768", nullptr);
        if (menuWindow == nullptr || checked) return;
        auto* menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
        checked = (GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED) != 0;
        if (!chooseFirst) {
            EndMenu();
            return;
        }
        PostMessageW(keys, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(keys, WM_KEYDOWN, VK_RETURN, 0);
    });
    open();
    KillTimer(nullptr, timer);
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    return checked;
}

}  // namespace quill::host::win32
