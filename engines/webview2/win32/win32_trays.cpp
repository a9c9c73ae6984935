#include "engines/webview2/win32/win32_trays.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "base/unicode.h"
#include "base/win/system_error.h"
#include "engines/webview2/win32/win32_menus.h"

namespace quill::host::win32 {
namespace {

NOTIFYICONDATAW iconData(HWND window, UINT shellId) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = shellId;
    return data;
}

// Everything the shell shows of an icon: its picture, tooltip and our callback.
NOTIFYICONDATAW fullIconData(HWND window, UINT shellId, HICON icon, const wchar_t (&tooltip)[128]) {
    NOTIFYICONDATAW data = iconData(window, shellId);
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
    for (const auto& named : entries_) {
        if (!named.second.added) continue;
        NOTIFYICONDATAW data = iconData(window_, named.second.shellId);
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
    // An elevated process does not hear the shell's broadcast from a lower
    // integrity level unless it lets that one message through.
    if (taskbarCreated_ != 0 && filter_) filter_(window_, taskbarCreated_, MSGFLT_ALLOW);
    return {};
}

UINT Win32Trays::shellId(std::uint32_t key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? 0 : found->second.shellId;
}

UINT Win32Trays::freeShellId(std::uint32_t key) const {
    const auto used = [this](UINT id) {
        return std::any_of(entries_.begin(), entries_.end(),
                           [id](const auto& entry) { return entry.second.shellId == id; });
    };
    if (key >= 1 && key <= 0xFFFF && !used(key)) return key;
    for (UINT id = 1; id <= 0xFFFF; ++id) {
        if (!used(id)) return id;
    }
    return 0;
}

bool Win32Trays::add(Entry& entry) {
    NOTIFYICONDATAW data = fullIconData(window_, entry.shellId, entry.icon.get(), entry.tooltip);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    entry.added = true;
    return true;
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
    if (!existed) {
        const UINT id = freeShellId(key);
        if (id == 0) return fail("failed to add the tray icon: every tray icon id is in use");
        entries_[key].shellId = id;
    }
    Entry& entry = entries_[key];
    wchar_t tooltip[128];
    copyTooltip(state.tooltip, tooltip);
    NOTIFYICONDATAW data = fullIconData(window_, entry.shellId, icon.get(), tooltip);

    if (state.visible && entry.added) {
        if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
            return fail(
                "failed to update the tray icon: the system tray refused it "
                "(Shell_NotifyIconW failed)");
        }
    } else if (!state.visible && entry.added) {
        // A hidden icon leaves the tray and comes back with its next show.
        Shell_NotifyIconW(NIM_DELETE, &data);
        entry.added = false;
    }
    entry.icon = std::move(icon);  // the shell keeps its own copy; ours goes with the entry
    std::copy_n(tooltip, 128, entry.tooltip);
    entry.menu = state.menu;
    entry.menuOnLeftClick = state.menuOnLeftClick;
    entry.activated = std::move(activated);
    entry.visible = state.visible;
    // A shell that refuses the icon (as while it restarts) gets it again with its
    // TaskbarCreated broadcast.
    if (entry.visible && !entry.added) add(entry);
    return {};
}

Result<void> Win32Trays::remove(std::uint32_t key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return fail("no tray icon with key " + std::to_string(key));
    const bool added = found->second.added;
    const UINT id = found->second.shellId;
    entries_.erase(found);
    if (!added) return {};
    NOTIFYICONDATAW data = iconData(window_, id);
    if (!Shell_NotifyIconW(NIM_DELETE, &data)) {
        return fail("failed to remove the tray icon (Shell_NotifyIconW failed)");
    }
    return {};
}

void Win32Trays::clicked(std::uint32_t key, UINT event, std::optional<POINT> anchor) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return;
    const bool selected = event == NIN_SELECT || event == NIN_KEYSELECT;
    if (event == WM_CONTEXTMENU || (selected && found->second.menuOnLeftClick)) {
        showMenu(key, anchor);
    }
}

void Win32Trays::showMenu(std::uint32_t key, std::optional<POINT> anchor) {
    const auto found = entries_.find(key);
    if (found == entries_.end() || !found->second.menu) return;
    auto menu = NativeMenu::build(*found->second.menu, NativeMenu::Form::Popup);
    if (!menu) return;
    // The entry may go while the menu is open: keep what the choice needs.
    const MenuActivated activated = found->second.activated;
    // Opened by keyboard, the menu goes where the shell says the icon is.
    POINT cursor{};
    if (anchor) {
        cursor = *anchor;
    } else {
        GetCursorPos(&cursor);
    }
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
    for (auto& named : entries_) {
        Entry& entry = named.second;
        // The restarted shell has none of our icons; one it refuses now waits for
        // its next broadcast.
        entry.added = false;
        if (entry.visible) add(entry);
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
        const UINT id = HIWORD(lParam);
        const auto found =
            std::find_if(self->entries_.begin(), self->entries_.end(),
                         [id](const auto& entry) { return entry.second.shellId == id; });
        if (found != self->entries_.end()) {
            const POINT anchor{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)};
            self->clicked(found->first, LOWORD(lParam), anchor);
        }
        return 0;
    }
    if (self != nullptr && self->taskbarCreated_ != 0 && message == self->taskbarCreated_) {
        self->addAgain();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quill::host::win32
