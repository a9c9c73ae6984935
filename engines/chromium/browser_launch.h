// What the client's browser is started with for a window: its command line,
// profile and log. The launcher, which starts the browser before the client is
// loaded, and the client derive it from the same inputs, so that the client can
// tell whether the browser it is handed is the one it would have started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engines/gtk/display_server.h"

namespace quill::host {

// What the browser's own frame (its title bar, drawn inside the window it is asked
// for) adds to the page area, in logical pixels, as the last run measured it.
struct WindowFrame {
    std::int64_t width = 0, height = 0;
    bool operator==(const WindowFrame&) const = default;
};
inline constexpr char kWindowFrameFile[] = "chromium-frame";
// "WIDTH HEIGHT", each 0 to 999, with an optional line end; nullopt otherwise.
std::optional<WindowFrame> parseWindowFrame(std::string_view text);
std::string formatWindowFrame(const WindowFrame& frame);

struct BrowserLaunchPlan {
    std::vector<std::string> argv;  // the executable first
    std::string profileFolder;      // created by planBrowserLaunch
    std::string logPath;            // the browser's own output (BrowserLog)
    std::string framePath;          // where the frame is kept between runs
    // The frame the window was asked for with, when one was kept: the page area
    // then opens at the size asked for, without a resize.
    std::optional<WindowFrame> frame;
    bool runningAsRoot = false;  // then the sandbox is off (kRootSandboxNotice)
};

struct BrowserLaunchInputs {
    std::string executable;  // as chooseEngine found it
    std::string identifier;  // the application's; names its data folder
    std::optional<std::string> frontendOrigin;
    int width = 0, height = 0;  // the window's logical size
    std::optional<DisplayServer> displayServer;
};

// The plan for `inputs`, with the profile folder made (only the user may enter it).
// The window is asked for at the page area's size with the kept frame added.
Result<BrowserLaunchPlan> planBrowserLaunch(const BrowserLaunchInputs& inputs);

// Keeps the frame for the next run's plan; a failure only costs that run a resize.
void keepWindowFrame(const std::string& framePath, const WindowFrame& frame);

}  // namespace quill::host
