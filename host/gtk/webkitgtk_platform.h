// The WebKitGTK platform (webkitgtk_platform.cpp): the engine module's entry point,
// and the platform for programs that link the engine instead of loading it.
#pragma once

#include <memory>

#include "host/gtk/gtk_platform.h"

extern "C" __attribute__((visibility("default"))) void quillvane_create_webkitgtk_platform(
    quill::host::WindowLifecycle& windows, const quill::config::ConfigurationBundle& configuration,
    quill::Result<std::unique_ptr<quill::host::Platform>>& created);

namespace quill::host {

// createPlatform with the WebKitGTK engine linked into the program.
Result<std::unique_ptr<Platform>> createPlatformWithLinkedWebKitGtk(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration);

}  // namespace quill::host
