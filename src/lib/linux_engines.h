// The Linux platform's start: the engine choice, and the chosen engine's platform
// with GTK started for it. The WebKitGTK engine is reached through `findWebKitGtk`
// (its module, in the client), only when that engine is chosen.
#pragma once

#include <memory>
#include <optional>

#include "engines/chromium/early_browser.h"
#include "engines/webkitgtk/webkitgtk_entry.h"
#include "shell/engine.h"

namespace quill::startup {

using FindWebKitGtk = Result<host::WebKitGtkEntry> (*)();

Result<std::unique_ptr<host::Platform>> createPlatformWith(
    host::WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    FindWebKitGtk findWebKitGtk, std::optional<host::EarlyBrowser> early = std::nullopt);

// The client's own platform factory: the engine's module loaded from beside the
// client, and the browser the launcher started (EarlyBrowser::take) for the
// Chromium engine's first window.
host::PlatformFactory clientPlatformFactory(std::optional<host::EarlyBrowser> early);

// createPlatform with the WebKitGTK engine linked into the program (tests and
// benchmarks that drive that engine directly; linked_webkitgtk.cpp).
Result<std::unique_ptr<host::Platform>> createPlatformWithLinkedWebKitGtk(
    host::WindowLifecycle& windows, const config::ConfigurationBundle& configuration);

}  // namespace quill::startup
