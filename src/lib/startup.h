// The process entry's road: engine environment, shell, configuration, run.
#pragma once

#include <iosfwd>
#include <optional>

#include "host/platform.h"
#include "host/shell.h"

namespace quill::startup {

inline constexpr char kBrowserArgumentsVariable[] = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr char kBrowserArguments[] = "--autoplay-policy=no-user-gesture-required";
inline constexpr std::size_t kConfigurationStackBytes = 8 * 1024 * 1024;

// Test seams; a default-constructed value is the program as shipped.
struct StartupSeams {
    host::PlatformFactory platformFactory = host::createPlatform;
    std::optional<host::SetupStep> setupStep;
    std::ostream* errors = nullptr;  // standard error when null
};

// Runs the client to its end and returns the process exit status: 0 after the
// last window is gone, non-zero after a start-up failure (with one message on
// the error stream).
int runClient(const StartupSeams& seams = {});

}  // namespace quill::startup
