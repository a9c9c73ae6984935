/*
 * Makes a step that captures nothing: the environment and configuration are read when the step
 * runs, and createWindow's result becomes its own.
 */
#include "src/lib/setup_step.h"

#include "src/lib/bootstrap_script.h"
#include "src/lib/main_window.h"
#include "src/lib/server_address.h"

namespace quill::startup {

host::SetupStep makeSetupStep() {
    return [](host::App& app) -> Result<void> {
        const std::string script = composeBootstrapScript(resolveServerAddress());
        return app.createWindow(mainWindowRequest(app.configuration().app, script));
    };
}

}  // namespace quill::startup
