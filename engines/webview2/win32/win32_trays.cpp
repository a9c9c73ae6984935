#include "engines/webview2/win32/win32_trays.h"

#include <shellapi.h>

#include <algorithm>

#include "base/unicode.h"
#include "base/win/system_error.h"
#include "engines/webview2/win32/win32_menus.h"

namespace quill::host::win32 {
namespace {

NOTIFYICONDATAW iconData(HWND window, std::uint32_t key) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = key;
    return data;
}

// Everything the shell shows of an icon: its picture, tooltip and our callback.
NOTIFYICONDATAW fullIconData(HWND window, std::uint32_t key, HICON icon,
                             const wchar_t (&tooltip)[128]) {
    NOTIFYICONDATAW data = iconData(window, key);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    // Without a picture the icon shows the system's application icon (shared, not freed).
    data.hIcon = icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
    std::copy_n(tooltip, 128, data.szTip);
    return data;
}

// The tooltip holds at most 127 UTF-16 units and its terminator.
void copyTooltip(const std::optional<std::string>& tooltip, wchar_t (&out)[128]) {
    out[0] = L'\0';
    if (!tooltip) return;
    const auto converted = utf8ToUtf16(utf8Lossy(*tooltip));
    if (!converted) return;
    const std::size_t length = std::min<std::size_t>(converted->size(), 127);
    std::copy_n(converted->begin(), length, out);
    out[length] = L'\0';
}

MenuNode* findNode(MenuNode& node, std::uint32_t rid) {
    if (node.rid == rid) return &node;
    for (MenuNode& child : node.children) {
        if (MenuNode* found = findNode(child, rid)) return found;
    }
    return nullptr;
}

}  // namespace

Win32Trays::~Win32Trays() {
    for (auto& [key, entry] : entries_) {
        if (!entry.added) continue;
        NOTIFYICONDATAW data = iconData(window_, key);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    entries_.clear();
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

Result<void> Win32Trays::ensureWindow() {
    if (window_ != nullptr) return {};
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTrayWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail("failed to register the tray window class: " + systemErrorText(GetLastError()));
    }
    // A tool window so that it never appears in the taskbar, and never shown.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) {
        return fail("failed to create the tray window: " + systemErrorText(GetLastError()));
    }
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    return {};
}

Result<void> Win32Trays::show(std::uint32_t key, const TrayState& state, MenuActivated activated) {
    if (auto ready = ensureWindow(); !ready) return ready;
    IconHandle icon;
    if (state.icon) {
        icon = createIcon(state.icon->rgba, static_cast<int>(state.icon->width),
                          static_cast<int>(state.icon->height));
        if (!icon) return fail("failed to make the tray icon's picture into an icon");
    }
    const bool existed = entries_.contains(key);
    Entry& entry = entries_[key];
    wchar_t tooltip[128];
    copyTooltip(state.tooltip, tooltip);
    NOTIFYICONDATAW data = fullIconData(window_, key, icon.get(), tooltip);

    if (state.visible && !entry.added) {
        if (!Shell_NotifyIconW(NIM_ADD, &data)) {
            if (!existed) entries_.erase(key);
            return fail(
                "failed to add the tray icon: the system tray refused it "
                "(Shell_NotifyIconW failed)");
        }
        entry.added = true;
    } else if (state.visible) {
        if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
            return fail(
                "failed to update the tray icon: the system tray refused it "
                "(Shell_NotifyIconW failed)");
        }
    } else if (entry.added) {
        // A hidden icon leaves the tray and comes back with its next show.
        Shell_NotifyIconW(NIM_DELETE, &data);
        entry.added = false;
    }
    entry.icon = std::move(icon);  // the shell keeps its own copy; ours goes with the entry
    std::copy_n(tooltip, 128, entry.tooltip);
    entry.menu = state.menu;
    entry.menuOnLeftClick = state.menuOnLeftClick;
    entry.activated = std::move(activated);
    return {};
}

Result<void> Win32Trays::remove(std::uint32_t key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return fail("no tray icon with key " + std::to_string(key));
    const bool added = found->second.added;
    entries_.erase(found);
    if (!added) return {};
    NOTIFYICONDATAW data = iconData(window_, key);
    if (!Shell_NotifyIconW(NIM_DELETE, &data)) {
        return fail("failed to remove the tray icon (Shell_NotifyIconW failed)");
    }
    return {};
}

void Win32Trays::clicked(std::uint32_t key, UINT mouseMessage) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return;
    if (mouseMessage == WM_RBUTTONUP ||
        (mouseMessage == WM_LBUTTONUP && found->second.menuOnLeftClick)) {
        showMenu(key);
    }
}

void Win32Trays::showMenu(std::uint32_t key) {
    const auto found = entries_.find(key);
    if (found == entries_.end() || !found->second.menu) return;
    auto menu = NativeMenu::build(*found->second.menu, NativeMenu::Form::Popup);
    if (!menu) return;
    // The entry may go while the menu is open: keep what the choice needs.
    const MenuActivated activated = found->second.activated;
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu closes on a click elsewhere only when its owner is in front.
    SetForegroundWindow(window_);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu->handle(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x,
                       cursor.y, 0, window_, nullptr));
    PostMessageW(window_, WM_NULL, 0, 0);
    const MenuCommand* command = menu->command(chosen);
    if (command == nullptr) return;
    if (!command->predefined.empty()) {
        if (predefined_) predefined_(command->predefined);
        return;
    }
    // The menu is drawn anew from this copy each time: a check flips here as it
    // does in the page's model.
    if (command->kind == MenuNode::Kind::Check) {
        const auto entry = entries_.find(key);
        if (entry != entries_.end() && entry->second.menu) {
            if (MenuNode* node = findNode(*entry->second.menu, command->rid)) {
                node->checked = !node->checked;
            }
        }
    }
    if (activated) activated(command->rid);
}

void Win32Trays::addAgain() {
    for (auto& [key, entry] : entries_) {
        if (!entry.added) continue;
        NOTIFYICONDATAW data = fullIconData(window_, key, entry.icon.get(), entry.tooltip);
        // A shell that refuses the icon now leaves it out; the next show tries again.
        if (!Shell_NotifyIconW(NIM_ADD, &data)) entry.added = false;
    }
}

LRESULT CALLBACK Win32Trays::windowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Trays*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && message == kTrayCallbackMessage) {
        self->clicked(static_cast<std::uint32_t>(wParam), static_cast<UINT>(lParam));
        return 0;
    }
    if (self != nullptr && self->taskbarCreated_ != 0 && message == self->taskbarCreated_) {
        self->addAgain();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quill::host::win32
