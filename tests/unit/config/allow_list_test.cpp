/*
 * Checks the catalogue of permissions, the grant worked out from it, and the decision made for a
 * single call. Two hand-written tables, one of granted and one of withheld commands, are the
 * reference: together they list what the catalogue offers, and the first alone must equal the
 * built allow-list. The resolver is also run on small made-up catalogues, where nested sets, dead
 * references and cycles can be followed by hand. The last tests put commands, labels and page
 * addresses to a freshly built access control and look at which grant entries hold.
 */
#include "config/allow_list.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quill::config {
namespace {

using Names = std::vector<std::string>;

// The commands the page is granted, by plug-in, as the product defines them.
const std::map<std::string, Names> kGranted = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "supports_multiple_windows", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

// Catalogued commands the grant does not reach.
const std::map<std::string, Names> kNotGranted = {
    {"core:app",
     {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
      "remove_data_store", "set_app_theme", "set_dock_visibility"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
      "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
      "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
      "webview_hide", "webview_show"}},
    {"core:window",
     {"center",
      "close",
      "create",
      "destroy",
      "hide",
      "maximize",
      "minimize",
      "request_user_attention",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_background_color",
      "set_badge_count",
      "set_badge_label",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_enabled",
      "set_focus",
      "set_focusable",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_overlay_icon",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_simple_fullscreen",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_theme",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "toggle_maximize",
      "unmaximize",
      "unminimize"}},
    {"log", {"log"}},
};

// Commands are spelt with underscores but permission identifiers with hyphens, so "inner_size" is
// looked up as "allow-inner-size". The argument is taken by value, which leaves the caller's table
// entry as it was.
std::string hyphenated(std::string name) {
    for (char& c : name) c = c == '_' ? '-' : c;
    return name;
}

// Each command counts twice in its plug-in's permissions, once to allow and once to deny. The
// sizes add up to 164 commands, hence 328 definitions. "core" has size 0 because it only carries a
// default set that points at other plug-ins.
TEST(PermissionCatalogue, KeysSizesAndDefaultSets) {
    const PermissionCatalogue catalogue = buildPermissionCatalogue();
    const std::vector<std::pair<std::string, std::size_t>> expectedKeys = {
        {"core", 0},           {"core:app", 15},  {"core:event", 4},
        {"core:image", 5},     {"core:menu", 22}, {"core:path", 8},
        {"core:resources", 1}, {"core:tray", 12}, {"core:webview", 18},
        {"core:window", 78},   {"log", 1},
    };
    // This has to stop the test on a mismatch, since the loop below advances the catalogue
    // iterator once per expected key without checking for the end.
    ASSERT_EQ(catalogue.size(), expectedKeys.size());
    std::size_t commands = 0;
    std::size_t definitions = 0;
    auto entry = catalogue.begin();
    for (const auto& [key, size] : expectedKeys) {
        ASSERT_EQ(entry->first, key);  // map order
        const PluginPermissions& plugin = entry->second;
        EXPECT_EQ(plugin.permissions.size(), 2 * size) << key;
        EXPECT_EQ(plugin.defaultSet.identifier, "default");
        EXPECT_EQ(plugin.defaultSet.description, "");
        EXPECT_TRUE(plugin.permissionSets.empty()) << key;
        EXPECT_FALSE(plugin.globalScopeSchema.has_value()) << key;
        commands += size;
        definitions += plugin.permissions.size();
        ++entry;
    }
    EXPECT_EQ(commands, 164u);
    EXPECT_EQ(definitions, 328u);

    // Members are compared as a vector, so their order counts as well as their names. "log" is not
    // among them, so a reference to "core:default" does not bring in its command.
    EXPECT_EQ(catalogue.at("core").defaultSet.members,
              (Names{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(catalogue.at("log").defaultSet.members, Names{"allow-log"});
    // For the plug-ins under "core:" the default set is exactly the granted table, in the same
    // order. Adding a command to one without the other, or listing it in another position, fails
    // here.
    for (const auto& [plugin, commandsOfPlugin] : kGranted) {
        Names members;
        for (const auto& command : commandsOfPlugin)
            members.push_back("allow-" + hyphenated(command));
        EXPECT_EQ(catalogue.at("core:" + plugin).defaultSet.members, members) << plugin;
    }
}

TEST(PermissionCatalogue, EveryCommandHasOneAllowAndOneDenyDefinition) {
    const PermissionCatalogue catalogue = buildPermissionCatalogue();
    // Starts from a copy of the withheld table and adds the granted commands, giving the full
    // offer per plug-in. The withheld table uses full catalogue keys because "log" has no "core:"
    // prefix; the granted one uses bare names, so the prefix is added here.
    std::map<std::string, Names> offered = kNotGranted;
    for (const auto& [plugin, commands] : kGranted) {
        auto& all = offered["core:" + plugin];
        all.insert(all.end(), commands.begin(), commands.end());
    }
    for (const auto& [key, commands] : offered) {
        const auto& permissions = catalogue.at(key).permissions;
        for (const auto& command : commands) {
            const auto allow = permissions.find("allow-" + hyphenated(command));
            const auto deny = permissions.find("deny-" + hyphenated(command));
            // The iterators are checked with ASSERT because the lines after them dereference both,
            // which must not happen with the end iterator.
            ASSERT_NE(allow, permissions.end()) << key << " " << command;
            ASSERT_NE(deny, permissions.end()) << key << " " << command;
            // A definition repeats its own map key as its identifier, and it names one command on
            // one side only: the allow form leaves the deny list empty and the other way round.
            EXPECT_EQ(allow->second.identifier, allow->first);
            EXPECT_EQ(allow->second.allowCommands, Names{command});
            EXPECT_TRUE(allow->second.denyCommands.empty());
            EXPECT_EQ(deny->second.denyCommands, Names{command});
            EXPECT_TRUE(deny->second.allowCommands.empty());
            for (const auto* definition : {&allow->second, &deny->second}) {
                EXPECT_FALSE(definition->description || definition->scopeAllow ||
                             definition->scopeDeny || definition->platforms || definition->version);
            }
        }
    }
    // These two identifiers are written out in full, so they are checked without going through the
    // hyphenating helper that the loop above relies on.
    EXPECT_EQ(catalogue.at("core:app").permissions.count("allow-shell-version"), 1u);
    EXPECT_EQ(catalogue.at("core:app").permissions.count("deny-shell-version"), 1u);
}

// Commands in the allow-list are named by the bare plug-in, so the catalogue's "core:app" with
// "version" becomes "plugin:app|version".
TEST(AllowList, HoldsExactlyTheGrantedCommands) {
    const auto access = buildAccessControl();
    ASSERT_TRUE(access.has_value()) << access.error().message;
    std::set<std::string> expected;
    for (const auto& [plugin, commands] : kGranted) {
        for (const auto& command : commands) expected.insert("plugin:" + plugin + "|" + command);
    }
    // A set drops duplicates, so this count also shows that no command is listed twice in the
    // table for the same plug-in.
    ASSERT_EQ(expected.size(), 92u);

    std::set<std::string> actual;
    std::map<std::string, std::size_t> perPlugin;
    // Apart from the window pattern the entry keeps its defaults, so the comparison below also
    // fails if a grant gains a web-view pattern, a remote context or a URL pattern.
    GrantEntry expectedEntry;
    expectedEntry.windowPatterns = {"main"};
    for (const auto& [command, entries] : access->allowList) {
        actual.insert(command);
        // The prefix "plugin:" is 7 characters long. In "plugin:window|inner_size" the bar is at
        // index 13, so 6 characters from index 7 give "window".
        ++perPlugin[command.substr(7, command.find('|') - 7)];
        ASSERT_EQ(entries.size(), 1u) << command;
        EXPECT_EQ(entries.front(), expectedEntry) << command;
    }
    EXPECT_EQ(actual, expected);
    // Indexing gives 0 for a plug-in that has no entry, so a missing one shows up as a failed
    // comparison.
    for (const auto& [plugin, commands] : kGranted) {
        EXPECT_EQ(perPlugin[plugin], commands.size()) << plugin;
    }
    EXPECT_TRUE(access->deniedCommands.empty());
    EXPECT_TRUE(access->commandScopes.empty());
    EXPECT_TRUE(access->globalScopes.empty());
    EXPECT_FALSE(access->guardAppCommands);
    EXPECT_EQ(access->catalogue.size(), 11u);
}

// The resolution rule on a small catalogue of its own: nested sets, bare and
// qualified references, deny definitions, named sets, remote contexts, and
// references that lead nowhere.
TEST(AllowList, ResolutionRule) {
    PermissionCatalogue catalogue;
    // The id serves as both map key and identifier, as in the real catalogue.
    auto define = [](PluginPermissions& plugin, std::string id, Names allow, Names deny) {
        plugin.permissions[id] = PermissionDefinition{id, allow, deny, {}, {}, {}, {}, {}};
    };
    // This reference and the ones below are still used after more plug-ins are added, which relies
    // on the catalogue keeping its elements in place on insertion, as std::map does.
    PluginPermissions& top = catalogue["core"];
    top.defaultSet = {"default", "", {"core:alpha:default", "core:beta:extra"}};
    PluginPermissions& alpha = catalogue["core:alpha"];
    define(alpha, "allow-one-two", {"one_two"}, {});
    define(alpha, "deny-three", {}, {"three"});
    // No set and no capability in this test refers to this permission, so "four" must be absent
    // from the result: being defined is not enough to be granted.
    define(alpha, "allow-four", {"four"}, {});
    // Names without a plug-in are looked up in the plug-in that owns the set, here "core:alpha".
    alpha.defaultSet = {"default", "", {"allow-one-two", "deny-three"}};
    PluginPermissions& beta = catalogue["core:beta"];
    define(beta, "allow-x", {"x"}, {});
    // Mixes a bare name with a qualified one that leads back into alpha. "one_two" is thereby
    // reached by two routes, yet the expected grant holds a single entry for it.
    beta.permissionSets["extra"] = {"extra", "", {"allow-x", "core:alpha:allow-one-two"}};
    define(catalogue["ext"], "allow-run", {"run"}, {});

    PageCapability capability;
    capability.windowPatterns = {"main", "aux-*"};
    capability.webviewPatterns = {"inner"};
    capability.permissions = {"core:default", "ext:allow-run"};
    ResolvedGrant grant = resolveCapability(catalogue, capability);
    EXPECT_TRUE(grant.unresolved.empty());

    // The capability's patterns are carried into each entry as written; "aux-*" is not expanded
    // while resolving.
    GrantEntry local;
    local.windowPatterns = {"main", "aux-*"};
    local.webviewPatterns = {"inner"};
    const std::vector<GrantEntry> one = {local};
    EXPECT_EQ(grant.allowed,
              (CommandAllowList{
                  {"plugin:alpha|one_two", one}, {"plugin:beta|x", one}, {"plugin:ext|run", one}}));
    // A deny definition reached through a set goes to a list of its own, with the same entry an
    // allowed command would get.
    EXPECT_EQ(grant.denied, (CommandAllowList{{"plugin:alpha|three", one}}));
    EXPECT_EQ(resolveGrant(catalogue, capability), grant.allowed);

    // With remote patterns present the command gets one entry per URL pattern, in the order given,
    // and no local entry. Window and web-view patterns are repeated in each.
    capability.remoteUrlPatterns = {"https://a.example/*", "https://b.example/*"};
    capability.permissions = {"core:beta:allow-x"};
    GrantEntry remote = local;
    remote.context = GrantEntry::Context::Remote;
    GrantEntry remoteB = remote;
    remote.remoteUrlPattern = "https://a.example/*";
    remoteB.remoteUrlPattern = "https://b.example/*";
    EXPECT_EQ(resolveGrant(catalogue, capability),
              (CommandAllowList{{"plugin:beta|x", {remote, remoteB}}}));

    // Three ways to lead nowhere: an unknown plug-in, a known plug-in without that permission, and
    // a bare name at the top level, where no owning plug-in exists to look in. Each is reported as
    // it was written, in order.
    capability.permissions = {"core:missing:default", "core:alpha:allow-nothing", "default"};
    grant = resolveCapability(catalogue, capability);
    EXPECT_TRUE(grant.allowed.empty());
    EXPECT_EQ(grant.unresolved,
              (Names{"core:missing:default", "core:alpha:allow-nothing", "default"}));
}

// The two default sets refer to each other, so following them without a limit would never end. The
// test asks only that resolving returns, grants nothing and reports something; which reference is
// reported is left open.
TEST(AllowList, SetCyclesEndAsUnresolved) {
    PermissionCatalogue catalogue;
    catalogue["a"].defaultSet = {"default", "", {"b:default"}};
    catalogue["b"].defaultSet = {"default", "", {"a:default"}};
    PageCapability capability;
    capability.windowPatterns = {"main"};
    capability.permissions = {"a:default"};
    const ResolvedGrant grant = resolveCapability(catalogue, capability);
    EXPECT_TRUE(grant.allowed.empty());
    EXPECT_FALSE(grant.unresolved.empty());
}

// Every test gets its own access control, so a test may add entries or denials without affecting
// the others.
class ResolveAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = buildAccessControl();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // empty access control.
        ASSERT_TRUE(built.has_value());
        access = std::move(*built);
    }
    // True when at least one grant entry holds for the call. The page address follows from the
    // local flag, so the two cannot contradict each other here.
    bool allowed(const std::string& command, const std::string& window = "main",
                 bool isLocal = true, const std::string& webview = "main") const {
        return !resolveAccess(access, command, window, webview, isLocal,
                              isLocal ? "https://sala.quillvane.com.br/" : "https://other.example/")
                    .empty();
    }
    AccessControl access;
};

TEST_F(ResolveAccessTest, GrantedToLocalMainOnly) {
    const auto held = resolveAccess(access, "plugin:window|inner_size", "main", "main", true,
                                    "https://sala.quillvane.com.br/");
    ASSERT_EQ(held.size(), 1u);
    // Compares addresses: the result points into the allow-list itself and is not a copy, so it
    // must not be used after the entry it points to is removed or replaced.
    EXPECT_EQ(held.front(), &access.allowList.at("plugin:window|inner_size").front());
    EXPECT_FALSE(allowed("plugin:window|inner_size", "main", false));
    for (const auto& [plugin, commands] : kGranted) {
        for (const auto& command : commands) {
            EXPECT_TRUE(allowed("plugin:" + plugin + "|" + command)) << command;
            EXPECT_FALSE(allowed("plugin:" + plugin + "|" + command, "main", false)) << command;
        }
    }
}

// The first rows are catalogued but not granted; the next vary a granted name by plug-in, hyphen,
// case, missing prefix or trailing space. The rest keep a granted command and vary the window
// label, showing that "main" matches neither another case nor a longer label.
TEST_F(ResolveAccessTest, Refusals) {
    struct Case {
        const char* command;
        const char* window;
    };
    const Case cases[] = {
        {"plugin:window|set_size", "main"},
        {"plugin:window|close", "main"},
        {"plugin:webview|print", "main"},
        {"plugin:app|app_hide", "main"},
        {"plugin:log|log", "main"},
        {"plugin:unknown|inner_size", "main"},
        {"plugin:window|inner-size", "main"},
        {"plugin:window|Inner_size", "main"},
        {"window|inner_size", "main"},
        {"inner_size", "main"},
        {"plugin:window|inner_size ", "main"},
        {"", "main"},
        {"plugin:window|inner_size", "Main"},
        {"plugin:window|inner_size", "MAIN"},
        {"plugin:window|inner_size", "main2"},
        {"plugin:window|inner_size", "main-window"},
        {"plugin:window|inner_size", "xmain"},
        {"plugin:window|inner_size", ""},
        {"plugin:app|version", "Main"},
    };
    for (const auto& [command, window] : cases) {
        // The web-view label is the window's own, as for the window's single web view.
        EXPECT_FALSE(allowed(command, window, true, window)) << command << " in " << window;
    }
}

TEST_F(ResolveAccessTest, DenyListAndWebviewPatterns) {
    // A denied command is refused whatever the allow-list says.
    access.deniedCommands["plugin:window|inner_size"] =
        access.allowList.at("plugin:window|inner_size");
    EXPECT_FALSE(allowed("plugin:window|inner_size"));
    // Denial is per command, so a neighbour in the same plug-in keeps its grant.
    EXPECT_TRUE(allowed("plugin:window|outer_size"));

    // A web-view pattern lets another window's web view through; entries without
    // patterns never hold.
    GrantEntry byWebview;
    // Only the web-view pattern is set, so the entry can hold by the label "panel-1" although the
    // window "other" matches nothing.
    byWebview.webviewPatterns = {"panel-*"};
    GrantEntry none;
    access.allowList["plugin:custom|run"] = {none, byWebview};
    const auto held = resolveAccess(access, "plugin:custom|run", "other", "panel-1", true, "");
    ASSERT_EQ(held.size(), 1u);
    // Index 1 is the web-view entry; the entry without patterns at index 0 must have been passed
    // over.
    EXPECT_EQ(held.front(), &access.allowList.at("plugin:custom|run")[1]);
    EXPECT_TRUE(resolveAccess(access, "plugin:custom|run", "other", "main", true, "").empty());
}

// The URL must match and the page must be remote; the last row has a matching address but is
// local, so the entry does not hold. The final "*" may match nothing, which lets ".../app?"
// through, while ".../app" is one character short of the pattern.
TEST_F(ResolveAccessTest, RemoteEntriesNeedARemotePageWithAMatchingUrl) {
    GrantEntry remote;
    remote.context = GrantEntry::Context::Remote;
    remote.remoteUrlPattern = "https://*.example.com/app?*";
    remote.windowPatterns = {"main"};
    access.allowList["plugin:custom|run"] = {remote};
    struct Case {
        bool isLocal;
        const char* url;
        bool held;
    };
    const Case cases[] = {
        {false, "https://a.example.com/app?x=1", true},
        {false, "https://a.example.com/app?", true},
        {false, "https://a.example.com/app", false},
        {false, "https://a.example.org/app?x", false},
        {true, "https://a.example.com/app?x=1", false},
    };
    for (const auto& [isLocal, url, held] : cases) {
        EXPECT_EQ(resolveAccess(access, "plugin:custom|run", "main", "main", isLocal, url).size(),
                  held ? 1u : 0u)
            << url << (isLocal ? " local" : " remote");
    }
}

}  // namespace
}  // namespace quill::config
