// GTK's start, for both Linux engines: Chromium starts it while its browser starts,
// WebKitGTK before its first window.
#pragma once

#include "base/result.h"

namespace quill::host {

Result<void> startGtk();

}  // namespace quill::host
