// The window system for the host commands on GTK: window and monitor queries,
// web view bounds, menus drawn as GTK menus, tray icons.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/gtk/gdk_screen_desktop.h"
#include "shell/engine.h"

namespace quill::host {

struct DesktopWindow {
    std::string label;
    GtkWindow* window = nullptr;
    GtkBox* box = nullptr;  // holds the menu bar (when shown) above the web view
    WebKitWebView* view = nullptr;
};

class WebKitGtkDesktop final : public GdkScreenDesktop {
  public:
    using WindowList = std::function<std::vector<DesktopWindow>()>;
    explicit WebKitGtkDesktop(WindowList windows);
    ~WebKitGtkDesktop();

    Result<WindowState> windowState(const std::string& label) override;
    Result<void> toggleMaximize(const std::string& label) override;
    Result<std::optional<MonitorInfo>> currentMonitor(const std::string& windowLabel) override;
    Result<PhysicalRect> webviewBounds(const std::string& label) override;
    Result<void> popupMenu(const std::string& windowLabel, const MenuNode& menu,
                           std::optional<PhysicalPosition> at, MenuActivated activated) override;
    Result<void> setWindowMenu(const std::string& windowLabel, const std::optional<MenuNode>& menu,
                               MenuActivated activated) override;

    // The window is going: forget its menu bar.
    void windowGone(const std::string& label);

  private:
    std::optional<DesktopWindow> find(const std::string& label);

    struct MenuBar {
        GtkWidget* bar = nullptr;
        GtkAccelGroup* accelerators = nullptr;
    };
    WindowList windows_;
    std::map<std::string, MenuBar> menuBars_;
};

}  // namespace quill::host
