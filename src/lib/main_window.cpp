/*
 * Fills the main window's request from the configured product name, a fixed page and fixed sizes,
 * and the caller's script, which is moved in as the only page-start script.
 */
#include "src/lib/main_window.h"

namespace quill::startup {

host::WindowRequest mainWindowRequest(const config::AppConfiguration& app,
                                      std::string bootstrapScript) {
    host::WindowRequest request;
    request.label = kMainWindowLabel;
    request.pagePath = "index.html";
    request.title = app.productName;
    request.innerSize = host::kMainWindowInnerSize;
    request.minInnerSize = host::LogicalSize{940, 600};
    request.pageStartScripts.push_back({std::move(bootstrapScript)});
    return request;
}

}  // namespace quill::startup
