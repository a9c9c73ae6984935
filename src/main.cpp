#include "shell/engine.h"
#include "src/lib/startup.h"
#ifndef _WIN32
#include "src/lib/linux_engines.h"
#endif

int main() {
    quill::startup::StartupSeams seams;
#ifdef _WIN32
    seams.platformFactory = quill::host::createPlatform;
#else
    // Before any thread or child exists: the browser the launcher started, if any.
    seams.platformFactory =
        quill::startup::clientPlatformFactory(quill::host::EarlyBrowser::take());
#endif
    return quill::startup::runClient(seams);
}
