// Host-side cost of one small call on each transport, without the engine: reading
// the request, the checks, dispatch, the command and the reply.
#include <benchmark/benchmark.h>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/host_bridge.h"
#include "bridge/names.h"
#include "config/allow_list.h"

namespace {

using namespace quill;

constexpr const char* kKey = "0123456789abcdefghij";

class NullHost final : public host::WebviewHost {
  public:
    Result<void> evaluateScript(const std::string&, const std::string& script) override {
        benchmark::DoNotOptimize(script.data());
        return {};
    }
    void postToMain(std::function<void()> task) override { task(); }
};

struct Fixture {
    Fixture() : configuration(*config::buildConfiguration()) {
        config::GrantEntry entry;
        entry.windowPatterns = {"main"};
        configuration.access.allowList["plugin:probe|echo"] = {entry};
        bridge::HostBridgeOptions options;
        options.registerPlugins = [](bridge::PluginRegistry& registry) {
            bridge::registerBuiltInPlugins(registry);
            registry.plugin("probe").command("echo", [](bridge::CommandContext& context) {
                return bridge::CommandResult(
                    bridge::CallResult::json(std::get<nlohmann::json>(context.call().body)));
            });
        };
        hostBridge.emplace(bridge::InvocationKey::fromText(kKey), configuration, host, options);
        hostBridge->pageStartScripts("main", "main");
        origin = config::compiledFrontendOrigin();
        origin.pop_back();
    }
    config::ConfigurationBundle configuration;
    NullHost host;
    std::optional<bridge::HostBridge> hostBridge;
    std::string origin;
};

void postedSmallCall(benchmark::State& state) {
    Fixture fixture;
    const std::string message =
        R"({"cmd":"plugin:probe|echo","callback":3735928559,"error":3735928560,"payload":{},)"
        R"("options":{"customProtocolIpcBlocked":true},"__QUILLVANE_INVOKE_KEY__":")" +
        std::string(kKey) + "\"}";
    for (auto _ : state) {
        fixture.hostBridge->handlePostedMessage("main", message, fixture.origin + "/");
    }
}
BENCHMARK(postedSmallCall);

void httpSmallCall(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        host::SchemeRequest request{"main",
                                    "ipc",
                                    "POST",
                                    "/plugin%3Aprobe%7Cecho",
                                    {{"Content-Type", "application/json"},
                                     {"Quill-Invoke-Key", kKey},
                                     {"Origin", fixture.origin},
                                     {"Quill-Callback", "3735928559"},
                                     {"Quill-Error", "3735928560"}},
                                    {'{', '}'}};
        fixture.hostBridge->handleSchemeRequest(
            std::move(request),
            [](host::SchemeResponse response) { benchmark::DoNotOptimize(response.body.data()); });
    }
}
BENCHMARK(httpSmallCall);

void originClassification(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.hostBridge->isLocalOrigin(fixture.origin));
}
BENCHMARK(originClassification);

}  // namespace

BENCHMARK_MAIN();
