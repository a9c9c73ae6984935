#include "src/lib/startup.h"

#include "base/environment.h"
#include "base/sized_thread.h"
#include "bridge/commands/builtin_plugins.h"
#include "bridge/host_bridge.h"
#include "bridge/invocation_key.h"
#include "config/app_configuration.h"
#include "src/lib/setup_step.h"

namespace quill::startup {
namespace {

constexpr int kStartupFailure = 1;

int report(const host::LineSink& errors, const std::string& message) {
    errors(message);
    return kStartupFailure;
}

}  // namespace

int runClient(const StartupSeams& seams) {
    const host::LineSink errors =
        seams.errors ? seams.errors : host::LineSink(host::writeStandardErrorLine);

    // First action, before any thread exists: engine processes inherit it.
    if (auto set = host::setEnvironmentVariable(kBrowserArgumentsVariable, kBrowserArguments);
        !set) {
        return report(errors, set.error().message);
    }

    auto key = bridge::InvocationKey::generate();
    if (!key) return report(errors, "failed to create the invocation key: " + key.error().message);
    host::Shell shell;
    shell.setSetupStep(seams.setupStep ? *seams.setupStep : makeSetupStep());

    std::optional<Result<config::ConfigurationBundle>> built;
    if (auto thread = host::runOnSizedThread("quill-config", kConfigurationStackBytes,
                                             [&] { built = config::buildConfiguration(); });
        !thread) {
        return report(errors, thread.error().message);
    }
    if (!built || !*built) {
        return report(errors, "failed to build the application configuration: " +
                                  (built ? built->error().message : std::string("no result")));
    }

    if (seams.adjustConfiguration) seams.adjustConfiguration(**built);
    if (auto ready = shell.build(std::move(**built), seams.platformFactory); !ready) {
        return report(errors, "error while running the application: " + ready.error().message);
    }
    // The bridge takes the key for good and fills its scripts with it; it serves
    // every web view the shell creates from here on.
    bridge::HostBridgeOptions bridgeOptions;
    // The page scripts take the form the engine's pages use to reach the host; the
    // operating-system name they carry stays the one the client runs on.
    bridgeOptions.addressing = shell.platform()->pageAddressing();
    bridgeOptions.callRequestMark = shell.platform()->callRequestMark();
    bridgeOptions.callRoute = shell.platform()->callRoute();
    bridgeOptions.diagnostics = errors;
    if (seams.extraPlugins) {
        bridgeOptions.registerPlugins = [&seams](bridge::PluginRegistry& registry) {
            bridge::registerBuiltInPlugins(registry);
            seams.extraPlugins(registry);
        };
    }
    bridge::HostBridge hostBridge(std::move(*key), shell.configuration(), *shell.platform(),
                                  shell.windows(), bridgeOptions);
    shell.setWebviewBridge(hostBridge);
    hostBridge.setDesktop(shell.platform()->desktop());
    if (auto ran = shell.run(); !ran) {
        const std::string message = "Failed to setup app: " + ran.error().message;
        report(errors, message);
        shell.platform()->showFailure(message);
        return kStartupFailure;
    }
    if (auto lost = shell.platform()->engineLost()) {
        report(errors, *lost);
        shell.platform()->showFailure(*lost);
        return kStartupFailure;
    }
    return 0;
}

}  // namespace quill::startup
