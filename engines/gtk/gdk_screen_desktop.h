// What every Linux engine's desktop answers alike: monitors and the pointer from
// GDK, tray icons as GTK trays. The engines' desktops add their windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engines/gtk/gtk_menus.h"
#include "shell/engine.h"

namespace quill::host {

class GtkTrays;

class GdkScreenDesktop : public Desktop {
  public:
    GdkScreenDesktop(const GdkScreenDesktop&) = delete;
    GdkScreenDesktop& operator=(const GdkScreenDesktop&) = delete;

    std::optional<MonitorInfo> primaryMonitor() final;
    std::optional<MonitorInfo> monitorFromPoint(double x, double y) final;
    std::vector<MonitorInfo> monitors() final;
    Result<PhysicalPosition> cursorPosition() final;
    Result<void> showTray(std::uint32_t key, const TrayState& state, MenuActivated activated) final;
    void removeTray(std::uint32_t key) final;

  protected:
    // `predefined` runs the predefined entries of tray menus.
    explicit GdkScreenDesktop(PredefinedAction predefined);
    ~GdkScreenDesktop();

  private:
    std::unique_ptr<GtkTrays> trays_;
};

}  // namespace quill::host
