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

#include "host/desktop.h"

namespace quill::host {

struct DesktopWindow {
    std::string label;
    GtkWindow* window = nullptr;
    GtkBox* box = nullptr;  // holds the menu bar (when shown) above the web view
    WebKitWebView* view = nullptr;
};

class GtkTrays;

class GtkDesktop final : public Desktop {
  public:
    using WindowList = std::function<std::vector<DesktopWindow>()>;
    explicit GtkDesktop(WindowList windows);
    ~GtkDesktop();

    std::vector<std::string> windowLabels() override;
    Result<WindowState> windowState(const std::string& label) override;
    Result<void> toggleMaximize(const std::string& label) override;
    Result<std::optional<MonitorInfo>> currentMonitor(const std::string& windowLabel) override;
    std::optional<MonitorInfo> primaryMonitor() override;
    std::optional<MonitorInfo> monitorFromPoint(double x, double y) override;
    std::vector<MonitorInfo> monitors() override;
    Result<PhysicalPosition> cursorPosition() override;
    std::vector<WebviewRecord> webviews() override;
    Result<PhysicalRect> webviewBounds(const std::string& label) override;
    Result<void> popupMenu(const std::string& windowLabel, const MenuNode& menu,
                           std::optional<PhysicalPosition> at, MenuActivated activated) override;
    Result<void> setWindowMenu(const std::string& windowLabel, const std::optional<MenuNode>& menu,
                               MenuActivated activated) override;
    Result<void> showTray(std::uint32_t key, const TrayState& state,
                          MenuActivated activated) override;
    void removeTray(std::uint32_t key) override;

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
    std::unique_ptr<GtkTrays> trays_;
};

}  // namespace quill::host
