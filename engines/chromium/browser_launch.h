// What the client's browser is started with for a window: its command line,
// profile and log. The launcher, which starts the browser before the client is
// loaded, and the client derive it from the same inputs, so that the client can
// tell whether the browser it is handed is the one it would have started.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "engines/gtk/display_server.h"

namespace quill::host {

struct BrowserLaunchPlan {
    std::vector<std::string> argv;  // the executable first
    std::string profileFolder;      // created by planBrowserLaunch
    std::string logPath;            // the browser's own output (BrowserLog)
    bool runningAsRoot = false;     // then the sandbox is off (kRootSandboxNotice)
};

struct BrowserLaunchInputs {
    std::string executable;  // as chooseEngine found it
    std::string identifier;  // the application's; names its data folder
    std::optional<std::string> frontendOrigin;
    int width = 0, height = 0;  // the window's logical size
    std::optional<DisplayServer> displayServer;
};

// The plan for `inputs`, with the profile folder made (only the user may enter it).
Result<BrowserLaunchPlan> planBrowserLaunch(const BrowserLaunchInputs& inputs);

}  // namespace quill::host
