// The one-shot start-up hook: tell the page its server, open the main window.
#pragma once

#include "shell/shell.h"

namespace quill::startup {

host::SetupStep makeSetupStep();

}  // namespace quill::startup
