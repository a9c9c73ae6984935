// Linux platform start: the chosen engine's platform, with GTK started for it.
#include "src/lib/linux_engines.h"

#include <utility>
#include <variant>

#include "base/diagnostics.h"
#include "engines/chromium/chromium_platform.h"
#include "engines/gtk/display_server.h"
#include "engines/gtk/engine_choice.h"
#include "engines/gtk/engine_environment.h"
#include "engines/gtk/gtk_start.h"
#include "engines/webkitgtk/webkitgtk_module.h"

namespace quill::startup {

Result<std::unique_ptr<host::Platform>> createPlatformWith(
    host::WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    FindWebKitGtk findWebKitGtk, std::optional<host::EarlyBrowser> early) {
    QUILL_TRY(choice, host::chooseEngine(host::processEngineEnvironment()));
    // Before GTK or the browser starts, so that both draw on the same server.
    const auto displayServer = host::chooseDisplayServer(host::processDisplayEnvironment());
    if (displayServer) host::applyDisplayServer(*displayServer);
    // Before the engines' libraries load or GTK starts threads of its own; the
    // browser ignores it.
    host::applyRendererWorkaround();
    if (choice.engine == host::Engine::Chromium) {
        QUILL_TRY(started,
                  host::createChromiumPlatform(
                      windows, configuration,
                      host::ChromiumStart{choice.chromium, displayServer, host::startGtkWithoutGl,
                                          choice.webKitGtkWhenBrowserFails, std::move(early)}));
        if (auto* platform = std::get_if<std::unique_ptr<host::Platform>>(&started)) {
            return std::move(*platform);
        }
        host::writeStandardErrorLine(host::webKitGtkFallbackLine(
            choice.chromium, std::get<host::BrowserDidNotStart>(started).why));
    }
    QUILL_TRY(entry, findWebKitGtk());
    // GTK may be up already, for a browser that did not start: then this returns at once.
    QUILL_TRY(host::startGtk());
    Result<std::unique_ptr<host::Platform>> created = fail("the WebKitGTK engine made no platform");
    entry(windows, configuration, created);
    return created;
}

host::PlatformFactory clientPlatformFactory(std::optional<host::EarlyBrowser> early) {
    // Shared, for the factory is copyable; the first platform made takes it.
    auto held = std::make_shared<std::optional<host::EarlyBrowser>>(std::move(early));
    return
        [held](host::WindowLifecycle& windows, const config::ConfigurationBundle& configuration) {
            return createPlatformWith(windows, configuration, host::loadWebKitGtkModule,
                                      std::exchange(*held, std::nullopt));
        };
}

}  // namespace quill::startup

namespace quill::host {

Result<std::unique_ptr<Platform>> createPlatform(WindowLifecycle& windows,
                                                 const config::ConfigurationBundle& configuration) {
    return startup::createPlatformWith(windows, configuration, loadWebKitGtkModule);
}

}  // namespace quill::host
