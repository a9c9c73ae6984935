// A bridge with the built-in plug-ins over a recorded window system, for calling
// commands the way the page does.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "bridge/host_bridge.h"
#include "config/app_configuration.h"
#include "tests/support/page_requests.h"
#include "tests/support/windows.h"

namespace quill::bridge::testing {

// The key the test bridges are made with.
inline constexpr const char* kTestKey = "0123456789abcdefghij";

// The origin of the client's own page, without its trailing "/".
inline std::string localOrigin() {
    // pop_back removes the last character whatever it is, so this relies on the configured origin
    // ending in "/".
    std::string origin = config::compiledFrontendOrigin();
    origin.pop_back();
    return origin;
}

// Acts as a window system with a single window and web view, "main". Calls that take another label
// fail with a fixed message, which the tests then expect from the command. Tests set the public
// fields to choose the answers and read them to see what the bridge asked for.
class FakeDesktop final : public host::Desktop {
  public:
    Result<host::WindowState> windowState(const std::string& label) override {
        if (label != "main") return fail("window not found");
        return state;
    }
    Result<void> toggleMaximize(const std::string& label) override {
        if (label != "main") return fail("window not found");
        ++toggles;
        return {};
    }
    Result<std::optional<host::MonitorInfo>> currentMonitor(const std::string& label) override {
        if (label != "main") return fail("window not found");
        return std::optional<host::MonitorInfo>(monitor);
    }
    std::optional<host::MonitorInfo> primaryMonitor() override { return monitor; }
    // A negative x lies off the monitor and y is ignored, so a test can reach both outcomes.
    std::optional<host::MonitorInfo> monitorFromPoint(double x, double) override {
        if (x < 0) return std::nullopt;
        return monitor;
    }
    std::vector<host::MonitorInfo> monitors() override { return {monitor}; }
    Result<host::PhysicalPosition> cursorPosition() override {
        return host::PhysicalPosition{5, 6};
    }
    Result<host::PhysicalRect> webviewBounds(const std::string& label) override {
        if (label != "main") return fail("webview not found");
        return host::PhysicalRect{{0, 24}, {800, 576}};
    }
    Result<void> popupMenu(const std::string& label, const host::MenuNode& menu,
                           std::optional<host::PhysicalPosition> at,
                           host::MenuActivated activated) override {
        if (label != "main") return fail("window not found");
        // Recorded after the label check, so a refused popup leaves no trace. The callback is kept
        // so that a test can fire it by hand, as a user's choice would.
        popups.push_back(menu);
        popupAt = at;
        lastActivation = std::move(activated);
        return {};
    }
    Result<void> setWindowMenu(const std::string& label, const std::optional<host::MenuNode>& menu,
                               host::MenuActivated activated) override {
        if (label != "main") return fail("window not found");
        // An empty optional takes the menu away. The menu is stored as a copy, so a later edit
        // shows up here only if the bridge calls again. lastActivation is shared with popupMenu,
        // and the latest call wins.
        windowMenu = menu;
        lastActivation = std::move(activated);
        return {};
    }
    Result<void> showTray(std::uint32_t key, const host::TrayState& tray,
                          host::MenuActivated) override {
        if (!trayHost)
            return fail("no system tray is available: no StatusNotifier host is running");
        // Showing the same key again replaces the entry, so the map holds the latest state of each
        // tray. The activation callback isn't kept, so a test can't fire a tray's menu from here.
        trays[key] = tray;
        return {};
    }
    void removeTray(std::uint32_t key) override { trays.erase(key); }

    host::WindowState state;
    host::MonitorInfo monitor{"Fake", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.5};
    int toggles = 0;
    std::vector<host::MenuNode> popups;
    std::optional<host::PhysicalPosition> popupAt;
    std::optional<host::MenuNode> windowMenu;
    host::MenuActivated lastActivation;
    // Set to false to make showTray fail as on a desktop without a tray.
    bool trayHost = true;
    std::map<std::uint32_t, host::TrayState> trays;
};

// Keeps each script the bridge would run in a page, in order and without its labels, so that tests
// can search the text.
class RecordingHost final : public host::PageHost {
  public:
    Result<void> evaluateScript(const std::string&, const std::string&,
                                const std::string& script) override {
        scripts.push_back(script);
        return {};
    }
    // The task runs before post returns, so work the bridge posts during a dispatch is done by the
    // time the dispatch ends. A task that posts another runs it nested, not queued.
    void post(std::function<void()> task) override { task(); }
    host::WindowRegistry registry;
    std::vector<std::string> scripts;
};

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = config::buildConfiguration();
        // A fatal failure in SetUp also keeps the test body from running, so no test meets an
        // empty bridge.
        ASSERT_TRUE(built) << built.error().message;
        configuration = std::move(*built);
        bridge.emplace(InvocationKey::fromText(kTestKey), configuration, host, host.registry);
        bridge->setDesktop(&desktop);
        // The window enters the registry before the bridge is told of its web view. After this the
        // fixture matches a client with one open page.
        test_support::openWindow(host.registry, "main");
        bridge->webviewCreated("main", "main");
    }

    // Calls "plugin:<command>" from the page of the window main.
    CommandResult call(const std::string& command, CallBody body = nlohmann::json::object()) {
        Call request;
        // The origin, key and labels are those of the client's own page, so a failure seen by a
        // test comes from the command and not from the caller's identity.
        request.windowLabel = "main";
        request.webviewLabel = "main";
        request.command = "plugin:" + command;
        request.body = std::move(body);
        request.origin = localOrigin();
        request.invokeKey = kTestKey;
        std::optional<CommandResult> reply;
        bridge->dispatch(std::move(request), test_support::replyInto(reply));
        // The reply must have arrived when dispatch returns. If it hasn't, the test is marked as
        // failed and a failed result is returned, so callers never read an empty optional.
        EXPECT_TRUE(reply) << command;
        return reply ? std::move(*reply) : CommandResult(fail("(no reply)"));
    }
    nlohmann::json ok(const std::string& command, nlohmann::json body = nlohmann::json::object()) {
        CommandResult result = call(command, std::move(body));
        EXPECT_TRUE(result) << command << ": " << (result ? "" : result.error().message);
        // nullptr stands for a failure, a bytes reply and a JSON null alike. Only the failure is
        // also recorded against the test.
        if (!result || result->isBytes()) return nullptr;
        return nlohmann::json::parse(result->text());
    }
    std::string error(const std::string& command, CallBody body = nlohmann::json::object()) {
        CommandResult result = call(command, std::move(body));
        // A marker in place of a message: when a command succeeds unexpectedly, the comparison
        // fails with readable text instead of reading an error that isn't there.
        if (result) return "(success)";
        return result.error().message;
    }

    config::ConfigurationBundle configuration;
    RecordingHost host;
    FakeDesktop desktop;
    // Optional because it needs the configuration built in SetUp. Declared last so that it is
    // destroyed first, while the host and the desktop it was given still exist.
    std::optional<HostBridge> bridge;
};

}  // namespace quill::bridge::testing
