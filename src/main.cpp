/*
 * Sets only the platform factory, so runClient uses its defaults elsewhere.
 */
#include "shell/engine.h"
#include "src/lib/startup.h"

int main() {
    quill::startup::StartupSeams seams;
    seams.platformFactory = quill::host::createPlatform;
    return quill::startup::runClient(seams);
}
