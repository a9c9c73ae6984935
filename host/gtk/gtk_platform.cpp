// Linux platform start: the chosen engine's platform, with GTK started for it.
#include "host/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include "host/gtk/chromium_platform.h"
#include "host/gtk/engine_choice.h"
#include "host/gtk/engine_environment.h"
#include "host/gtk/webkitgtk_module.h"

namespace quill::host {

Result<void> startGtk() {
    // gtk_init_check reports a missing display through its return value, where gtk_init would end
    // the process, so the caller gets an error it can show.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return fail(std::string("failed to initialize GTK: cannot open display ") +
                    (display ? display : "(DISPLAY is not set)"));
    }
    return {};
}

Result<std::unique_ptr<Platform>> createPlatformWith(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    FindWebKitGtk findWebKitGtk) {
    QUILL_TRY(choice, chooseEngine(processEngineEnvironment()));
    if (choice.engine == Engine::Chromium) {
        // startGtk is handed over uncalled; on this path nothing here starts GTK.
        return createChromiumPlatform(windows, configuration, std::move(choice.chromium), startGtk);
    }
    // Before the engine's libraries load or GTK starts threads of its own.
    applyRendererWorkaround();
    // The engine is looked up before GTK starts, so a failed lookup returns its own error before
    // GTK is asked for a display.
    QUILL_TRY(entry, findWebKitGtk());
    QUILL_TRY(startGtk());
    // The entry point returns void, so the result starts out as a failure: an entry that never
    // writes to it yields this error, not a null platform.
    Result<std::unique_ptr<Platform>> created = fail("the WebKitGTK engine made no platform");
    entry(windows, configuration, created);
    return created;
}

Result<std::unique_ptr<Platform>> createPlatform(WindowLifecycle& windows,
                                                 const config::ConfigurationBundle& configuration) {
    return createPlatformWith(windows, configuration, loadWebKitGtkModule);
}

}  // namespace quill::host
