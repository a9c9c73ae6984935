// Host-side cost of the bridge without the engine: one small call on each transport
// (reading the request, the checks, dispatch, the command and the reply), the origin
// check, and the JSON library's throughput on 1 MiB bodies.
#include <benchmark/benchmark.h>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/host_bridge.h"
#include "bridge/names.h"
#include "config/allow_list.h"
#include "tests/support/page_requests.h"
#include "tests/support/probe_plugin.h"
#include "tests/support/windows.h"

namespace {

using namespace quill;
using nlohmann::json;

constexpr const char* kKey = "0123456789abcdefghij";

class NullHost final : public host::PageHost {
  public:
    Result<void> evaluateScript(const std::string&, const std::string&,
                                const std::string& script) override {
        benchmark::DoNotOptimize(script.data());
        return {};
    }
    void post(std::function<void()> task) override { task(); }
    host::WindowRegistry registry;
};

struct Fixture {
    Fixture() : configuration(*config::buildConfiguration()) {
        test_support::allowProbeCommands(configuration);
        bridge::HostBridgeOptions options;
        options.registerPlugins = [](bridge::PluginRegistry& registry) {
            bridge::registerBuiltInPlugins(registry);
            test_support::registerProbePlugin(registry);
        };
        hostBridge.emplace(bridge::InvocationKey::fromText(kKey), configuration, host,
                           host.registry, options);
        hostBridge->pageStartScripts("main", "main");
        test_support::openWindow(host.registry, "main");
        origin = config::compiledFrontendOrigin();
        origin.pop_back();
    }
    host::SchemeRequest request(std::string path, std::vector<std::uint8_t> body) const {
        return test_support::schemeRequest("main", "ipc", "POST", std::move(path),
                                           {{"Content-Type", "application/json"},
                                            {"Quill-Invoke-Key", kKey},
                                            {"Origin", origin},
                                            {"Quill-Callback", "3735928559"},
                                            {"Quill-Error", "3735928560"}},
                                           std::move(body));
    }
    static host::Responder keepBody() {
        return host::Responder([](std::optional<host::PageResponse> response) {
            if (response) benchmark::DoNotOptimize(response->body.data());
        });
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
        fixture.hostBridge->postedMessage(
            test_support::postedMessage("main", message, fixture.origin + "/"));
    }
}
BENCHMARK(postedSmallCall);

void httpSmallCall(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        fixture.hostBridge->schemeRequest(fixture.request("/plugin%3Aprobe%7Cecho", {'{', '}'}),
                                          Fixture::keepBody());
    }
}
BENCHMARK(httpSmallCall);

// A 16 MiB byte result on the HTTP transport: what the host adds to a large body.
void httpLargeBytesReply(benchmark::State& state) {
    Fixture fixture;
    const std::string args = R"({"bytes":16777216})";
    for (auto _ : state) {
        fixture.hostBridge->schemeRequest(
            fixture.request("/plugin%3Aprobe%7Cmake", {args.begin(), args.end()}),
            Fixture::keepBody());
    }
    state.SetBytesProcessed(state.iterations() * 16777216);
}
BENCHMARK(httpLargeBytesReply)->Unit(benchmark::kMillisecond);

void originClassification(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.hostBridge->isLocalOrigin(fixture.origin));
    }
}
BENCHMARK(originClassification);

// Start-up work before the window: the configuration with its allow-list, and the
// bridge with its filled page-start scripts.
void buildConfiguration(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(config::buildConfiguration());
}
BENCHMARK(buildConfiguration)->Unit(benchmark::kMicrosecond);

void createBridge(benchmark::State& state) {
    const auto configuration = *config::buildConfiguration();
    NullHost host;
    for (auto _ : state) {
        bridge::HostBridge hostBridge(bridge::InvocationKey::fromText(kKey), configuration, host,
                                      host.registry);
        benchmark::DoNotOptimize(hostBridge.pageStartScripts("main", "main"));
    }
}
BENCHMARK(createBridge)->Unit(benchmark::kMicrosecond);

// About 1 MiB of JSON shaped like a command result: objects of short fields.
std::string oneMebibyteJson() {
    json rows = json::array();
    std::string text;
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        rows.push_back({{"id", i},
                        {"label", "window-" + std::to_string(i)},
                        {"scale", 1.25},
                        {"visible", i % 2 == 0},
                        {"title", "Sala de voz, vídeo e tela"}});
        if (i % 1024 == 0) text = rows.dump();
    }
    return rows.dump();
}

void jsonParse1MiB(benchmark::State& state) {
    const std::string text = oneMebibyteJson();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(jsonParse1MiB)->Unit(benchmark::kMillisecond);

void jsonSerialise1MiB(benchmark::State& state) {
    const json value = json::parse(oneMebibyteJson());
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = bridge::toJsonText(value);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(jsonSerialise1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
