/*
 * Answers questions about windows by label, acts on them and gives them menus. Calls that need the
 * window look it up afresh through windows_, while windowGone works on the label alone. GTK
 * measures in logical pixels, so sizes and positions are converted with the scale factor on the
 * way in and out. Predefined menu entries end in runPredefined, with the window that predefinedFor
 * bound, if there is one. menuBars_ keeps a window's bar and shortcut group until setWindowMenu
 * replaces them or windowGone drops them.
 */
#include "engines/webkitgtk/webkitgtk_desktop.h"

#include <cmath>
#include <map>

#include "engines/gtk/gdk_screen.h"
#include "engines/gtk/gtk_menus.h"

namespace quill::host {
namespace {

// A negative length would wrap when cast to unsigned, -1 to 4294967295, so it is raised to 0
// first.
std::uint32_t physicalSize(int logical, double scale) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, physicalLength(logical, scale)));
}

void runPredefined(const std::string& action, const DesktopWindow* target) {
    if (action == "Quit") {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* it = toplevels; it; it = it->next) {
            // GTK's list also holds popup windows, which are left alone. gtk_window_close only
            // asks, so a window may still refuse.
            if (gtk_window_get_window_type(GTK_WINDOW(it->data)) == GTK_WINDOW_TOPLEVEL) {
                gtk_window_close(GTK_WINDOW(it->data));
            }
        }
        g_list_free(toplevels);
        return;
    }
    // Quit works without a window; everything below needs one and quietly does nothing otherwise.
    if (!target) return;
    static const std::map<std::string, const char*> editing{
        {"Copy", WEBKIT_EDITING_COMMAND_COPY},   {"Cut", WEBKIT_EDITING_COMMAND_CUT},
        {"Paste", WEBKIT_EDITING_COMMAND_PASTE}, {"SelectAll", WEBKIT_EDITING_COMMAND_SELECT_ALL},
        {"Undo", WEBKIT_EDITING_COMMAND_UNDO},   {"Redo", WEBKIT_EDITING_COMMAND_REDO}};
    if (const auto found = editing.find(action); found != editing.end()) {
        if (target->view) webkit_web_view_execute_editing_command(target->view, found->second);
        return;
    }
    GtkWindow* window = target->window;
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    // Before the window is realized there is no GdkWindow and the state is empty, so Maximize and
    // Fullscreen then switch on rather than off.
    const GdkWindowState state = native ? gdk_window_get_state(native) : GdkWindowState{};
    if (action == "Minimize" || action == "Hide") {
        gtk_window_iconify(window);
    } else if (action == "Maximize") {
        if (state & GDK_WINDOW_STATE_MAXIMIZED)
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
    } else if (action == "Fullscreen") {
        if (state & GDK_WINDOW_STATE_FULLSCREEN)
            gtk_window_unfullscreen(window);
        else
            gtk_window_fullscreen(window);
    } else if (action == "CloseWindow") {
        gtk_window_close(window);
    } else if (action == "About") {
        gtk_show_about_dialog(window, "program-name", gtk_window_get_title(window), nullptr);
    }
}

// Predefined entries act on the window the menu belongs to, when there is one.
PredefinedAction predefinedFor(std::optional<DesktopWindow> target) {
    // The window is captured by value, so the pointer handed on stays good after the caller's own
    // copy is gone.
    return
        [target](const std::string& action) { runPredefined(action, target ? &*target : nullptr); };
}

}  // namespace

// No window is bound to the action given to the base, so of the predefined entries only Quit has
// an effect through it.
WebKitGtkDesktop::WebKitGtkDesktop(WindowList windows)
    : GdkScreenDesktop(predefinedFor(std::nullopt)), windows_(std::move(windows)) {}

WebKitGtkDesktop::~WebKitGtkDesktop() = default;

// Returns a copy, so the result does not depend on how long the list from windows_ lives. With
// equal labels the first one wins.
std::optional<DesktopWindow> WebKitGtkDesktop::find(const std::string& label) {
    for (auto& window : windows_()) {
        if (window.label == label) return window;
    }
    return std::nullopt;
}

Result<WindowState> WebKitGtkDesktop::windowState(const std::string& label) {
    const auto found = find(label);
    if (!found) return fail("window not found");
    GtkWindow* window = found->window;
    GtkWidget* widget = GTK_WIDGET(window);
    WindowState state;
    const double scale = gtk_widget_get_scale_factor(widget);
    state.scaleFactor = scale;
    GdkWindow* native = gtk_widget_get_window(widget);
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    state.innerSize = {physicalSize(width, scale), physicalSize(height, scale)};
    // The inner size stands in for the outer one until a GdkWindow can report its frame; without
    // one, the positions keep their defaults.
    state.outerSize = state.innerSize;
    if (native) {
        int x = 0, y = 0;
        gdk_window_get_origin(native, &x, &y);
        state.innerPosition = {physicalLength(x, scale), physicalLength(y, scale)};
        GdkRectangle frame{};
        gdk_window_get_frame_extents(native, &frame);
        state.outerPosition = {physicalLength(frame.x, scale), physicalLength(frame.y, scale)};
        state.outerSize = {physicalSize(frame.width, scale), physicalSize(frame.height, scale)};
        const GdkWindowState flags = gdk_window_get_state(native);
        state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
        state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
        state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
        state.alwaysOnTop = flags & GDK_WINDOW_STATE_ABOVE;
    }
    state.focused = gtk_window_is_active(window);
    state.resizable = gtk_window_get_resizable(window);
    state.visible = gtk_widget_get_visible(widget);
    state.enabled = gtk_widget_get_sensitive(widget);
    state.decorated = gtk_window_get_decorated(window);
    // GTK has no separate maximize or minimize switch: a normal resizable window can
    // be maximized, and a normal window can be minimized.
    const bool normal = gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL;
    state.maximizable = normal && state.resizable;
    state.minimizable = normal;
    state.closable = gtk_window_get_deletable(window);
    const char* title = gtk_window_get_title(window);
    state.title = title ? title : "";
    state.theme = gtkWindowTheme();
    return state;
}

Result<void> WebKitGtkDesktop::toggleMaximize(const std::string& label) {
    QUILL_TRY(state, windowState(label));
    // windowState has already failed for an unknown label, so found is used below unchecked. A
    // window of fixed size is left as it is, and that counts as success.
    if (!state.resizable) return {};
    const auto found = find(label);
    if (state.maximized) {
        gtk_window_unmaximize(found->window);
    } else if (state.maximizable) {
        gtk_window_maximize(found->window);
    }
    return {};
}

Result<std::optional<MonitorInfo>> WebKitGtkDesktop::currentMonitor(
    const std::string& windowLabel) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    return gdkMonitorOfWindow(gtk_widget_get_window(GTK_WIDGET(found->window)));
}

Result<PhysicalRect> WebKitGtkDesktop::webviewBounds(const std::string& label) {
    const auto found = find(label);
    if (!found || !found->view) return fail("webview not found");
    // Width and height come from the allocation; x and y are replaced below by the view's offset
    // within the window's content, when there is any.
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(found->view), &allocation);
    // From the window's content, not its surface: on Wayland the surface also
    // holds the title bar and shadows GTK draws itself.
    if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(found->window))) {
        gtk_widget_translate_coordinates(GTK_WIDGET(found->view), content, 0, 0, &allocation.x,
                                         &allocation.y);
    }
    const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(found->view));
    return physicalRect(allocation, scale);
}

Result<void> WebKitGtkDesktop::popupMenu(const std::string& windowLabel, const MenuNode& menu,
                                         std::optional<PhysicalPosition> at,
                                         MenuActivated activated) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    GtkWidget* widget = GTK_WIDGET(found->window);
    GdkWindow* native = gtk_widget_get_window(widget);
    if (!native) return fail("the window is not shown");
    const double scale = gtk_widget_get_scale_factor(widget);
    // A one-pixel anchor for the menu. It stays at the top left corner when no position is given
    // and no pointer is found.
    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
        // From physical to logical pixels: 301 at scale 2 is 150.5, which rounds to 151.
        rect.x = static_cast<int>(std::lround(static_cast<double>(at->x) / scale));
        rect.y = static_cast<int>(std::lround(static_cast<double>(at->y) / scale));
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
            gdk_window_get_device_position(native, pointer, &rect.x, &rect.y, nullptr);
        }
    }
    popUpGtkMenu(buildGtkMenu(menu, activated, nullptr, predefinedFor(*found)), native, widget,
                 rect);
    return {};
}

Result<void> WebKitGtkDesktop::setWindowMenu(const std::string& windowLabel,
                                             const std::optional<MenuNode>& menu,
                                             MenuActivated activated) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    // The old bar goes first even when a new one follows, since emplace below would not replace an
    // existing entry. The window holds its own reference to the shortcut group; the one from
    // gtk_accel_group_new belongs to the entry and is dropped here.
    if (auto old = menuBars_.find(windowLabel); old != menuBars_.end()) {
        gtk_widget_destroy(old->second.bar);
        gtk_window_remove_accel_group(found->window, old->second.accelerators);
        g_object_unref(old->second.accelerators);
        menuBars_.erase(old);
    }
    if (!menu) return {};
    MenuBar bar;
    bar.accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(found->window, bar.accelerators);
    bar.bar = gtk_menu_bar_new();
    fillGtkMenuShell(GTK_MENU_SHELL(bar.bar), *menu, activated, bar.accelerators,
                     predefinedFor(*found));
    gtk_box_pack_start(found->box, bar.bar, FALSE, FALSE, 0);
    // gtk_box_pack_start puts the bar after the children already packed there; moving it to index
    // 0 brings it ahead of them.
    gtk_box_reorder_child(found->box, bar.bar, 0);
    gtk_widget_show_all(bar.bar);
    menuBars_.emplace(windowLabel, bar);
    return {};
}

// For a window that is going or gone: its bar goes with it, so only the group's reference and the
// entry are dropped. A stale entry would make setWindowMenu destroy a dead widget if the label
// were used again.
void WebKitGtkDesktop::windowGone(const std::string& label) {
    if (auto old = menuBars_.find(label); old != menuBars_.end()) {
        g_object_unref(old->second.accelerators);
        menuBars_.erase(old);
    }
}

}  // namespace quill::host
