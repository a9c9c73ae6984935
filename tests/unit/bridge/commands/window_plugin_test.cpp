/*
 * Calls the window and web view commands by name through the CommandTest fixture and compares
 * their answers. The tests set up the fake desktop or the window registry first, then call. Sizes,
 * positions and monitors come from the desktop, while the listings and the check of window labels
 * follow the registry.
 */
#include "command_fixture.h"

namespace quill::bridge::testing {
namespace {

using nlohmann::json;

TEST_F(CommandTest, WindowGettersReadTheCallingOrNamedWindow) {
    desktop.state.innerSize = {800, 600};
    // The negative x checks that positions are carried as signed numbers.
    desktop.state.outerPosition = {-5, 10};
    desktop.state.maximized = true;
    desktop.state.title = "Quillvane";
    desktop.state.theme = host::WindowTheme::Dark;
    desktop.state.scaleFactor = 1.25;
    EXPECT_EQ(ok("window|inner_size"), (json{{"width", 800}, {"height", 600}}));
    // Naming the calling window must give the same answer as naming none.
    EXPECT_EQ(ok("window|inner_size", {{"label", "main"}}), ok("window|inner_size"));
    EXPECT_EQ(ok("window|outer_position"), (json{{"x", -5}, {"y", 10}}));
    EXPECT_EQ(ok("window|is_maximized"), true);
    // Not set above, so a getter that read the maximized flag instead would fail here.
    EXPECT_EQ(ok("window|is_fullscreen"), false);
    EXPECT_EQ(ok("window|title"), "Quillvane");
    EXPECT_EQ(ok("window|theme"), "dark");
    EXPECT_EQ(ok("window|scale_factor"), 1.25);
    EXPECT_EQ(ok("window|get_all_windows"), json::array({"main"}));
    EXPECT_EQ(ok("window|get_all_windows", {{"label", "main"}}), json::array({"main"}));
    EXPECT_EQ(ok("window|cursor_position"), (json{{"x", 5}, {"y", 6}}));
}

TEST_F(CommandTest, WindowCommandsRefuseUnknownLabelsAndBadArguments) {
    // The label is checked before the command's own work: activity_name answers "window not found"
    // here, and its platform message further down when no label is given. Commands that do not
    // answer about one window, such as available_monitors, check it too.
    for (const char* command : {"window|inner_size", "window|is_focused", "window|current_monitor",
                                "window|internal_toggle_maximize", "window|activity_name",
                                "window|available_monitors", "window|get_all_windows"}) {
        EXPECT_EQ(error(command, json{{"label", "other"}}), "window not found") << command;
    }
    // A label of the wrong type is an argument error, not an unknown window.
    EXPECT_EQ(error("window|title", json{{"label", 3}}),
              "invalid args `label` for command `title`: invalid type: integer `3`, expected a "
              "string");
    EXPECT_EQ(error("window|monitor_from_point", json{{"x", 1}}),
              "invalid args `y` for command `monitor_from_point`: command monitor_from_point "
              "missing required key y");
    EXPECT_EQ(error("window|activity_name"), "activity_name is only available on Android");
    EXPECT_EQ(error("window|scene_identifier"), "scene_identifier is only available on iOS");
}

TEST_F(CommandTest, MonitorsHaveTheirShape) {
    // The work area is 40 lower than the monitor, so mixing up the two sizes would show.
    const json monitor = {
        {"name", "Fake"},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"position", {{"x", 0}, {"y", 0}}},
        {"workArea",
         {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
        {"scaleFactor", 1.5}};
    EXPECT_EQ(ok("window|current_monitor"), monitor);
    EXPECT_EQ(ok("window|primary_monitor"), monitor);
    EXPECT_EQ(ok("window|available_monitors"), json::array({monitor}));
    EXPECT_EQ(ok("window|monitor_from_point", {{"x", 10}, {"y", 10}}), monitor);
    // A point on no monitor is a success with null, not an error: x is -10 and the monitor begins
    // at 0.
    EXPECT_EQ(ok("window|monitor_from_point", {{"x", -10}, {"y", 10}}), nullptr);
    desktop.monitor.name.reset();
    EXPECT_EQ(ok("window|primary_monitor")["name"], nullptr);
}

// The page may read the answer text as it stands, so fields keep the order of the
// command reference rather than an alphabetical one.
TEST_F(CommandTest, ObjectAnswersKeepTheirFieldOrder) {
    desktop.state.innerSize = {1180, 800};
    desktop.state.outerPosition = {-5, 10};
    const std::string monitor =
        R"({"name":"Fake","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},)"
        R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},)"
        R"("scaleFactor":1.5})";
    const std::pair<const char*, std::string> cases[] = {
        {"window|inner_size", R"({"width":1180,"height":800})"},
        {"window|outer_position", R"({"x":-5,"y":10})"},
        {"window|cursor_position", R"({"x":5,"y":6})"},
        {"window|current_monitor", monitor},
        {"window|available_monitors", "[" + monitor + "]"},
        {"webview|webview_size", R"({"width":800,"height":576})"},
        {"webview|webview_position", R"({"x":0,"y":24})"},
        {"webview|get_all_webviews", R"([{"label":"main","window_label":"main"}])"},
    };
    // The answer is compared as text, since parsing it into nlohmann::json would sort the keys and
    // hide a wrong order.
    for (const auto& [command, text] : cases)
        EXPECT_EQ(call(command).value().text(), text) << command;
}

TEST_F(CommandTest, ToggleMaximizeGoesToTheWindow) {
    EXPECT_EQ(ok("window|internal_toggle_maximize"), nullptr);
    // The answer is null either way, so this counter is what shows that the toggle arrived, and
    // arrived once.
    EXPECT_EQ(desktop.toggles, 1);
}

TEST_F(CommandTest, WithoutAWindowSystemTheCommandsSaySo) {
    // Commands that need the desktop must answer with an error once there is none.
    bridge->setDesktop(nullptr);
    EXPECT_EQ(error("window|inner_size"), "this host does not give access to its window system");
    EXPECT_EQ(error("webview|webview_size"), "this host does not give access to its window system");
    // The listings are the shell's record, not the window system's.
    EXPECT_EQ(ok("window|get_all_windows"), json::array({"main"}));
    EXPECT_EQ(ok("webview|get_all_webviews"),
              json::parse(R"([{"label":"main","window_label":"main"}])"));
}

// The windows and web views that exist, in label order; a window still being
// created is not listed, nor can it be named.
TEST_F(CommandTest, ListingsFollowTheShellsRecord) {
    // Opened out of alphabetical order, so the sorted answers below cannot come from the order of
    // opening.
    test_support::openWindow(host.registry, "settings");
    test_support::openWindow(host.registry, "about");
    auto creating = host.registry.reserve("zeta");
    ASSERT_TRUE(creating);
    creating->addWebview("zeta");
    EXPECT_EQ(call("window|get_all_windows").value().text(), R"(["about","main","settings"])");
    EXPECT_EQ(ok("window|get_all_windows", {{"label", "settings"}}),
              json::array({"about", "main", "settings"}));
    // The reserved window already has a web view at this point, yet its label is unknown until
    // confirm.
    EXPECT_EQ(error("window|get_all_windows", json{{"label", "zeta"}}), "window not found");
    EXPECT_EQ(call("webview|get_all_webviews").value().text(),
              R"([{"label":"about","window_label":"about"},)"
              R"({"label":"main","window_label":"main"},)"
              R"({"label":"settings","window_label":"settings"}])");

    // confirm is called on an rvalue, so it uses up the reservation. From here on zeta is listed
    // and can be named.
    std::move(*creating).confirm();
    host.registry.remove("about");
    EXPECT_EQ(ok("window|get_all_windows"), json::array({"main", "settings", "zeta"}));
    // Main, settings and zeta: removing the window about took its web view along.
    EXPECT_EQ(ok("webview|get_all_webviews").size(), 3u);
    EXPECT_EQ(ok("webview|get_all_webviews")[2],
              (json{{"label", "zeta"}, {"window_label", "zeta"}}));
}

TEST_F(CommandTest, WebviewCommands) {
    EXPECT_EQ(ok("webview|get_all_webviews"),
              json::parse(R"([{"label":"main","window_label":"main"}])"));
    // These figures are the web view's own. The field order test gives the window another inner
    // size and position and still gets the same ones here.
    EXPECT_EQ(ok("webview|webview_position", {{"label", "main"}}), (json{{"x", 0}, {"y", 24}}));
    EXPECT_EQ(ok("webview|webview_size"), (json{{"width", 800}, {"height", 576}}));
    EXPECT_EQ(error("webview|webview_size", json{{"label", "x"}}), "webview not found");
    // Developer tools stay off in this build: toggling them changes nothing.
    EXPECT_EQ(ok("webview|internal_toggle_devtools"), nullptr);
    // The label is checked even though the command itself changes nothing.
    EXPECT_EQ(error("webview|internal_toggle_devtools", json{{"label", "x"}}), "webview not found");
}

TEST_F(CommandTest, DragRegionScriptIsTheWindowPluginsPageStartScript) {
    const Plugin* window = bridge->plugins().find("window");
    // ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->script().find("data-quill-drag-region"), std::string::npos);
    // The page asks for these commands by name, so the script and the commands must be renamed
    // together.
    EXPECT_NE(window->script().find("'start_dragging'"), std::string::npos);
    EXPECT_NE(window->script().find("'internal_toggle_maximize'"), std::string::npos);
}

}  // namespace
}  // namespace quill::bridge::testing
