/*
 * Expands a compact table of command names into the full permission catalogue. For each table row,
 * buildPermissionCatalogue() has addCommand() create an allow and a deny definition per command,
 * then lists the allow identifiers of the default commands in that row's default set. A separate
 * "core" entry has no definitions of its own, only references to the default sets of the built-in
 * plug-ins. Map keys and set members both get their text from permissionIdentifier(), so a member
 * finds its definition by plain string comparison.
 */
#include "config/permission_catalogue.h"

#include <initializer_list>

namespace quill::config {
namespace {

// One row of the table below. The initializer lists only point at their arrays, which live as long
// as the namespace-scope table does, so a row must not outlive the table it was written in.
struct PluginCommands {
    const char* key;
    // Commands the plug-in's default set allows, then the rest it offers.
    std::initializer_list<const char*> defaults;
    // These get the same pair of definitions as the defaults, but the default set leaves them out.
    // Moving a name between the two lists therefore changes what the default set allows.
    std::initializer_list<const char*> others;
};

// clang-format off
const PluginCommands kPlugins[] = {
    {"core:app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "supports_multiple_windows", "version"},
     {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
      "remove_data_store", "set_app_theme", "set_dock_visibility"}},
    {"core:event", {"emit", "emit_to", "listen", "unlisten"}, {}},
    {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"},
     {}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {}},
    {"core:resources", {"close"}, {}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"},
     {}},
    {"core:webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
      "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
      "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
      "webview_hide", "webview_show"}},
    {"core:window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
     {"center", "close", "create", "destroy", "hide", "maximize", "minimize",
      "request_user_attention", "set_always_on_bottom", "set_always_on_top",
      "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
      "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
      "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
      "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
      "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
      "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
      "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
      "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
      "start_resize_dragging", "toggle_maximize", "unmaximize", "unminimize"}},
    // Carried although no plug-in of that name is part of the program.
    {"log", {"log"}, {}},
};
// clang-format on

void addCommand(PluginPermissions& plugin, const char* command) {
    // The two definitions differ in which list they fill: "set_icon" gives "allow-set-icon" and
    // "deny-set-icon". The lists keep the command's underscores; the identifiers do not.
    PermissionDefinition allow;
    allow.identifier = permissionIdentifier("allow", command);
    allow.allowCommands = {command};
    PermissionDefinition deny;
    deny.identifier = permissionIdentifier("deny", command);
    deny.denyCommands = {command};
    // The key is copied before the definition is moved from, because a pair initialises its first
    // member first. emplace() keeps an existing entry, so a command repeated within a row adds
    // nothing.
    plugin.permissions.emplace(allow.identifier, std::move(allow));
    plugin.permissions.emplace(deny.identifier, std::move(deny));
}

}  // namespace

std::string permissionIdentifier(std::string_view action, std::string_view command) {
    std::string identifier = std::string(action) + "-";
    // Command names that differ only in '_' against '-' would end up with the same identifier.
    for (const char c : command) identifier += c == '_' ? '-' : c;
    return identifier;
}

std::string pluginNameOfKey(std::string_view key) {
    constexpr std::string_view prefix = "core:";
    // "core:window" becomes "window", while "core" and "log" lack the full prefix and come back
    // unchanged.
    if (key.starts_with(prefix)) key.remove_prefix(prefix.size());
    return std::string(key);
}

PermissionCatalogue buildPermissionCatalogue() {
    PermissionCatalogue catalogue;
    PluginPermissions& core = catalogue["core"];
    core.defaultSet.identifier = "default";
    // A new built-in plug-in needs a name here as well as a table row, or "core:default" will not
    // include it. "log" is left out, so its default set has to be referenced by itself.
    for (const char* key : {"core:path", "core:event", "core:window", "core:webview", "core:app",
                            "core:image", "core:resources", "core:menu", "core:tray"}) {
        // The key has a colon of its own: in "core:path:default" the set name follows the last
        // colon.
        core.defaultSet.members.push_back(std::string(key) + ":default");
    }
    for (const auto& entry : kPlugins) {
        PluginPermissions& plugin = catalogue[entry.key];
        plugin.defaultSet.identifier = "default";
        for (const char* command : entry.defaults) {
            addCommand(plugin, command);
            plugin.defaultSet.members.push_back(permissionIdentifier("allow", command));
        }
        for (const char* command : entry.others) addCommand(plugin, command);
    }
    return catalogue;
}

}  // namespace quill::config
