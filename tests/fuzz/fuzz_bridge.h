// A bridge with the built-in plug-ins over a window system and a web view that do
// nothing, for fuzz targets that push page input through the real dispatch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/host_bridge.h"
#include "config/app_configuration.h"
#include "tests/support/windows.h"

namespace quill::fuzz {

inline constexpr const char* kKey = "0123456789abcdefghij";

class NullDesktop final : public host::Desktop {
  public:
    Result<host::WindowState> windowState(const std::string& label) override {
        if (label != "main") return fail("window not found");
        return host::WindowState{};
    }
    Result<void> toggleMaximize(const std::string& label) override {
        if (label != "main") return fail("window not found");
        return {};
    }
    Result<std::optional<host::MonitorInfo>> currentMonitor(const std::string& label) override {
        if (label != "main") return fail("window not found");
        return std::optional<host::MonitorInfo>(host::MonitorInfo{});
    }
    std::optional<host::MonitorInfo> primaryMonitor() override { return host::MonitorInfo{}; }
    std::optional<host::MonitorInfo> monitorFromPoint(double, double) override {
        return host::MonitorInfo{};
    }
    std::vector<host::MonitorInfo> monitors() override { return {host::MonitorInfo{}}; }
    Result<host::PhysicalPosition> cursorPosition() override { return host::PhysicalPosition{}; }
    Result<host::PhysicalRect> webviewBounds(const std::string& label) override {
        if (label != "main") return fail("webview not found");
        return host::PhysicalRect{};
    }
    Result<void> popupMenu(const std::string& label, const host::MenuNode&,
                           std::optional<host::PhysicalPosition>, host::MenuActivated) override {
        if (label != "main") return fail("window not found");
        return {};
    }
    Result<void> setWindowMenu(const std::string& label, const std::optional<host::MenuNode>&,
                               host::MenuActivated) override {
        if (label != "main") return fail("window not found");
        return {};
    }
    Result<void> showTray(std::uint32_t, const host::TrayState&, host::MenuActivated) override {
        return {};
    }
    void removeTray(std::uint32_t) override {}
};

// Scripts are dropped; every reply must still be well-formed text.
class NullWebviews final : public host::PageHost {
  public:
    Result<void> evaluateScript(const std::string&, const std::string&,
                                const std::string& script) override {
        if (script.empty()) std::abort();
        ++scripts;
        return {};
    }
    void post(std::function<void()> task) override { task(); }
    host::WindowRegistry registry;
    std::size_t scripts = 0;
};

// One bridge for the whole run, as in the client; each input ends with a new
// document so that nothing one input made is seen by the next.
struct FuzzBridge {
    FuzzBridge()
        : configuration(config::buildConfiguration().value()),
          hostBridge(bridge::InvocationKey::fromText(kKey), configuration, webviews,
                     webviews.registry, quietOptions()) {
        hostBridge.setDesktop(&desktop);
        hostBridge.pageStartScripts("main", "main");
        test_support::openWindow(webviews.registry, "main");
        hostBridge.webviewCreated("main", "main");
    }
    static bridge::HostBridgeOptions quietOptions() {
        bridge::HostBridgeOptions options;
        options.diagnostics = [](std::string_view) {};
        return options;
    }
    // The origin of the page the client loads, without its trailing "/".
    static std::string localOrigin() {
        std::string origin = config::compiledFrontendOrigin();
        origin.pop_back();
        return origin;
    }
    void endDocument() {
        hostBridge.documentStarted("main");
        if (hostBridge.resources().size() != 0 || hostBridge.resources().heldBytes("main") != 0 ||
            hostBridge.listeners().listenerCount("main") != 0 ||
            hostBridge.channelData().size() != 0) {
            std::abort();  // a new document must start with nothing of the old one
        }
    }

    config::ConfigurationBundle configuration;
    NullWebviews webviews;
    NullDesktop desktop;
    bridge::HostBridge hostBridge;
};

inline FuzzBridge& fuzzBridge() {
    static FuzzBridge instance;
    return instance;
}

}  // namespace quill::fuzz
