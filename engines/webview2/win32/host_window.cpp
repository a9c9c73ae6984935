/*
 * Creates the shell's top-level windows and turns their Win32 messages into window events and
 * callbacks. The object travels through CreateWindowExW as the creation parameter; the window
 * procedure stores it in the window and passes later messages to its handler. Sizes come in as
 * logical units and are converted with the DPI of the window's monitor, then widened by the frame.
 * The handle is set by the first message that carries the object and cleared by the last one,
 * after which the owner may delete the object.
 */
#include "engines/webview2/win32/host_window.h"

#include <dwmapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "base/win/com_ptr.h"
#include "base/win/system_error.h"
#include "engines/webview2/win32/monitors.h"
#include "engines/webview2/win32/process_setup.h"

namespace quill::host::win32 {
namespace {

// The outer rectangle for a client rectangle; a menu bar, when the window has one,
// sits outside the client area.
BOOL adjustForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
    using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    // Looked up at run time because older Windows versions lack the function, and linking to it
    // directly would keep the program from starting there. The fallback takes no DPI, so its frame
    // sizes ignore the one passed in.
    static const auto adjust = reinterpret_cast<AdjustFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjust != nullptr) return adjust(rect, style, menu, exStyle, dpi);
    return AdjustWindowRectEx(rect, style, menu, exStyle);
}

// Clipping children keeps the window's own background painting from drawing over the web view
// inside it.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// Needs COM on the calling thread, which the platform sets up before it makes any window. HrInit
// has to succeed before the taskbar object takes other calls.
void markFullScreenOnTaskbar(HWND hwnd, bool fullScreen) {
    ComPtr<ITaskbarList2> taskbar;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList2,
                                reinterpret_cast<void**>(taskbar.put()))) ||
        !taskbar || FAILED(taskbar->HrInit())) {
        return;  // the taskbar's view is cosmetic; failures are ignored
    }
    taskbar->MarkFullscreenWindow(hwnd, fullScreen ? TRUE : FALSE);
}

}  // namespace

// The user's registry setting decides when it can be read, with 0 meaning dark. Only when it
// cannot be read is uxtheme asked, and only if that library is already loaded. With neither source
// the answer is light.
bool systemPrefersDark() {
    DWORD light = 1;
    DWORD size = sizeof light;
    bool dark = false;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) == ERROR_SUCCESS) {
        dark = light == 0;
    } else if (HMODULE uxtheme = GetModuleHandleW(L"uxtheme.dll")) {
        // Ordinal 132: whether apps should use dark mode.
        if (auto* shouldUseDark = GetProcAddress(uxtheme, MAKEINTRESOURCEA(132))) {
            dark = reinterpret_cast<bool(WINAPI*)()>(reinterpret_cast<void*>(shouldUseDark))();
        }
    }
    // High contrast brings its own colours, so it overrules a dark preference.
    if (dark) {
        HIGHCONTRASTA contrast{};
        contrast.cbSize = sizeof contrast;
        if (SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
            (contrast.dwFlags & HCF_HIGHCONTRASTON)) {
            dark = false;
        }
    }
    return dark;
}

// Maximized is tested first and wins over the other two. A normal window keeps its logical size
// only if Windows drags windows with their contents; a full-screen window, or one dragged as an
// outline, keeps its pixels.
DpiFollow dpiFollow(bool maximized, bool fullScreen, bool dragFullWindows) {
    if (maximized) return DpiFollow::SuggestedRectangle;
    return !fullScreen && dragFullWindows ? DpiFollow::LogicalSize : DpiFollow::PhysicalSize;
}

// A client area of 800 by 600 going from 96 to 144 DPI has a factor of 1.5 and becomes 1200 by 900
// when the logical size is kept. An old DPI of 0 returns the size unchanged, which also avoids
// dividing by zero.
SIZE suggestedClientSize(SIZE physical, UINT oldDpi, UINT newDpi, bool keepLogical) {
    if (!keepLogical || oldDpi == 0) return physical;
    // Old scale out, new scale in.
    const double factor = static_cast<double>(newDpi) / static_cast<double>(oldDpi);
    return SIZE{static_cast<LONG>(std::lround(physical.cx * factor)),
                static_cast<LONG>(std::lround(physical.cy * factor))};
}

// The number DwmSetWindowAttribute expects for a dark title bar depends on the Windows build:
// 18985 gives 19, 18986 gives 20.
DWORD darkModeAttribute(unsigned long build) {
    return build >= 18986 ? 20 : 19;
}

Result<void> registerHostWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HostWindow::windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A window class takes a system colour as its index plus one, since a null brush means no
    // background.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kHostWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail("failed to register the window class: " + systemErrorText(GetLastError()));
    }
    return {};
}

Result<std::unique_ptr<HostWindow>> HostWindow::create(const NativeWindowSpec& windowSpec,
                                                       DestroyedCallback destroyed) {
    auto title = utf8ToUtf16(windowSpec.title);
    if (!title) return fail("the window title is not valid UTF-8");
    std::unique_ptr<HostWindow> window(
        new HostWindow(windowSpec.label, windowSpec.minInnerSize, std::move(destroyed)));
    // Created hidden at a default place; sized for its monitor's scale before it shows.
    HWND hwnd =
        CreateWindowExW(0, kHostWindowClass, reinterpret_cast<const wchar_t*>(title->c_str()),
                        kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, GetModuleHandleW(nullptr), window.get());
    if (hwnd == nullptr) {
        return fail("failed to create the window: " + systemErrorText(GetLastError()));
    }
    // The size can only be worked out once the window exists, because the scale comes from the
    // monitor it landed on. At 150 percent, a logical 800 by 600 becomes a client area of 1200 by
    // 900, plus the frame.
    const SIZE outer =
        window->outerSizeFor(windowSpec.innerSize.width, windowSpec.innerSize.height);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Remembered as the old DPI for the next WM_DPICHANGED, when the window itself already reports
    // the new one.
    window->scaleDpi_ = windowDpi(hwnd);
    // No theme callback is connected yet, so the first result is not reported; the platform reads
    // it through isDark() when it sets up the web view.
    window->applyTheme();
    if (windowSpec.icon != nullptr) {
        // WM_SETICON does not take ownership of the icon, so the object keeps it for as long as
        // the window may draw it.
        window->icon_ =
            createIcon(windowSpec.icon->rgba, windowSpec.icon->width, windowSpec.icon->height);
        if (window->icon_) {
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL,
                         reinterpret_cast<LPARAM>(window->icon_.get()));
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon_.get()));
        }
    }
    return window;
}

HostWindow::~HostWindow() {
    // The handle is already null when the window went first, through WM_NCDESTROY. Otherwise
    // DestroyWindow runs that message before it returns and finds no callback to call.
    if (hwnd_ != nullptr) {
        // Destroyed by its owner, not by the user: no report.
        destroyed_ = nullptr;
        DestroyWindow(hwnd_);
    }
}

double HostWindow::scaleFactor() const {
    return static_cast<double>(windowDpi(hwnd_)) / USER_DEFAULT_SCREEN_DPI;
}

void HostWindow::show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
}

// Runs at creation and on every WM_SETTINGCHANGE, most of which have nothing to do with the theme.
// The title bar is set each time, but listeners hear only of a real change.
void HostWindow::applyTheme() {
    if (!supportsDarkTitleBar()) return;
    const bool dark = systemPrefersDark();
    const DWORD attribute = darkModeAttribute(windowsBuildNumber());
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(hwnd_, attribute, &value, sizeof value);
    if (dark != dark_) {
        // Stored before the callbacks run, so one that asks the window for its theme gets the new
        // value.
        dark_ = dark;
        if (themeChanged_) themeChanged_(dark);
        if (windowEvent_) {
            WindowEvent changed{WindowEvent::Kind::ThemeChanged};
            changed.dark = dark;
            windowEvent_(changed);
        }
    }
}

void HostWindow::setFullScreen(bool fullScreen) {
    if (fullScreen == isFullScreen()) return;
    if (fullScreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        // Both queries come before any change, so a failure leaves the window as it was.
        if (!GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor) ||
            !GetWindowPlacement(hwnd_, &placement)) {
            return;
        }
        savedPlacement_ = placement;
        savedStyle_ = GetWindowLongPtrW(hwnd_, GWL_STYLE);
        // Only the caption and sizing border go; the other style bits stay, and the saved style
        // brings these two back later.
        SetWindowLongPtrW(hwnd_, GWL_STYLE,
                          savedStyle_ & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
        // The whole monitor, including the part under the taskbar, not just the work area.
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(hwnd_, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        markFullScreenOnTaskbar(hwnd_, true);
    } else {
        markFullScreenOnTaskbar(hwnd_, false);
        // The frame styles return before the placement, so the saved rectangle is applied to a
        // framed window. The SetWindowPos call after it moves and resizes nothing; it makes
        // Windows recalculate the frame for the restored style.
        SetWindowLongPtrW(hwnd_, GWL_STYLE, savedStyle_);
        SetWindowPlacement(hwnd_, &*savedPlacement_);
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
        savedPlacement_.reset();
    }
}

void HostWindow::onDpiChanged(UINT dpi, const RECT& suggested) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Stays false if the query fails, which makes a normal window keep its pixel size.
    BOOL dragFull = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &dragFull, 0);
    const DpiFollow follow = dpiFollow(IsZoomed(hwnd_), isFullScreen(), dragFull);
    // The frame around the client area at the new DPI.
    RECT frame{0, 0, 0, 0};
    // Adjusting an empty client rectangle leaves just the frame: a result from -8, -31 to 8, 8
    // means 16 pixels of width and 39 of height. The current style is read because a full-screen
    // window has no caption or sizing border.
    adjustForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                 GetMenu(hwnd_) != nullptr, 0, dpi);
    const LONG frameWidth = frame.right - frame.left;
    const LONG frameHeight = frame.bottom - frame.top;
    RECT rect = suggested;
    // The client size inside the suggested rectangle, used as it is for a maximized window and
    // replaced below for the others.
    SIZE physical{(suggested.right - suggested.left) - frameWidth,
                  (suggested.bottom - suggested.top) - frameHeight};
    if (follow != DpiFollow::SuggestedRectangle) {
        physical = suggestedClientSize(SIZE{client.right - client.left, client.bottom - client.top},
                                       scaleDpi_, dpi, follow == DpiFollow::LogicalSize);
        // Where Windows suggests: the rectangle it computed keeps the window under
        // the cursor on the new monitor while it is dragged, and staying at the old
        // corner would throw the window back across the monitor edge.
        rect = RECT{suggested.left, suggested.top, suggested.left + physical.cx + frameWidth,
                    suggested.top + physical.cy + frameHeight};
    }
    // Updated only after the old value has served as the starting DPI above. Stored earlier, the
    // factor would be 1 and the logical size would be lost.
    scaleDpi_ = dpi;
    if (windowEvent_) {
        // The shell is told the new factor with the size the window is given.
        WindowEvent changed{WindowEvent::Kind::ScaleChanged};
        changed.scaleFactor = static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
        changed.width = static_cast<std::uint32_t>(std::max<LONG>(0, physical.cx));
        changed.height = static_cast<std::uint32_t>(std::max<LONG>(0, physical.cy));
        windowEvent_(changed);
    }
    // Comes after the scale event, so a Resized event caused by this call reaches the shell when
    // it already knows the new factor.
    SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Always uses the normal framed style, whatever style the window has at the moment.
SIZE HostWindow::outerSizeFor(double logicalWidth, double logicalHeight) const {
    const double scale = scaleFactor();
    RECT rect{0, 0, static_cast<LONG>(std::lround(logicalWidth * scale)),
              static_cast<LONG>(std::lround(logicalHeight * scale))};
    adjustForDpi(&rect, kStyle, GetMenu(hwnd_) != nullptr, 0, windowDpi(hwnd_));
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

LRESULT CALLBACK HostWindow::windowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<HostWindow*>(create->lpCreateParams);
        // Stored here because more messages arrive before CreateWindowExW returns, and their
        // handlers use the handle.
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, such as the first WM_GETMINMAXINFO, and those after
    // WM_NCDESTROY find no object and get default handling.
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT HostWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETMINMAXINFO:
            if (minInner_) {
                const SIZE minimum = outerSizeFor(minInner_->width, minInner_->height);
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                // The minimum is given for the page area, but Windows limits the outer size, so
                // the frame is added first.
                info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
                return 0;
            }
            break;
        case WM_SIZE:
            // A minimized window has an empty client area; reporting it would tell the page its
            // size had dropped to nothing.
            if (windowEvent_ && wParam != SIZE_MINIMIZED) {
                WindowEvent resized{WindowEvent::Kind::Resized};
                resized.width = LOWORD(lParam);
                resized.height = HIWORD(lParam);
                windowEvent_(resized);
            }
            break;
        case WM_MOVE:
            if (windowEvent_) {
                RECT outer{};
                // The message itself carries the corner of the client area, while the event
                // reports that of the outer frame.
                GetWindowRect(hwnd_, &outer);
                WindowEvent moved{WindowEvent::Kind::Moved};
                moved.x = outer.left;
                moved.y = outer.top;
                windowEvent_(moved);
            }
            break;
        case WM_CLOSE:
            // Nothing vetoes the close; the page is only told.
            if (windowEvent_) windowEvent_(WindowEvent{WindowEvent::Kind::CloseRequested});
            break;
        case WM_QUERYENDSESSION:
            // The session may end: nothing here holds it up.
            return TRUE;
        case WM_ENDSESSION:
            // A false wParam means the shutdown was called off. The callback may destroy this
            // window and clear the handle, so the case returns without using it again.
            if (wParam != FALSE && sessionEnd_) sessionEnd_();
            return 0;
        case WM_DPICHANGED:
            onDpiChanged(LOWORD(wParam), *reinterpret_cast<RECT*>(lParam));
            return 0;
        // Falls through to the default handling after the theme has been checked.
        case WM_SETTINGCHANGE:
            applyTheme();
            break;
        case WM_NCDESTROY: {
            // Copied to a local because the default handling below still needs the handle when the
            // object may be gone. The stored pointer is cleared first, so no later message can
            // reach the object.
            HWND hwnd = hwnd_;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            // Last use of this object: the callback may delete it.
            if (auto destroyed = std::move(destroyed_)) destroyed(*this);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace quill::host::win32
