// Choosing the Linux engine, and the command line the client starts Chromium with.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engines/chromium/chromium_arguments.h"
#include "engines/gtk/engine_choice.h"

namespace quill::host {
namespace {

// The engine variable is judged first: an unknown value is an error even with nothing installed,
// and `webkitgtk` ends the choice before the browser's path is looked at. After that a named
// browser beats the ones on PATH, and a named one that is missing is an error, not a reason to
// search further.
TEST(ChooseEngine, FollowsTheVariablesThenWhatIsInstalled) {
    struct Case {
        const char* name;
        // The values of QUILLVANE_ENGINE and QUILLVANE_CHROMIUM. An empty string must give the
        // same result as no value.
        std::optional<std::string> engine, chromium;
        std::set<std::string> installed;  // executables that exist
        // When false, an unset engine variable gives WebKitGTK even with Chromium installed.
        bool chromiumWhenFound;
        // "webkitgtk", "chromium PATH", "chromium PATH, else webkitgtk" (when the
        // browser does not come up) or "error: TEXT"
        std::string expected;
    };
    const std::set<std::string> none;
    const std::set<std::string> debian = {"/usr/bin/chromium"};
    const std::set<std::string> ubuntu = {"/usr/bin/chromium-browser"};
    const std::string notFound =
        "error: QUILLVANE_ENGINE is `chromium` but no Chromium was found on PATH (chromium, "
        "chromium-browser): install the `chromium` package or name the browser in "
        "QUILLVANE_CHROMIUM";
    // The fallback belongs to the default choice alone: with /usr/bin/chromium installed, an unset
    // engine gives "chromium /usr/bin/chromium, else webkitgtk", while `chromium` asked for by
    // name gives the same path without the "else" part.
    const Case cases[] = {
        {"unset, found", {}, {}, debian, true, "chromium /usr/bin/chromium, else webkitgtk"},
        {"unset, second name",
         {},
         {},
         ubuntu,
         true,
         "chromium /usr/bin/chromium-browser, else webkitgtk"},
        {"unset, none installed", {}, {}, none, true, "webkitgtk"},
        {"empty counts as unset", "", "", debian, true,
         "chromium /usr/bin/chromium, else webkitgtk"},
        {"unset, named one wins",
         {},
         "/opt/c/chrome",
         {"/opt/c/chrome", "/usr/bin/chromium"},
         true,
         "chromium /opt/c/chrome, else webkitgtk"},
        {"unset, named one missing",
         {},
         "/opt/c/chrome",
         debian,
         true,
         "error: QUILLVANE_CHROMIUM names `/opt/c/chrome`, which is not an executable file"},
        {"webkitgtk although installed", "webkitgtk", {}, debian, true, "webkitgtk"},
        {"webkitgtk ignores a missing named one", "webkitgtk", "/nope", none, true, "webkitgtk"},
        {"chromium", "chromium", {}, debian, true, "chromium /usr/bin/chromium"},
        {"chromium by name on PATH", "chromium", "chromium-browser", debian, true,
         "error: QUILLVANE_CHROMIUM names `chromium-browser`, which is not an executable file"},
        {"chromium, none installed", "chromium", {}, none, true, notFound},
        {"wrong value",
         "Chromium",
         {},
         debian,
         true,
         "error: QUILLVANE_ENGINE must be `chromium` or `webkitgtk`, not `Chromium`"},
        {"wrong value, nothing installed",
         "gecko",
         {},
         none,
         false,
         "error: QUILLVANE_ENGINE must be `chromium` or `webkitgtk`, not `gecko`"},
        // With Chromium found only on request, only the variable selects it.
        {"not default, unset", {}, {}, debian, false, "webkitgtk"},
        {"not default, chosen", "chromium", {}, debian, false, "chromium /usr/bin/chromium"},
        {"not default, chosen and missing", "chromium", {}, none, false, notFound},
    };
    for (const auto& c : cases) {
        EngineEnvironment environment{
            c.engine, c.chromium, [&](std::string_view name) -> std::optional<std::string> {
                // Plays the executable lookup: a name with a slash is taken as a path, a bare one
                // is looked for in /usr/bin. So `chromium-browser` becomes
                // /usr/bin/chromium-browser, which the `ubuntu` set has and the `debian` set
                // lacks.
                const std::string path = name.find('/') != std::string_view::npos
                                             ? std::string(name)
                                             : "/usr/bin/" + std::string(name);
                if (c.installed.contains(path)) return path;
                return std::nullopt;
            }};
        const auto chosen = chooseEngine(environment, c.chromiumWhenFound);
        // The result is flattened to one string, so that engine, path, fallback and error text are
        // compared together and a mismatch prints them all.
        const std::string got =
            !chosen ? "error: " + chosen.error().message
            : chosen->engine == Engine::WebKitGtk
                ? std::string("webkitgtk")
                : "chromium " + chosen->chromium +
                      (chosen->webKitGtkWhenBrowserFails ? ", else webkitgtk" : "");
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// chooseEngine() is called here without its second argument, so this test fails if the default
// value of that argument changes.
TEST(ChooseEngine, ChromiumByDefaultWhenFound) {
    const auto installed = [](std::set<std::string> paths) {
        // `paths` is captured by copy because the returned lookup outlives the parameter it came
        // from.
        return [paths](std::string_view name) -> std::optional<std::string> {
            const std::string path = "/usr/bin/" + std::string(name);
            if (paths.contains(path)) return path;
            return std::nullopt;
        };
    };
    const auto found = chooseEngine(EngineEnvironment{{}, {}, installed({"/usr/bin/chromium"})});
    // Stops the test on an error result, which the lines below could not dereference.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->engine, Engine::Chromium);
    EXPECT_EQ(found->chromium, "/usr/bin/chromium");
    EXPECT_TRUE(found->webKitGtkWhenBrowserFails);
    const auto missing = chooseEngine(EngineEnvironment{{}, {}, installed({})});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->engine, Engine::WebKitGtk);
}

// The line carries the browser's path and the reason word for word, then names the setting that
// turns the fallback off, in keeping with the `chromium` rows above that have no fallback.
TEST(ChooseEngine, TheFallbackLineSaysWhyAndHowToMakeItAnError) {
    EXPECT_EQ(webKitGtkFallbackLine("/usr/bin/chromium",
                                    "the browser (pid 7) exited with status 1 while waiting for "
                                    "Target.setDiscoverTargets"),
              "quillvane: Chromium (/usr/bin/chromium) did not start: the browser (pid 7) exited "
              "with status 1 while waiting for Target.setDiscoverTargets; running on WebKitGTK, "
              "which cannot hold calls (QUILLVANE_ENGINE=chromium makes this an error)");
}

TEST(ChromiumArguments, TheDisplayServerIsNamedToTheBrowser) {
    const std::pair<std::optional<DisplayServer>, std::string_view> cases[] = {
        {DisplayServer::Wayland, "--ozone-platform=wayland"},
        {DisplayServer::X11, "--ozone-platform=x11"},
        {std::nullopt, "--ozone-platform-hint=auto"},
    };
    // With no known display server the browser gets a hint and decides for itself; otherwise the
    // platform is fixed.
    for (const auto& [server, expected] : cases) {
        ChromiumLaunch launch;
        launch.executable = "/usr/bin/chromium";
        launch.profileFolder = "/p";
        launch.displayServer = server;
        const auto argv = chromiumArguments(launch);
        // Exactly one switch picks the platform.
        const auto ozone = std::count_if(argv.begin(), argv.end(), [](const std::string& arg) {
            // This prefix also matches `--ozone-platform-hint`, so a hint passed beside a fixed
            // platform would count as 2 and fail.
            return arg.starts_with("--ozone-platform");
        });
        EXPECT_EQ(ozone, 1) << expected;
        EXPECT_NE(std::find(argv.begin(), argv.end(), expected), argv.end()) << expected;
    }
}

TEST(ChromiumArguments, PipeProfileWindowAndOnlyTheSwitchesAsked) {
    // The values are positional and follow the field order of ChromiumLaunch, so a field inserted
    // in the middle there shifts them here. 1180 and 800 come out as --window-size=1180,800.
    ChromiumLaunch launch{"/usr/bin/chromium",
                          "/home/u/.local/share/org.quillvane.desktop/chromium",
                          1180,
                          800,
                          false,
                          false,
                          "",
                          std::nullopt};
    const auto plain = chromiumArguments(launch);
    const std::vector<std::string> expected = {
        "/usr/bin/chromium",
        "--remote-debugging-pipe",
        "--user-data-dir=/home/u/.local/share/org.quillvane.desktop/chromium",
        "--no-first-run",
        "--no-default-browser-check",
        "--class=Quillvane",
        "--window-size=1180,800",
        "--autoplay-policy=no-user-gesture-required",
        "--ozone-platform-hint=auto",
        "--app=data:text/html,",
    };
    // Compares the whole list in order, so a new, lost or moved switch fails here.
    EXPECT_EQ(plain, expected);
    // Never a debugging port, never the sandbox off for a normal user.
    for (const auto& arg : plain) {
        EXPECT_FALSE(arg.starts_with("--remote-debugging-port")) << arg;
        EXPECT_NE(arg, "--no-sandbox");
    }

    // The same launch is reused with three settings turned on, which keeps the ten basic arguments
    // equal to those above.
    launch.runningAsRoot = true;
    launch.testCaptureDevices = true;
    launch.hostResolverRules = "MAP *.localhost ~NOTFOUND";
    const auto rootTest = chromiumArguments(launch);
    // Skips as many arguments as the plain list has. This relies on optional switches being
    // appended after --app; one placed earlier would shift the tail and fail the comparison.
    std::vector<std::string> extra(rootTest.begin() + static_cast<long>(expected.size()),
                                   rootTest.end());
    // The resolver rule contains spaces but stays one element of the argument list, with no
    // quoting.
    EXPECT_EQ(extra, (std::vector<std::string>{"--host-resolver-rules=MAP *.localhost ~NOTFOUND",
                                               "--no-sandbox", "--use-fake-device-for-media-stream",
                                               "--use-fake-ui-for-media-stream",
                                               "--allow-loopback-in-peer-connection"}));
}

}  // namespace
}  // namespace quill::host
