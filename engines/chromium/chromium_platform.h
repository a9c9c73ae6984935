// The Linux platform on the system's Chromium (see chromium_platform.cpp).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engines/chromium/early_browser.h"
#include "engines/gtk/display_server.h"
#include "shell/engine.h"

namespace quill::host {

struct ChromiumStart {
    std::string executable;  // the browser, as chooseEngine found it
    std::optional<DisplayServer> displayServer;
    // Runs while the browser starts: GTK serves only the desktop services, and
    // the browser's start is the longest wait of the client's.
    std::function<Result<void>()> startGtk;
    // Whether the browser must come up before the platform is made, so that the
    // caller can start another engine when it does not. Otherwise a browser that
    // does not come up fails the window's start, which waits for it anyway.
    bool awaitBrowser = false;
    // The browser the launcher started, if any (EarlyBrowser).
    std::optional<EarlyBrowser> early;
};

// Why the browser did not come up, when the start awaited it.
struct BrowserDidNotStart {
    std::string why;
};
using ChromiumPlatformStart = std::variant<std::unique_ptr<Platform>, BrowserDidNotStart>;

Result<ChromiumPlatformStart> createChromiumPlatform(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    ChromiumStart start);

}  // namespace quill::host
