// The Linux platform on the system's Chromium (see chromium_platform.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/engine.h"

namespace quill::host {

// `executable` is the browser to start, as chooseEngine found it. The browser
// starts first and `startGtk` runs while it does: GTK serves only the desktop
// services, and the browser's start is the longest wait of the client's.
Result<std::unique_ptr<Platform>> createChromiumPlatform(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    std::string executable, const std::function<Result<void>()>& startGtk);

}  // namespace quill::host
