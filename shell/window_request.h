// What a caller hands the shell to open a window.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::host {

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// The main window's size as it opens. The Chromium engine starts its browser
// with a window of this size before the window is asked for.
inline constexpr LogicalSize kMainWindowInnerSize{1180, 800};

struct PageScript {
    PageScript(std::string text,
               std::optional<std::vector<std::string>> topDocuments = std::nullopt)
        : source(std::move(text)), onlyInTopDocumentsAt(std::move(topDocuments)) {}

    // Runs at the start of every document, in every frame, unless restricted below.
    std::string source;
    // Set for a script that only the client's own top-level documents may run:
    // the engine runs it in the top frame of documents whose URL matches one of
    // these patterns ("scheme://host/*"), and nowhere else. An engine that cannot
    // restrict scripts by URL leaves such a script out.
    std::optional<std::vector<std::string>> onlyInTopDocumentsAt;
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
