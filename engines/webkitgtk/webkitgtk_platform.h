// The WebKitGTK platform (webkitgtk_platform.cpp): the engine module's entry point.
#pragma once

#include "engines/webkitgtk/webkitgtk_entry.h"

extern "C" __attribute__((visibility("default"))) void quillvane_create_webkitgtk_platform(
    quill::host::WindowLifecycle& windows, const quill::config::ConfigurationBundle& configuration,
    quill::Result<std::unique_ptr<quill::host::Platform>>& created);
