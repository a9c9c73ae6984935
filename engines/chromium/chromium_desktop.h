// The window system for the host commands on the Chromium engine: the browser's
// one app window as the protocol last described it, monitors and the pointer from
// GDK, pop-up menus as GTK menus over the browser's window, tray icons as on
// WebKitGTK. What an app window of the browser cannot do is refused with the
// texts below (docs/commands.md lists them).
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "engines/gtk/gdk_screen_desktop.h"
#include "shell/engine.h"

namespace quill::host {

inline constexpr std::string_view kNoMenuBarOnChromium =
    "a window menu bar is not available on the Chromium engine";
// The window is the browser's, another program's surface, and Wayland opens a
// program's pop-ups over its own surfaces only.
inline constexpr std::string_view kNoPopupOnWayland =
    "a pop-up menu is not available on the Chromium engine on Wayland, which opens a "
    "program's pop-ups over its own windows only";

// What the browser's window looks like, in the browser's screen pixels.
struct BrowserWindowSnapshot {
    std::string label;  // empty until the window exists
    std::int64_t left = 0, top = 0;
    std::int64_t width = 0, height = 0;
    std::int64_t pageWidth = 0, pageHeight = 0;  // the page area, at the window's bottom
    std::string state = "normal";                // "normal", "minimized", "maximized", "fullscreen"
    bool focused = false;
    WindowTheme theme = WindowTheme::Light;
    GdkWindow* native = nullptr;  // the browser's X window, when found
};

// What the desktop asks of the browser's window.
class BrowserWindowControl {
  public:
    // Browser.setWindowBounds with a window state.
    virtual void setWindowState(std::string_view state) = 0;
    // A predefined menu entry that acts on the page ("Copy", "SelectAll", ...).
    virtual void runEditingCommand(std::string_view command) = 0;
    virtual void closeWindow() = 0;
    // The title the window shows: the page's own.
    virtual std::string windowTitle() = 0;

  protected:
    ~BrowserWindowControl() = default;
};

class ChromiumDesktop final : public GdkScreenDesktop {
  public:
    ChromiumDesktop();
    ~ChromiumDesktop();

    // The window, once the browser shows it; null when it is gone. Until then
    // every window command fails with "window not found".
    void attach(BrowserWindowControl* control);

    BrowserWindowSnapshot& snapshot() { return snapshot_; }
    // The scale of the monitor that shows the window.
    double scaleFactor();

    Result<WindowState> windowState(const std::string& label) override;
    Result<void> toggleMaximize(const std::string& label) override;
    Result<std::optional<MonitorInfo>> currentMonitor(const std::string& windowLabel) override;
    Result<PhysicalRect> webviewBounds(const std::string& label) override;
    Result<void> popupMenu(const std::string& windowLabel, const MenuNode& menu,
                           std::optional<PhysicalPosition> at, MenuActivated activated) override;
    Result<void> setWindowMenu(const std::string& windowLabel, const std::optional<MenuNode>& menu,
                               MenuActivated activated) override;

  private:
    bool known(const std::string& label) const;
    void runPredefined(const std::string& action);

    BrowserWindowControl* control_ = nullptr;
    BrowserWindowSnapshot snapshot_;
};

}  // namespace quill::host
