// What a caller hands the shell to open a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quill::host {

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct PageScript {
    std::string source;
    // Kept with the record; the engine layer registers every script for all frames.
    bool topFrameOnly = false;
};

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
