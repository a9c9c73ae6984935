#include "engines/webview2/win32/monitors.h"

#include <string>

namespace quill::host::win32 {
namespace {

std::string toUtf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

PhysicalRect rectOf(const RECT& rect) {
    return {{rect.left, rect.top},
            {static_cast<std::uint32_t>(rect.right - rect.left),
             static_cast<std::uint32_t>(rect.bottom - rect.top)}};
}

std::optional<MonitorInfo> describe(HMONITOR monitor) {
    if (!monitor) return std::nullopt;
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
    MonitorInfo out;
    const std::string name = toUtf8(info.szDevice);
    if (!name.empty()) out.name = name;
    out.bounds = rectOf(info.rcMonitor);
    out.workArea = rectOf(info.rcWork);
    out.scaleFactor = monitorScaleFactor(monitor);
    return out;
}

BOOL CALLBACK collect(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* list = reinterpret_cast<std::vector<MonitorInfo>*>(data);
    if (auto info = describe(monitor)) list->push_back(std::move(*info));
    return TRUE;
}

}  // namespace

double monitorScaleFactor(HMONITOR monitor) {
    // MDT_EFFECTIVE_DPI = 0.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpi = [] {
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT dpiX = 0, dpiY = 0;
    if (getDpi && SUCCEEDED(getDpi(monitor, 0, &dpiX, &dpiY)) && dpiX > 0) return dpiX / 96.0;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return (dpi > 0 ? dpi : 96) / 96.0;
}

UINT windowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr && window != nullptr) {
        if (UINT dpi = getDpi(window)) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

std::vector<MonitorInfo> allMonitors() {
    std::vector<MonitorInfo> list;
    EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::optional<MonitorInfo> primaryMonitor() {
    // The primary monitor is the one at the origin of the virtual screen.
    return describe(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<MonitorInfo> monitorFromPoint(double x, double y) {
    const POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
    return describe(MonitorFromPoint(point, MONITOR_DEFAULTTONULL));
}

std::optional<MonitorInfo> monitorOfWindow(HWND window) {
    return describe(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

Result<PhysicalPosition> cursorPosition() {
    POINT point{};
    if (!GetCursorPos(&point)) {
        return fail("failed to read the cursor position (error " + std::to_string(GetLastError()) +
                    ")");
    }
    return PhysicalPosition{point.x, point.y};
}

}  // namespace quill::host::win32
