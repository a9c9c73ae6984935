/*
 * Creates a top-level window, keeps its object tied to the native handle, and reports when the
 * window is destroyed. The class must be registered before a window is created, since creation
 * refers to it by name. The object's pointer travels through the creation parameters into the
 * window's user data, where the window procedure finds it for later messages. Logical sizes are
 * turned into outer pixel sizes by one helper, used for both the first size and the minimum size.
 */
#include "host/win32/host_window.h"

#include <cmath>

#include "config/unicode.h"
#include "host/win32/system_error.h"

namespace quill::host::win32 {
namespace {

// Tries the window's own DPI, then the screen's, then USER_DEFAULT_SCREEN_DPI (96), so the result
// is never zero and a null window is accepted.
UINT dpiOf(HWND hwnd) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up at run time because older Windows versions lack this export, and a direct import
    // would keep the program from loading there. The static keeps the result, so the lookup
    // happens once.
    static const auto getDpi = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr && hwnd != nullptr) {
        if (UINT dpi = getDpi(hwnd)) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

BOOL adjustForDpi(RECT* rect, DWORD style, DWORD exStyle, UINT dpi) {
    using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = reinterpret_cast<AdjustFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjust != nullptr) return adjust(rect, style, FALSE, exStyle, dpi);
    // This older call takes no DPI, so the dpi argument has no effect on this path.
    return AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

}  // namespace

Result<void> registerHostWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HostWindow::windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kHostWindowClass;
    // A class that already exists counts as success, so a repeated call does no harm.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail("failed to register the window class: " + systemErrorText(GetLastError()));
    }
    return {};
}

Result<std::unique_ptr<HostWindow>> HostWindow::create(const NativeWindowSpec& spec,
                                                       DestroyedCallback destroyed) {
    auto title = utf8ToUtf16(spec.title);
    if (!title) return fail("the window title is not valid UTF-8");
    std::unique_ptr<HostWindow> window(
        new HostWindow(spec.label, spec.minInnerSize, std::move(destroyed)));
    // Created hidden at a default place; sized for its monitor's scale before it shows.
    HWND hwnd =
        CreateWindowExW(0, kHostWindowClass, reinterpret_cast<const wchar_t*>(title->c_str()),
                        kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, GetModuleHandleW(nullptr), window.get());
    if (hwnd == nullptr) {
        return fail("failed to create the window: " + systemErrorText(GetLastError()));
    }
    // Sizing has to wait until the window exists, because the scale comes from its handle, which
    // WM_NCCREATE stored during CreateWindowExW.
    const SIZE outer = window->outerSizeFor(spec.innerSize.width, spec.innerSize.height);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (spec.icon != nullptr) {
        // The window only borrows the icon; icon_ owns it and is released after the destructor
        // body has destroyed the window.
        window->icon_ = createIcon(*spec.icon);
        if (window->icon_) {
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL,
                         reinterpret_cast<LPARAM>(window->icon_.get()));
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon_.get()));
        }
    }
    return window;
}

HostWindow::~HostWindow() {
    if (hwnd_ != nullptr) {
        // Destroyed by its owner, not by the user: no report.
        destroyed_ = nullptr;
        // Sends WM_NCDESTROY before returning, so handle() still runs on a live object and clears
        // hwnd_.
        DestroyWindow(hwnd_);
    }
}

double HostWindow::scaleFactor() const {
    return static_cast<double>(dpiOf(hwnd_)) / USER_DEFAULT_SCREEN_DPI;
}

void HostWindow::show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
}

// Scales the client area, then adds the frame. At 144 DPI the scale is 1.5, so 800 x 600 logical
// gives a 1200 x 900 client area, and the result is larger by the borders and caption.
SIZE HostWindow::outerSizeFor(double logicalWidth, double logicalHeight) const {
    const double scale = scaleFactor();
    RECT rect{0, 0, static_cast<LONG>(std::lround(logicalWidth * scale)),
              static_cast<LONG>(std::lround(logicalHeight * scale))};
    adjustForDpi(&rect, kStyle, 0, dpiOf(hwnd_));
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

LRESULT CALLBACK HostWindow::windowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<HostWindow*>(create->lpCreateParams);
        // Stored here because CreateWindowExW has not returned yet, while the messages that follow
        // already need hwnd_.
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the
    // pointer, and others may follow after WM_NCDESTROY has cleared it.
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT HostWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETMINMAXINFO:
            if (minInner_) {
                const SIZE minimum = outerSizeFor(minInner_->width, minInner_->height);
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
                return 0;
            }
            break;
        case WM_NCDESTROY: {
            // Kept in a local because the member is cleared below and the object may be gone by
            // the final call.
            HWND hwnd = hwnd_;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            // With the handle cleared, a destructor run from the callback skips DestroyWindow. The
            // callback is likewise moved to a local, so it outlives the object it may delete.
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
