// The WebKitGTK engine's entry point, which the client reaches in a module of its
// own (webkitgtk_module.h) and tests and benchmarks link directly.
#pragma once

#include <memory>

#include "shell/engine.h"

namespace quill::host {

// Creates the WebKitGTK platform once GTK has started; a failure comes back in
// `created`. The module exports it under kWebKitGtkEntryName.
using WebKitGtkEntry = void (*)(WindowLifecycle& windows,
                                const config::ConfigurationBundle& configuration,
                                Result<std::unique_ptr<Platform>>& created);
inline constexpr char kWebKitGtkEntryName[] = "quillvane_create_webkitgtk_platform";

}  // namespace quill::host
