// The client's bridge beside the engine's floor, in one window, for the round-trip
// benchmark (bench/bridge_roundtrip.py drives it).
//
// Besides the real bridge (with a `probe|echo` command allowed for the page), the
// web view gets:
// - the scheme `floor`, answered at once with a fixed "{}" response and no checks:
//   the cost of a custom-scheme fetch through the engine and the platform layer;
// - posted messages that begin with {"floor":<id>, answered at once by evaluating
//   window.__floorReply(<id>, {}): the cost of a posted message and a script
//   evaluation (the id makes each reply script new to the engine, as the bridge's
//   replies are).
// The bridge's own calls take the same engine paths, so the ratio of the two is
// what the bridge adds.
#include <iostream>
#include <string_view>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/host_bridge.h"
#include "config/allow_list.h"
#include "host/platform.h"
#include "host/shell.h"
#include "src/lib/setup_step.h"

namespace {

using namespace quill;

class FloorBridge final : public host::WebviewBridge {
  public:
    FloorBridge(bridge::HostBridge& inner, host::WebviewHost& webviews)
        : inner_(inner), webviews_(webviews) {}

    std::vector<std::string> pageStartScripts(const std::string& window,
                                              const std::string& webview) override {
        return inner_.pageStartScripts(window, webview);
    }
    std::vector<std::string> hostSchemes() const override {
        auto schemes = inner_.hostSchemes();
        schemes.emplace_back("floor");
        return schemes;
    }
    void handleSchemeRequest(host::SchemeRequest request, host::SchemeResponder respond) override {
        if (request.scheme != "floor") {
            inner_.handleSchemeRequest(std::move(request), std::move(respond));
            return;
        }
        respond(host::SchemeResponse{200,
                                     {{"Content-Type", "application/json"},
                                      {"Access-Control-Allow-Origin", "*"},
                                      {"Access-Control-Expose-Headers", "Quill-Response"},
                                      {"Quill-Response", "ok"}},
                                     {'{', '}'}});
    }
    void handlePostedMessage(const std::string& webview, std::string text,
                             std::string url) override {
        constexpr std::string_view kFloor = "{\"floor\":";
        if (std::string_view(text).starts_with(kFloor)) {
            // Like any reply, it names the page's callback: the script differs per call.
            const std::size_t end = text.find(',', kFloor.size());
            (void)webviews_.evaluateScript(
                webview,
                "window.__floorReply(" + text.substr(kFloor.size(), end - kFloor.size()) + ", {})");
            return;
        }
        inner_.handlePostedMessage(webview, std::move(text), std::move(url));
    }
    void windowCreated(const std::string& window) override { inner_.windowCreated(window); }
    void webviewCreated(const std::string& window, const std::string& webview) override {
        inner_.webviewCreated(window, webview);
    }
    void documentStarted(const std::string& webview) override { inner_.documentStarted(webview); }
    void webviewDestroyed(const std::string& webview) override { inner_.webviewDestroyed(webview); }
    void windowEvent(const std::string& window, const host::WindowEvent& event) override {
        inner_.windowEvent(window, event);
    }

  private:
    bridge::HostBridge& inner_;
    host::WebviewHost& webviews_;
};

int fatal(const std::string& message) {
    std::cerr << message << std::endl;
    return 1;
}

}  // namespace

int main() {
    auto key = bridge::InvocationKey::generate();
    if (!key) return fatal(key.error().message);
    auto built = config::buildConfiguration();
    if (!built) return fatal(built.error().message);
    config::GrantEntry entry;
    entry.windowPatterns = {"main"};
    built->access.allowList["plugin:probe|echo"] = {entry};

    host::Shell shell;
    shell.setSetupStep(startup::makeSetupStep());
    if (auto ready = shell.build(std::move(*built), host::createPlatform); !ready) {
        return fatal(ready.error().message);
    }
    bridge::HostBridgeOptions options;
    options.registerPlugins = [](bridge::PluginRegistry& registry) {
        bridge::registerBuiltInPlugins(registry);
        registry.plugin("probe").command("echo", [](bridge::CommandContext& context) {
            return bridge::CommandResult(
                bridge::CallResult::json(std::get<nlohmann::json>(context.call().body)));
        });
    };
    bridge::HostBridge hostBridge(std::move(*key), shell.configuration(), shell, options);
    FloorBridge floor(hostBridge, shell);
    shell.setWebviewBridge(&floor);
    if (auto ran = shell.run(); !ran) return fatal(ran.error().message);
    return 0;
}
