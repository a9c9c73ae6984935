// What GDK knows of the screen, for every Linux engine's host commands: monitors,
// the pointer, and the conversion of GDK's logical pixels to physical ones.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "shell/engine.h"

namespace quill::host {

std::int64_t physicalLength(double logical, double scale);
PhysicalRect physicalRect(const GdkRectangle& rect, double scale);

MonitorInfo monitorInfo(GdkMonitor* monitor);
std::vector<MonitorInfo> gdkMonitors();
std::optional<MonitorInfo> gdkPrimaryMonitor();
// The monitor that holds most of the window; absent when GDK knows none.
std::optional<MonitorInfo> gdkMonitorOfWindow(GdkWindow* window);
// The monitor whose bounds hold the physical point.
std::optional<MonitorInfo> monitorAtPoint(const std::vector<MonitorInfo>& monitors, double x,
                                          double y);
Result<PhysicalPosition> gdkCursorPosition();

// The desktop's light or dark choice as GTK states it.
WindowTheme gtkWindowTheme();

}  // namespace quill::host
