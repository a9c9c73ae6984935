// The Linux platform's start: the engine choice, GTK, and the WebKitGTK engine's
// entry point, which the client reaches in a module of its own.
#pragma once

#include <memory>

#include "host/platform.h"

namespace quill::host {

// Creates the WebKitGTK platform once GTK has started; a failure comes back in
// `created`. The module exports it under kWebKitGtkEntryName.
using WebKitGtkEntry = void (*)(WindowLifecycle& windows,
                                const config::ConfigurationBundle& configuration,
                                Result<std::unique_ptr<Platform>>& created);
inline constexpr char kWebKitGtkEntryName[] = "quillvane_create_webkitgtk_platform";

// Reaches the WebKitGTK engine; called only when that engine is chosen.
using FindWebKitGtk = Result<WebKitGtkEntry> (*)();

// createPlatform with `findWebKitGtk` in place of loading the engine's module.
Result<std::unique_ptr<Platform>> createPlatformWith(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    FindWebKitGtk findWebKitGtk);

Result<void> startGtk();

}  // namespace quill::host
