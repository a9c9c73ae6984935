/*
 * Translates GDK's monitors, pointer and theme setting into the host's own types. GDK works in
 * logical units, so positions and sizes are multiplied by the scale factor of the monitor
 * concerned before they leave here. Where GDK has no display, monitor or pointer, callers get an
 * empty result or an error.
 */
#include "engines/gtk/gdk_screen.h"

#include <cmath>
#include <string>

namespace quill::host {

// Rounds to the nearest whole pixel, halves away from zero. Negative values are kept, since a
// position can lie left of or above the origin: -100 at scale 2 gives -200.
std::int64_t physicalLength(double logical, double scale) {
    return static_cast<std::int64_t>(std::lround(logical * scale));
}

namespace {

std::uint32_t physicalSize(int logical, double scale) {
    // Cut off at 0 before the cast, because a negative size would turn into a huge unsigned
    // number.
    return static_cast<std::uint32_t>(std::max<long>(0, std::lround(logical * scale)));
}

}  // namespace

// Position and size use the same scale: a 1920x1080 monitor at (1920, 0) with scale 2 becomes
// 3840x2160 at (3840, 0).
PhysicalRect physicalRect(const GdkRectangle& rect, double scale) {
    return {{physicalLength(rect.x, scale), physicalLength(rect.y, scale)},
            {physicalSize(rect.width, scale), physicalSize(rect.height, scale)}};
}

MonitorInfo monitorInfo(GdkMonitor* monitor) {
    MonitorInfo info;
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    info.bounds = physicalRect(geometry, scale);
    info.workArea = physicalRect(work, scale);
    info.scaleFactor = scale;
    // The model can be null, and assigning null to a string is not allowed; the name then keeps
    // its default.
    if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
    return info;
}

std::vector<MonitorInfo> gdkMonitors() {
    std::vector<MonitorInfo> list;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
            list.push_back(monitorInfo(monitor));
        }
    }
    return list;
}

std::optional<MonitorInfo> gdkPrimaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Wayland names no primary output: the first one stands in, as the page
    // expects a primary monitor wherever there is a monitor at all.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    return monitorInfo(monitor);
}

std::optional<MonitorInfo> gdkMonitorOfWindow(GdkWindow* window) {
    if (!window) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
    if (!monitor) return std::nullopt;
    return monitorInfo(monitor);
}

std::optional<MonitorInfo> monitorAtPoint(const std::vector<MonitorInfo>& monitors, double x,
                                          double y) {
    // The point must be in physical pixels, like the bounds. Right and bottom edges are excluded,
    // so with two 1920-wide monitors side by side, x = 1920 belongs to the second only. If bounds
    // overlap, the first in the list wins.
    for (const auto& monitor : monitors) {
        const auto& b = monitor.bounds;
        if (x >= static_cast<double>(b.position.x) && y >= static_cast<double>(b.position.y) &&
            x < static_cast<double>(b.position.x) + b.size.width &&
            y < static_cast<double>(b.position.y) + b.size.height) {
            return monitor;
        }
    }
    return std::nullopt;
}

Result<PhysicalPosition> gdkCursorPosition() {
    GdkDisplay* display = gdk_display_get_default();
    // Each step passes a null on, so a missing display, seat or pointer ends in the same error.
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("there is no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // The scale comes from the monitor under the pointer, as in monitorInfo(), so the result fits
    // that monitor's physical bounds. At scale 2, (100, 50) becomes (200, 100); with no monitor
    // the position stays unscaled.
    const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    return PhysicalPosition{physicalLength(x, scale), physicalLength(y, scale)};
}

// Reads the dark preference that DesktopTheme::update() writes, so a portal preference for dark
// shows here too.
WindowTheme gtkWindowTheme() {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean preferDark = FALSE;
    gchar* themeName = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
                 &themeName, nullptr);
    const std::string name = themeName ? themeName : "";
    // g_object_get allocated this string; it is copied into `name` first and then freed.
    g_free(themeName);
    const bool darkName = name.ends_with("-dark") || name.ends_with(":dark");
    return preferDark || darkName ? WindowTheme::Dark : WindowTheme::Light;
}

}  // namespace quill::host
