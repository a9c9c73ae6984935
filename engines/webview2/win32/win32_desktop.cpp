#include "engines/webview2/win32/win32_desktop.h"

#include <commctrl.h>

#include "base/unicode.h"
#include "base/win/system_error.h"
#include "engines/webview2/win32/monitors.h"

namespace quill::host::win32 {
namespace {

constexpr UINT_PTR kMenuBarSubclassId = 0x51564D42;  // "QVMB"

PhysicalSize sizeOf(const RECT& rect) {
    return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
            static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))};
}

std::string windowTitle(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(hwnd, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, copied)));
    if (auto utf8 = utf16ToUtf8(text)) return *utf8;
    // An unpaired surrogate: keep what converts, one character at a time.
    std::string out;
    for (char16_t unit : text) {
        if (auto one = utf16ToUtf8(std::u16string_view(&unit, 1)))
            out += *one;
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

// A window is closable while its system menu offers an enabled Close.
bool closable(HWND hwnd, LONG_PTR style) {
    if (!(style & WS_SYSMENU)) return false;
    HMENU system = GetSystemMenu(hwnd, FALSE);
    if (system == nullptr) return false;
    const UINT state = GetMenuState(system, SC_CLOSE, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && !(state & (MF_DISABLED | MF_GRAYED));
}

}  // namespace

WindowState readWindowState(const DesktopWindow& window) {
    HWND hwnd = window.hwnd;
    WindowState state;
    state.scaleFactor = static_cast<double>(windowDpi(hwnd)) / USER_DEFAULT_SCREEN_DPI;
    RECT outer{}, client{};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    state.outerPosition = {outer.left, outer.top};
    state.outerSize = sizeOf(outer);
    state.innerPosition = {origin.x, origin.y};
    state.innerSize = sizeOf(client);

    const LONG_PTR style = window.normalStyle.value_or(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    state.focused = GetForegroundWindow() == hwnd;
    state.resizable = (style & WS_THICKFRAME) != 0;
    state.visible = IsWindowVisible(hwnd) != FALSE;
    state.enabled = IsWindowEnabled(hwnd) != FALSE;
    state.fullscreen = window.fullScreen;
    state.minimized = IsIconic(hwnd) != FALSE;
    state.maximized = IsZoomed(hwnd) != FALSE;
    state.decorated = (style & WS_CAPTION) == WS_CAPTION;
    state.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    state.minimizable = (style & WS_MINIMIZEBOX) != 0;
    state.closable = closable(hwnd, style);
    state.alwaysOnTop = (exStyle & WS_EX_TOPMOST) != 0;
    state.title = windowTitle(hwnd);
    state.theme = window.dark ? WindowTheme::Dark : WindowTheme::Light;
    return state;
}

Win32Desktop::Win32Desktop(WindowList windows, Post post)
    : windows_(std::move(windows)),
      post_(std::move(post)),
      trays_([this](const std::string& action) { runPredefined(action, nullptr); }) {}

Win32Desktop::~Win32Desktop() {
    for (auto& [hwnd, bar] : menuBars_) {
        if (!IsWindow(hwnd)) continue;
        // Detached first, so that the window never destroys a menu we free.
        SetMenu(hwnd, nullptr);
        RemoveWindowSubclass(hwnd, menuBarSubclass, kMenuBarSubclassId);
    }
}

std::optional<DesktopWindow> Win32Desktop::find(const std::string& label) {
    for (auto& window : windows_()) {
        if (window.label == label) return window;
    }
    return std::nullopt;
}

std::optional<DesktopWindow> Win32Desktop::findByHandle(HWND hwnd) {
    for (auto& window : windows_()) {
        if (window.hwnd == hwnd) return window;
    }
    return std::nullopt;
}

Result<WindowState> Win32Desktop::windowState(const std::string& label) {
    const auto found = find(label);
    if (!found) return fail("window not found");
    return readWindowState(*found);
}

Result<void> Win32Desktop::toggleMaximize(const std::string& label) {
    const auto found = find(label);
    if (!found) return fail("window not found");
    const WindowState state = readWindowState(*found);
    if (!state.resizable) return {};
    if (state.maximized) {
        ShowWindow(found->hwnd, SW_RESTORE);
    } else if (state.maximizable) {
        ShowWindow(found->hwnd, SW_MAXIMIZE);
    }
    return {};
}

Result<std::optional<MonitorInfo>> Win32Desktop::currentMonitor(const std::string& windowLabel) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    return monitorOfWindow(found->hwnd);
}

std::optional<MonitorInfo> Win32Desktop::primaryMonitor() {
    return win32::primaryMonitor();
}

std::optional<MonitorInfo> Win32Desktop::monitorFromPoint(double x, double y) {
    return win32::monitorFromPoint(x, y);
}

std::vector<MonitorInfo> Win32Desktop::monitors() {
    return allMonitors();
}

Result<PhysicalPosition> Win32Desktop::cursorPosition() {
    return win32::cursorPosition();
}

Result<PhysicalRect> Win32Desktop::webviewBounds(const std::string& label) {
    const auto found = find(label);
    if (!found || !found->webviewBounds) return fail("webview not found");
    return *found->webviewBounds;
}

Result<void> Win32Desktop::popupMenu(const std::string& windowLabel, const MenuNode& menu,
                                     std::optional<PhysicalPosition> at, MenuActivated activated) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    QUILL_TRY(built, NativeMenu::build(menu, NativeMenu::Form::Popup));
    POINT point{};
    if (at) {
        point = POINT{static_cast<LONG>(at->x), static_cast<LONG>(at->y)};
        ClientToScreen(found->hwnd, &point);
    } else if (!GetCursorPos(&point)) {
        return fail("failed to read the cursor position: " + systemErrorText(GetLastError()));
    }
    auto shown = std::make_shared<NativeMenu>(std::move(built));
    HWND hwnd = found->hwnd;
    std::weak_ptr<bool> alive = alive_;
    post_([this, alive, shown, hwnd, point, activated = std::move(activated)] {
        if (alive.expired() || !IsWindow(hwnd)) return;
        // The menu closes on a click elsewhere only when its owner is in front.
        SetForegroundWindow(hwnd);
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(
            shown->handle(),
            TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, point.x,
            point.y, 0, hwnd, nullptr));
        PostMessageW(hwnd, WM_NULL, 0, 0);
        if (alive.expired()) return;
        choose(*shown, chosen, activated, hwnd);
    });
    return {};
}

Result<void> Win32Desktop::setWindowMenu(const std::string& windowLabel,
                                         const std::optional<MenuNode>& menu,
                                         MenuActivated activated) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    HWND hwnd = found->hwnd;
    if (!menu) {
        dropMenuBar(hwnd);
        return {};
    }
    QUILL_TRY(built, NativeMenu::build(*menu, NativeMenu::Form::Bar));
    auto owned = std::make_shared<NativeMenu>(std::move(built));
    if (!SetMenu(hwnd, owned->handle())) {
        return fail("failed to set the window's menu bar: " + systemErrorText(GetLastError()));
    }
    DrawMenuBar(hwnd);
    MenuBar& bar = menuBars_[hwnd];
    const bool first = !bar.menu;
    bar.menu = std::move(owned);  // the replaced menu is detached now and freed here
    bar.activated = std::move(activated);
    if (first) {
        SetWindowSubclass(hwnd, menuBarSubclass, kMenuBarSubclassId,
                          reinterpret_cast<DWORD_PTR>(this));
    }
    return {};
}

void Win32Desktop::dropMenuBar(HWND hwnd) {
    const auto found = menuBars_.find(hwnd);
    if (found == menuBars_.end()) return;
    if (IsWindow(hwnd)) {
        SetMenu(hwnd, nullptr);
        DrawMenuBar(hwnd);
        RemoveWindowSubclass(hwnd, menuBarSubclass, kMenuBarSubclassId);
    }
    menuBars_.erase(found);
}

void Win32Desktop::choose(const NativeMenu& menu, UINT id, const MenuActivated& activated,
                          HWND window) {
    const MenuCommand* command = menu.command(id);
    if (command == nullptr) return;
    if (!command->predefined.empty()) {
        runPredefined(command->predefined, window);
    } else if (activated) {
        activated(command->rid);
    }
}

void Win32Desktop::runPredefined(const std::string& action, HWND window) {
    if (action == "Quit") {
        for (const auto& each : windows_()) PostMessageW(each.hwnd, WM_CLOSE, 0, 0);
        return;
    }
    if (window == nullptr) return;
    if (action == "Minimize" || action == "Hide") {
        // Hidden windows have no way back without a tray icon: Hide minimizes.
        ShowWindow(window, SW_MINIMIZE);
    } else if (action == "Maximize") {
        ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
    } else if (action == "CloseWindow") {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (action == "About") {
        const auto title = utf8ToUtf16(windowTitle(window)).value_or(u"");
        MessageBoxW(window, reinterpret_cast<const wchar_t*>(title.c_str()), L"About",
                    MB_OK | MB_ICONINFORMATION);
    } else if (const auto found = findByHandle(window); found && found->predefined) {
        found->predefined(action);  // full screen and the editing commands
    }
}

Result<void> Win32Desktop::showTray(std::uint32_t key, const TrayState& state,
                                    MenuActivated activated) {
    return trays_.show(key, state, std::move(activated));
}

void Win32Desktop::removeTray(std::uint32_t key) {
    (void)trays_.remove(key);
}

LRESULT CALLBACK Win32Desktop::menuBarSubclass(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32Desktop*>(data);
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) {
        const auto bar = self->menuBars_.find(hwnd);
        const UINT id = LOWORD(wParam);
        if (bar != self->menuBars_.end() && bar->second.menu->command(id) != nullptr) {
            // Held here: the activation may replace the bar.
            const std::shared_ptr<NativeMenu> menu = bar->second.menu;
            const MenuActivated activated = bar->second.activated;
            menu->flipCheck(id);
            self->choose(*menu, id, activated, hwnd);
            return 0;
        }
    } else if (message == WM_DESTROY) {
        // Taken off before the window goes, which would destroy the menu itself.
        self->dropMenuBar(hwnd);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace quill::host::win32
