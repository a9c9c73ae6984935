// What a caller hands the shell to open a window.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/engine.h"

namespace quill::host {

struct WindowRequest {
    std::string label;
    std::string pagePath;  // application-relative, resolved against the frontend origin
    std::string title;
    LogicalSize innerSize;
    std::optional<LogicalSize> minInnerSize;
    std::vector<PageScript> pageStartScripts;
};

// Letters, digits, "-", "/", ":" and "_", at least one character.
bool isValidLabel(const std::string& label);

}  // namespace quill::host
