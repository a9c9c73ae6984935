#include "engines/gtk/gdk_screen_desktop.h"

#include <utility>

#include "engines/gtk/gdk_screen.h"
#include "engines/gtk/gtk_trays.h"

namespace quill::host {

GdkScreenDesktop::GdkScreenDesktop(PredefinedAction predefined)
    : trays_(std::make_unique<GtkTrays>(std::move(predefined))) {}

GdkScreenDesktop::~GdkScreenDesktop() = default;

std::optional<MonitorInfo> GdkScreenDesktop::primaryMonitor() {
    return gdkPrimaryMonitor();
}

std::optional<MonitorInfo> GdkScreenDesktop::monitorFromPoint(double x, double y) {
    return monitorAtPoint(monitors(), x, y);
}

std::vector<MonitorInfo> GdkScreenDesktop::monitors() {
    return gdkMonitors();
}

Result<PhysicalPosition> GdkScreenDesktop::cursorPosition() {
    return gdkCursorPosition();
}

Result<void> GdkScreenDesktop::showTray(std::uint32_t key, const TrayState& state,
                                        MenuActivated activated) {
    return trays_->show(key, state, std::move(activated));
}

void GdkScreenDesktop::removeTray(std::uint32_t key) {
    trays_->remove(key);
}

}  // namespace quill::host
