// The process entry's road: engine environment, shell, configuration, run.
#pragma once

#include <functional>
#include <optional>

#include "base/diagnostics.h"
#include "bridge/plugin.h"
#include "config/app_configuration.h"
#include "shell/engine.h"
#include "shell/shell.h"
#include "src/lib/browser_arguments.h"

namespace quill::startup {

inline constexpr std::size_t kConfigurationStackBytes = 8 * 1024 * 1024;

// What the road runs on. The entry point passes the platform of the build;
// tests pass a fake one and may replace the setup step.
struct StartupSeams {
    host::PlatformFactory platformFactory;
    std::optional<host::SetupStep> setupStep;
    host::LineSink errors;  // standard error when empty
    // Test hosts only: extra plug-ins, and the configuration change (allow-list
    // entries) that lets the page call them.
    std::function<void(config::ConfigurationBundle&)> adjustConfiguration;
    std::function<void(bridge::PluginRegistry&)> extraPlugins;
};

// Runs the client to its end and returns the process exit status: 0 after the
// last window is gone, non-zero after a start-up failure (with one message on
// the error stream).
int runClient(const StartupSeams& seams);

}  // namespace quill::startup
