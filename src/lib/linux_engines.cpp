// Linux platform start: the chosen engine's platform, with GTK started for it.
#include "src/lib/linux_engines.h"

#include "engines/chromium/chromium_platform.h"
#include "engines/gtk/engine_choice.h"
#include "engines/gtk/engine_environment.h"
#include "engines/gtk/gtk_start.h"
#include "engines/webkitgtk/webkitgtk_module.h"

namespace quill::startup {

Result<std::unique_ptr<host::Platform>> createPlatformWith(
    host::WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    FindWebKitGtk findWebKitGtk) {
    QUILL_TRY(choice, host::chooseEngine(host::processEngineEnvironment()));
    if (choice.engine == host::Engine::Chromium) {
        return host::createChromiumPlatform(windows, configuration, std::move(choice.chromium),
                                            host::startGtk);
    }
    // Before the engine's libraries load or GTK starts threads of its own.
    host::applyRendererWorkaround();
    QUILL_TRY(entry, findWebKitGtk());
    QUILL_TRY(host::startGtk());
    Result<std::unique_ptr<host::Platform>> created = fail("the WebKitGTK engine made no platform");
    entry(windows, configuration, created);
    return created;
}

}  // namespace quill::startup

namespace quill::host {

Result<std::unique_ptr<Platform>> createPlatform(WindowLifecycle& windows,
                                                 const config::ConfigurationBundle& configuration) {
    return startup::createPlatformWith(windows, configuration, loadWebKitGtkModule);
}

}  // namespace quill::host
