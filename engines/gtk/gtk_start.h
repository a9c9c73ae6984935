// GTK's start, for both Linux engines: Chromium starts it while its browser starts,
// WebKitGTK before its first window.
#pragma once

#include "base/result.h"

namespace quill::host {

Result<void> startGtk();

// The same for a client whose pages another process draws (Chromium): GTK shows
// only menus, dialogs and the tray, so GDK does not load the GL driver to choose
// its visuals, work that would take the processor from the browser as it starts.
Result<void> startGtkWithoutGl();

}  // namespace quill::host
