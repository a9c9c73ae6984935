// A top-level Win32 window of the shell: sizes in logical pixels, minimum size,
// icon, and the report of its destruction.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "engines/webview2/win32/rgba_bitmaps.h"
#include "shell/engine.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

class HostWindow {
  public:
    // Called once from WM_NCDESTROY; the object may be deleted inside it.
    using DestroyedCallback = std::function<void(HostWindow&)>;

    static Result<std::unique_ptr<HostWindow>> create(const NativeWindowSpec& windowSpec,
                                                      DestroyedCallback destroyed);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return hwnd_; }
    const std::string& label() const { return label_; }
    // The monitor's DPI divided by 96.
    double scaleFactor() const;

    void show();

    // Borderless over the whole monitor, or back to the placement saved on entry.
    void setFullScreen(bool fullScreen);
    bool isFullScreen() const { return savedPlacement_.has_value(); }
    // The style the window has outside full screen (full screen drops the frame).
    LONG_PTR normalStyle() const {
        return isFullScreen() ? savedStyle_ : GetWindowLongPtrW(hwnd_, GWL_STYLE);
    }
    // Light or dark as last applied to the title bar.
    bool isDark() const { return dark_; }
    // Called with the new theme whenever it changes.
    void onThemeChanged(std::function<void(bool dark)> callback) {
        themeChanged_ = std::move(callback);
    }
    // The Windows session ends (WM_ENDSESSION): the process may be ended as soon
    // as the callback returns.
    void onSessionEnd(std::function<void()> callback) { sessionEnd_ = std::move(callback); }
    // Size, move and close requests, reported as they happen.
    void onWindowEvent(std::function<void(const WindowEvent&)> callback) {
        windowEvent_ = std::move(callback);
    }

    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    HostWindow(std::string label, std::optional<LogicalSize> minInner, DestroyedCallback destroyed)
        : label_(std::move(label)), minInner_(minInner), destroyed_(std::move(destroyed)) {}

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    SIZE outerSizeFor(double logicalWidth, double logicalHeight) const;
    void applyTheme();
    void onDpiChanged(UINT dpi, const RECT& suggested);

    HWND hwnd_ = nullptr;
    std::string label_;
    std::optional<LogicalSize> minInner_;
    DestroyedCallback destroyed_;
    IconHandle icon_;
    std::optional<WINDOWPLACEMENT> savedPlacement_;
    LONG_PTR savedStyle_ = 0;
    bool dark_ = false;
    UINT scaleDpi_ = USER_DEFAULT_SCREEN_DPI;
    std::function<void(bool)> themeChanged_;
    std::function<void(const WindowEvent&)> windowEvent_;
    std::function<void()> sessionEnd_;
};

// The theme the system asks apps to use:
// "AppsUseLightTheme" 0 is dark, anything else light; unreadable falls back to the
// theme library's answer; high contrast always gives light.
bool systemPrefersDark();

// How a window follows a DPI change. A maximized window takes the rectangle
// Windows suggests whole, the size it has at the new DPI on the monitor it is on
// now; otherwise it goes to the suggested corner with the same logical client
// size when it may follow (not full screen, and the system shows window contents
// while dragging), else with the physical client size it has.
enum class DpiFollow { SuggestedRectangle, LogicalSize, PhysicalSize };
DpiFollow dpiFollow(bool maximized, bool fullScreen, bool dragFullWindows);

// The client size for DpiFollow::LogicalSize (and PhysicalSize when `keepLogical`
// is false).
SIZE suggestedClientSize(SIZE physical, UINT oldDpi, UINT newDpi, bool keepLogical);

// The window attribute for a dark title bar: 20 (immersive dark mode) from build
// 18986, 19 before it.
DWORD darkModeAttribute(unsigned long build);

// Registers the shell's window class once per process; fails with the system's reason.
Result<void> registerHostWindowClass();
inline constexpr wchar_t kHostWindowClass[] = L"QuillvaneWindow";

}  // namespace quill::host::win32
