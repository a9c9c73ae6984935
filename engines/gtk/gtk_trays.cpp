#include "engines/gtk/gtk_trays.h"

#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>
#include <string>

#include "engines/gtk/gtk_menus.h"

namespace quill::host {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

Result<void> trayHostPresent() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        const std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("no system tray is available: no session message bus (" + message + ")");
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    if (!owned) return fail("no system tray is available: no StatusNotifier host is running");
    return {};
}

}  // namespace

struct GtkTrays::Entry {
    AppIndicator* indicator = nullptr;
    std::string iconPath;  // the file written for the current icon
    ~Entry() {
        if (indicator) {
            app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
            g_object_unref(indicator);
        }
        if (!iconPath.empty()) std::remove(iconPath.c_str());
    }
};

GtkTrays::GtkTrays(PredefinedAction predefined) : predefined_(std::move(predefined)) {}
GtkTrays::~GtkTrays() = default;

Result<void> GtkTrays::show(std::uint32_t key, const TrayState& state, MenuActivated activated) {
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        if (auto present = trayHostPresent(); !present) return present;
        auto entry = std::make_unique<Entry>();
        entry->indicator =
            app_indicator_new(state.id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        found = entries_.emplace(key, std::move(entry)).first;
    }
    Entry& entry = *found->second;
    if (state.icon) {
        // The tray host reads icons from files: one per icon, replaced on change.
        // The page's tempDirPath is not used: the host writes no file where the
        // page says.
        auto folder = iconFolder_.path();
        if (!folder) return fail("failed to write the tray icon: " + folder.error().message);
        const std::string path =
            *folder + "/" + std::to_string(key) + "-" + std::to_string(++iconCounter_) + ".png";
        GdkPixbuf* pixbuf = pixbufFromRgba(*state.icon);
        GError* error = nullptr;
        const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
        g_object_unref(pixbuf);
        if (!saved) {
            const std::string message = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            return fail("failed to write the tray icon: " + message);
        }
        if (!entry.iconPath.empty()) std::remove(entry.iconPath.c_str());
        entry.iconPath = path;
        app_indicator_set_icon_full(entry.indicator, path.c_str(),
                                    state.tooltip ? state.tooltip->c_str() : "");
    }
    if (state.title) {
        app_indicator_set_title(entry.indicator, state.title->c_str());
        app_indicator_set_label(entry.indicator, state.title->c_str(), "");
    }
    // A StatusNotifier item always has a menu; without one it is empty.
    MenuNode empty;
    empty.kind = MenuNode::Kind::Menu;
    GtkWidget* menu =
        buildGtkMenu(state.menu ? *state.menu : empty, activated, nullptr, predefined_);
    gtk_widget_show_all(menu);
    app_indicator_set_menu(entry.indicator, GTK_MENU(menu));
    app_indicator_set_status(entry.indicator, state.visible ? APP_INDICATOR_STATUS_ACTIVE
                                                            : APP_INDICATOR_STATUS_PASSIVE);
    return {};
}

void GtkTrays::remove(std::uint32_t key) {
    entries_.erase(key);
}

}  // namespace quill::host
