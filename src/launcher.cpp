// The program the user starts on Linux. It holds no GTK: when the client will run
// on Chromium it starts the browser first, then executes the client
// (lib/quillvane/quillvane-client), which loads GTK while the browser starts and
// takes the browser for its window (engines/chromium/early_browser.h). The
// client makes every decision again and reports every failure itself; whatever
// goes wrong here only leaves it to start the browser on its own.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/environment.h"
#include "config/app_configuration.h"
#include "engines/chromium/browser_launch.h"
#include "engines/chromium/early_browser.h"
#include "engines/gtk/display_server.h"
#include "engines/gtk/engine_choice.h"
#include "engines/gtk/engine_environment.h"
#include "shell/engine.h"
#include "src/lib/browser_arguments.h"
#include "src/lib/client_location.h"

namespace {

using namespace quill;

// The browser for the main window, when the client will run on Chromium.
std::optional<host::EarlyBrowser> startBrowser() {
    auto choice = host::chooseEngine(host::processEngineEnvironment());
    if (!choice || choice->engine != host::Engine::Chromium) return std::nullopt;
    // As the client does before its browser starts, so that both see the same.
    const auto displayServer = host::chooseDisplayServer(host::processDisplayEnvironment());
    if (displayServer) host::applyDisplayServer(*displayServer);
    host::applyRendererWorkaround();
    auto plan = host::planBrowserLaunch(
        {choice->chromium, config::kAppIdentifier, std::string(config::compiledFrontendOrigin()),
         static_cast<int>(host::kMainWindowInnerSize.width),
         static_cast<int>(host::kMainWindowInnerSize.height), displayServer});
    if (!plan) return std::nullopt;
    auto early = host::EarlyBrowser::start(plan->argv, plan->logPath);
    if (!early) return std::nullopt;
    return std::move(*early);
}

}  // namespace

int main(int, char** argv) {
    // What the client would inherit from an earlier start is never taken for ours.
    unsetenv(host::kEarlyBrowserVariable);
    if (auto set = host::setEnvironmentVariable(startup::kBrowserArgumentsVariable,
                                                startup::kBrowserArguments);
        !set) {
        host::writeStandardErrorLine(set.error().message);
        return 1;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path client = startup::clientPath(self);
    if (auto early = startBrowser()) {
        // Without the hand-off the client starts a browser of its own; this one
        // ends with its last descriptor.
        if (auto handOff = std::move(*early).passOn(); handOff) {
            setenv(host::kEarlyBrowserVariable, handOff->c_str(), /*overwrite=*/1);
        }
    }
    std::vector<char*> arguments{const_cast<char*>(client.c_str())};
    for (char** argument = argv + 1; *argument; ++argument) arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execv(client.c_str(), arguments.data());
    host::writeStandardErrorLine("quillvane: cannot start the client " + client.string() + ": " +
                                 std::strerror(errno));
    return 1;
}
