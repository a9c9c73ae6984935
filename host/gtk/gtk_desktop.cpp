/*
 * Answers window, monitor, pointer, menu and tray requests with GTK 3. Windows are looked up by
 * label in a list fetched anew for each request, so no window handle is cached between calls. GTK
 * measures in logical units while callers use physical pixels: results are multiplied by the scale
 * factor on the way out, and a popup position is divided by it on the way in. Menu trees become
 * widgets through two mutually recursive builders, whose items carry their own action data. Menu
 * bars are remembered by label until they are replaced or the window is reported gone; trays are
 * handed to a separate object.
 */
#include "host/gtk/gtk_desktop.h"

#include <cmath>

#include "host/gtk/gtk_trays.h"

namespace quill::host {
namespace {

constexpr const char* kActivationKey = "quill-menu-activation";

std::int64_t physical(double logical, double scale) {
    return static_cast<std::int64_t>(std::lround(logical * scale));
}

// Negative results are clamped before the cast to unsigned: -1 at scale 2 would otherwise wrap to
// 4294967294 instead of giving 0.
std::uint32_t physicalSize(int logical, double scale) {
    return static_cast<std::uint32_t>(std::max<long>(0, std::lround(logical * scale)));
}

PhysicalRect physicalRect(const GdkRectangle& rect, double scale) {
    return {{physical(rect.x, scale), physical(rect.y, scale)},
            {physicalSize(rect.width, scale), physicalSize(rect.height, scale)}};
}

// Both rectangles are scaled by this monitor's own factor: a 1920x1080 logical geometry at scale 2
// is reported as 3840x2160. The name stays unset when GDK knows no model.
MonitorInfo monitorInfo(GdkMonitor* monitor) {
    MonitorInfo info;
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    info.bounds = physicalRect(geometry, scale);
    info.workArea = physicalRect(work, scale);
    info.scaleFactor = scale;
    if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
    return info;
}

// Dark if either the preference is set or the theme's name ends in a dark marker; a light
// preference does not override a dark theme name.
WindowTheme currentTheme() {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean preferDark = FALSE;
    gchar* themeName = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
                 &themeName, nullptr);
    const std::string name = themeName ? themeName : "";
    // g_object_get hands out a copy of the string, which is ours to free once `name` has taken its
    // contents.
    g_free(themeName);
    const bool darkName = name.ends_with("-dark") || name.ends_with(":dark");
    return preferDark || darkName ? WindowTheme::Dark : WindowTheme::Light;
}

// "Ctrl+Shift+K" -> key and modifiers.
bool parseAccelerator(const std::string& text, guint& key, GdkModifierType& modifiers) {
    // Builds GTK's own notation token by token: "Ctrl+Shift+K" becomes "<Control><Shift>k". The
    // token after the last plus is the key and those before it are modifiers, so the plus key
    // itself has to be written as "Plus".
    std::string gtkForm;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string token =
            text.substr(start, plus == std::string::npos ? plus : plus - start);
        if (plus == std::string::npos) {
            static const std::map<std::string, std::string> named{
                {"Enter", "Return"},   {"Space", "space"},         {"Tab", "Tab"},
                {"Escape", "Escape"},  {"Backspace", "BackSpace"}, {"Delete", "Delete"},
                {"Insert", "Insert"},  {"Home", "Home"},           {"End", "End"},
                {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},  {"Up", "Up"},
                {"Down", "Down"},      {"Left", "Left"},           {"Right", "Right"},
                {"Plus", "plus"},      {"Minus", "minus"},         {"Comma", "comma"},
                {"Period", "period"},  {"Slash", "slash"},         {"Backslash", "backslash"},
                {"Equal", "equal"}};
            // Named keys are mapped to GDK's spelling, single characters are lower-cased, and
            // anything else, such as "F5", is passed through for GTK to judge.
            const auto found = named.find(token);
            gtkForm += found != named.end() ? found->second
                       : token.size() == 1
                           ? std::string(1, static_cast<char>(std::tolower(token[0])))
                           : token;
            break;
        }
        if (token == "Ctrl")
            gtkForm += "<Control>";
        else if (token == "Alt")
            gtkForm += "<Alt>";
        else if (token == "Shift")
            gtkForm += "<Shift>";
        else if (token == "Super")
            gtkForm += "<Super>";
        start = plus + 1;
    }
    // GTK reports text it cannot parse, the empty string included, by setting the key to 0, which
    // makes this function return false.
    gtk_accelerator_parse(gtkForm.c_str(), &key, &modifiers);
    return key != 0;
}

// Carries out the built-in menu actions. "Quit" concerns the whole application and so comes before
// the target check; the others need a window. An action with an unknown name does nothing.
void runPredefined(const std::string& action, const DesktopWindow* target) {
    if (action == "Quit") {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* it = toplevels; it; it = it->next) {
            // GTK's toplevel list also holds popup windows such as open menus, which are not to be
            // closed here. Closing acts like the window manager's close button, so a window's
            // delete handler still gets its say.
            if (gtk_window_get_window_type(GTK_WINDOW(it->data)) == GTK_WINDOW_TOPLEVEL) {
                gtk_window_close(GTK_WINDOW(it->data));
            }
        }
        // Frees only the list's links; the windows in it belong to GTK.
        g_list_free(toplevels);
        return;
    }
    if (!target) return;
    static const std::map<std::string, const char*> editing{
        {"Copy", WEBKIT_EDITING_COMMAND_COPY},   {"Cut", WEBKIT_EDITING_COMMAND_CUT},
        {"Paste", WEBKIT_EDITING_COMMAND_PASTE}, {"SelectAll", WEBKIT_EDITING_COMMAND_SELECT_ALL},
        {"Undo", WEBKIT_EDITING_COMMAND_UNDO},   {"Redo", WEBKIT_EDITING_COMMAND_REDO}};
    if (const auto found = editing.find(action); found != editing.end()) {
        // An editing action is finished here even when the window has no web view, so it never
        // falls through to the window actions.
        if (target->view) webkit_web_view_execute_editing_command(target->view, found->second);
        return;
    }
    GtkWindow* window = target->window;
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    // A window not yet realized has no GdkWindow and counts as having no state flags, so the two
    // toggles below then maximize or go full screen.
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

// What one menu item needs when it is chosen. The callback is shared by the items of a menu, while
// the target is a copy, so the pointer given to the builders need not outlive the build.
struct ItemAction {
    std::shared_ptr<MenuActivated> activated;
    std::uint32_t rid = 0;
    std::string predefined;
    std::optional<DesktopWindow> target;
};

void onItemActivate(GtkMenuItem*, gpointer data) {
    auto* action = static_cast<ItemAction*>(data);
    // A built-in action is handled entirely here and its `rid` is not reported. Other items pass
    // theirs to the callback, unless that is empty, since calling an empty std::function throws.
    if (!action->predefined.empty()) {
        runPredefined(action->predefined, action->target ? &*action->target : nullptr);
        return;
    }
    if (*action->activated) (*action->activated)(action->rid);
}

// Declared ahead because fillMenuShell and buildItem call each other, one level of the menu tree
// at a time.
GtkWidget* buildItem(const MenuNode& node, const std::shared_ptr<MenuActivated>& activated,
                     GtkAccelGroup* accelerators, const DesktopWindow* target);

void fillMenuShell(GtkMenuShell* shell, const MenuNode& node,
                   const std::shared_ptr<MenuActivated>& activated, GtkAccelGroup* accelerators,
                   const DesktopWindow* target) {
    for (const auto& child : node.children) {
        gtk_menu_shell_append(shell, buildItem(child, activated, accelerators, target));
    }
}

GtkWidget* buildItem(const MenuNode& node, const std::shared_ptr<MenuActivated>& activated,
                     GtkAccelGroup* accelerators, const DesktopWindow* target) {
    // A separator has no label, shortcut or handler, so it leaves before any of that is set up.
    if (node.kind == MenuNode::Kind::Predefined && node.predefined == "Separator") {
        return gtk_separator_menu_item_new();
    }
    GtkWidget* item = nullptr;
    if (node.kind == MenuNode::Kind::Check) {
        item = gtk_check_menu_item_new_with_label(node.text.c_str());
        // Set before the handler is connected: setting it emits "activate".
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
    } else if (node.kind == MenuNode::Kind::Icon && node.icon) {
        item = gtk_menu_item_new();
        // GtkMenuItem has no icon slot of its own, so the item gets a box with the image and a
        // label. The picture is scaled to 16x16 whatever its shape, so a 64x32 icon is squeezed.
        // An Icon node without a picture takes the plain branch below.
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GdkPixbuf* full = pixbufFromRgba(*node.icon);
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, 16, 16, GDK_INTERP_BILINEAR);
        // Scaling made a separate pixbuf, and the image widget takes its own reference to that
        // one, so both references held here are released.
        g_object_unref(full);
        gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(small));
        g_object_unref(small);
        GtkWidget* label = gtk_accel_label_new(node.text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        // Ties the label to the item so that it shows the item's shortcut;
        // gtk_menu_item_new_with_label sets this up by itself.
        gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
        gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
    } else {
        item = gtk_menu_item_new_with_label(node.text.c_str());
    }
    // Comes before the submenu branch returns, so that a disabled submenu is greyed out too.
    gtk_widget_set_sensitive(item, node.enabled);
    // Submenus return before the action is connected: opening one emits "activate" as well, and
    // that must not be reported as a choice.
    if (node.kind == MenuNode::Kind::Submenu || node.kind == MenuNode::Kind::Menu) {
        GtkWidget* submenu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fillMenuShell(GTK_MENU_SHELL(submenu), node, activated, accelerators, target);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        return item;
    }
    guint key = 0;
    GdkModifierType modifiers{};
    // Popup menus pass no accelerator group and so get no shortcuts. Text that does not parse
    // costs the item only its shortcut; it can still be clicked.
    if (node.accelerator && accelerators && parseAccelerator(*node.accelerator, key, modifiers)) {
        gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    }
    // Owned by the signal connection: the destroy notify below deletes it when the handler is
    // disconnected, which happens at the latest when the item is finalized.
    auto* action =
        new ItemAction{activated, node.rid,
                       node.kind == MenuNode::Kind::Predefined ? node.predefined : std::string(),
                       target ? std::optional<DesktopWindow>(*target) : std::nullopt};
    g_signal_connect_data(
        item, "activate", G_CALLBACK(onItemActivate), action,
        [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, GConnectFlags{});
    return item;
}

}  // namespace

// The caller owns the returned pixbuf. g_bytes_new copies the pixels and the pixbuf keeps the
// bytes alive, so `image` may go away afterwards. Rows are taken as tightly packed at four bytes a
// pixel, 64 bytes for a width of 16, and the data must hold width * 4 * height bytes.
GdkPixbuf* pixbufFromRgba(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

// Only the children of `node` become items; its own text is not shown. The callback is copied once
// and then shared by the whole tree.
GtkWidget* buildGtkMenu(const MenuNode& node, const MenuActivated& activated,
                        GtkAccelGroup* accelerators, const DesktopWindow* target) {
    auto shared = std::make_shared<MenuActivated>(activated);
    GtkWidget* menu = gtk_menu_new();
    if (accelerators) gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    fillMenuShell(GTK_MENU_SHELL(menu), node, shared, accelerators, target);
    return menu;
}

GtkDesktop::GtkDesktop(WindowList windows)
    : windows_(std::move(windows)), trays_(std::make_unique<GtkTrays>()) {}

GtkDesktop::~GtkDesktop() = default;

// Returns a copy of the first entry with this label, or nothing.
std::optional<DesktopWindow> GtkDesktop::find(const std::string& label) {
    for (auto& window : windows_()) {
        if (window.label == label) return window;
    }
    return std::nullopt;
}

std::vector<std::string> GtkDesktop::windowLabels() {
    std::vector<std::string> labels;
    for (const auto& window : windows_()) labels.push_back(window.label);
    return labels;
}

Result<WindowState> GtkDesktop::windowState(const std::string& label) {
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
    // Stands in for the outer size while there is no GdkWindow; once there is one, the frame
    // extents replace it with a size that includes the window manager's decorations. Positions and
    // state flags are likewise filled in only then.
    state.outerSize = state.innerSize;
    if (native) {
        int x = 0, y = 0;
        gdk_window_get_origin(native, &x, &y);
        state.innerPosition = {physical(x, scale), physical(y, scale)};
        GdkRectangle frame{};
        gdk_window_get_frame_extents(native, &frame);
        state.outerPosition = {physical(frame.x, scale), physical(frame.y, scale)};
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
    state.theme = currentTheme();
    return state;
}

Result<void> GtkDesktop::toggleMaximize(const std::string& label) {
    QUILL_TRY(state, windowState(label));
    // A window that cannot be resized is left alone, and that counts as success.
    if (!state.resizable) return {};
    // No check is needed on this lookup, because windowState has just failed for an unknown label.
    const auto found = find(label);
    if (state.maximized) {
        gtk_window_unmaximize(found->window);
    } else if (state.maximizable) {
        gtk_window_maximize(found->window);
    }
    return {};
}

// An unknown label is a failure, but a window that is not realized yet, or is on no known monitor,
// gives a success holding no monitor.
Result<std::optional<MonitorInfo>> GtkDesktop::currentMonitor(const std::string& windowLabel) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(found->window));
    if (!native) return std::optional<MonitorInfo>();
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(native), native);
    if (!monitor) return std::optional<MonitorInfo>();
    return std::optional<MonitorInfo>(monitorInfo(monitor));
}

std::optional<MonitorInfo> GtkDesktop::primaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) return std::nullopt;
    return monitorInfo(monitor);
}

std::optional<MonitorInfo> GtkDesktop::monitorFromPoint(double x, double y) {
    for (const auto& monitor : monitors()) {
        const auto& b = monitor.bounds;
        // The point is in physical pixels, like the bounds. The left and top edges belong to a
        // monitor and the right and bottom ones do not: with two 1920-wide monitors side by side,
        // x = 1920 falls on the second. Where monitors overlap, as when mirrored, the first listed
        // wins.
        if (x >= static_cast<double>(b.position.x) && y >= static_cast<double>(b.position.y) &&
            x < static_cast<double>(b.position.x) + b.size.width &&
            y < static_cast<double>(b.position.y) + b.size.height) {
            return monitor;
        }
    }
    return std::nullopt;
}

std::vector<MonitorInfo> GtkDesktop::monitors() {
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

Result<PhysicalPosition> GtkDesktop::cursorPosition() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("there is no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The scale comes from the monitor under the pointer, so (300, 200) on a monitor at scale 2 is
    // reported as (600, 400). A point on no monitor would be given the nearest one.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    return PhysicalPosition{physical(x, scale), physical(y, scale)};
}

std::vector<WebviewRecord> GtkDesktop::webviews() {
    std::vector<WebviewRecord> list;
    // One web view per window, under the window's label.
    for (const auto& window : windows_()) {
        if (window.view) list.push_back({window.label, window.label});
    }
    return list;
}

Result<PhysicalRect> GtkDesktop::webviewBounds(const std::string& label) {
    const auto found = find(label);
    if (!found || !found->view) return fail("webview not found");
    // The allocation is relative to the window that contains the view, not to the screen.
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(found->view), &allocation);
    const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(found->view));
    return physicalRect(allocation, scale);
}

Result<void> GtkDesktop::popupMenu(const std::string& windowLabel, const MenuNode& menu,
                                   std::optional<PhysicalPosition> at, MenuActivated activated) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    GtkWidget* widget = GTK_WIDGET(found->window);
    GdkWindow* native = gtk_widget_get_window(widget);
    if (!native) return fail("the window is not shown");
    const double scale = gtk_widget_get_scale_factor(widget);
    // The menu's anchor in the window's logical coordinates. It stays at the top-left corner if no
    // position is given and no pointer is found.
    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
        // Callers give physical pixels relative to the window: (150, 90) at scale 2 anchors the
        // menu at (75, 45).
        rect.x = static_cast<int>(std::lround(static_cast<double>(at->x) / scale));
        rect.y = static_cast<int>(std::lround(static_cast<double>(at->y) / scale));
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
            gdk_window_get_device_position(native, pointer, &rect.x, &rect.y, nullptr);
        }
    }
    GtkWidget* popup = buildGtkMenu(menu, activated, nullptr, &*found);
    gtk_menu_attach_to_widget(GTK_MENU(popup), widget, nullptr);
    // Gone once closed; an activation runs before the idle destroy.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             [](gpointer data) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(data));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    gtk_widget_show_all(popup);
    gtk_menu_popup_at_rect(GTK_MENU(popup), native, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    return {};
}

Result<void> GtkDesktop::setWindowMenu(const std::string& windowLabel,
                                       const std::optional<MenuNode>& menu,
                                       MenuActivated activated) {
    const auto found = find(windowLabel);
    if (!found) return fail("window not found");
    // The old bar goes first, even when a new one follows, so a window has at most one. Its
    // accelerator group must leave the window too, or the old shortcuts would go on working
    // without their menu.
    if (auto old = menuBars_.find(windowLabel); old != menuBars_.end()) {
        gtk_widget_destroy(old->second.bar);
        gtk_window_remove_accel_group(found->window, old->second.accelerators);
        g_object_unref(old->second.accelerators);
        menuBars_.erase(old);
    }
    // No menu means removal only, which is also a success if there was none.
    if (!menu) return {};
    MenuBar bar;
    // The reference from this call is kept in the `menuBars_` entry and is released when the bar
    // is replaced or in windowGone.
    bar.accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(found->window, bar.accelerators);
    bar.bar = gtk_menu_bar_new();
    auto shared = std::make_shared<MenuActivated>(std::move(activated));
    fillMenuShell(GTK_MENU_SHELL(bar.bar), *menu, shared, bar.accelerators, &*found);
    gtk_box_pack_start(found->box, bar.bar, FALSE, FALSE, 0);
    // The box may already hold other children, so the bar is moved to index 0 to sit above them.
    gtk_box_reorder_child(found->box, bar.bar, 0);
    gtk_widget_show_all(bar.bar);
    // emplace does not overwrite an existing key, so this relies on the old entry having been
    // erased above.
    menuBars_.emplace(windowLabel, bar);
    return {};
}

// Drops the entry and its accelerator reference without touching the bar or the window. A stale
// entry would make a later setWindowMenu for the same label destroy a bar that went with its
// window.
void GtkDesktop::windowGone(const std::string& label) {
    if (auto old = menuBars_.find(label); old != menuBars_.end()) {
        g_object_unref(old->second.accelerators);
        menuBars_.erase(old);
    }
}

Result<void> GtkDesktop::showTray(std::uint32_t key, const TrayState& state,
                                  MenuActivated activated) {
    return trays_->show(key, state, std::move(activated));
}

void GtkDesktop::removeTray(std::uint32_t key) {
    trays_->remove(key);
}

}  // namespace quill::host
