// The client with one more plug-in, `probe` (tests/support/probe_plugin.h), and the
// allow-list entries that let the page call it. Used by the bridge's end-to-end tests.

#include "shell/engine.h"
#include "src/lib/linux_engines.h"
#include "src/lib/startup.h"
#include "tests/support/probe_plugin.h"

int main() {
    quill::startup::StartupSeams seams;
    seams.platformFactory = quill::startup::createPlatformWithLinkedWebKitGtk;
    seams.adjustConfiguration = quill::test_support::allowProbeCommands;
    seams.extraPlugins = quill::test_support::registerProbePlugin;
    return quill::startup::runClient(seams);
}
