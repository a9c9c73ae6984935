// The Linux platform on the system's Chromium (see chromium_platform.cpp).
#pragma once

#include <memory>
#include <string>

#include "host/platform.h"

namespace quill::host {

// `executable` is the browser to start, as chooseEngine found it.
Result<std::unique_ptr<Platform>> createChromiumPlatform(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    std::string executable);

}  // namespace quill::host
