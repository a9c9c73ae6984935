/*
 * Passes createPlatformWith a finder that returns the linked entry function directly, so this
 * lookup loads no module and does not fail.
 */
#include "engines/webkitgtk/webkitgtk_platform.h"
#include "src/lib/linux_engines.h"

namespace quill::startup {

Result<std::unique_ptr<host::Platform>> createPlatformWithLinkedWebKitGtk(
    host::WindowLifecycle& windows, const config::ConfigurationBundle& configuration) {
    return createPlatformWith(windows, configuration, [] {
        return Result<host::WebKitGtkEntry>(quillvane_create_webkitgtk_platform);
    });
}

}  // namespace quill::startup
