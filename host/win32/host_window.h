// A top-level Win32 window of the shell: sizes in logical pixels, minimum size,
// icon, and the report of its destruction.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "host/platform.h"
#include "host/win32/window_icon.h"

namespace quill::host::win32 {

class HostWindow {
  public:
    // Called once from WM_NCDESTROY; the object may be deleted inside it.
    using DestroyedCallback = std::function<void(HostWindow&)>;

    static Result<std::unique_ptr<HostWindow>> create(const NativeWindowSpec& spec,
                                                      DestroyedCallback destroyed);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return hwnd_; }
    const std::string& label() const { return label_; }
    // The monitor's DPI divided by 96.
    double scaleFactor() const;

    void show();

    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    HostWindow(std::string label, std::optional<LogicalSize> minInner, DestroyedCallback destroyed)
        : label_(std::move(label)), minInner_(minInner), destroyed_(std::move(destroyed)) {}

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    SIZE outerSizeFor(double logicalWidth, double logicalHeight) const;

    HWND hwnd_ = nullptr;
    std::string label_;
    std::optional<LogicalSize> minInner_;
    DestroyedCallback destroyed_;
    IconHandle icon_;
};

// Registers the shell's window class once per process; fails with the system's reason.
Result<void> registerHostWindowClass();
inline constexpr wchar_t kHostWindowClass[] = L"QuillvaneWindow";

}  // namespace quill::host::win32
