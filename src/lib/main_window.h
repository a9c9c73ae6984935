// The request for the one window the program opens.
#pragma once

#include <string>

#include "config/app_configuration.h"
#include "shell/window_request.h"

namespace quill::startup {

inline constexpr char kMainWindowLabel[] = "main";

host::WindowRequest mainWindowRequest(const config::AppConfiguration& app,
                                      std::string bootstrapScript);

}  // namespace quill::startup
