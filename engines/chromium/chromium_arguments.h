// The command line the client starts its Chromium with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/gtk/display_server.h"

namespace quill::host {

// Test builds only: fake camera and microphone, their prompts accepted, and
// loopback candidates allowed so that a call between two clients stays on
// 127.0.0.1. Every test-only switch is here and nowhere else.
inline constexpr std::string_view kTestCaptureSwitches[] = {
    "--use-fake-device-for-media-stream",
    "--use-fake-ui-for-media-stream",
    "--allow-loopback-in-peer-connection",
};

// The desktop entry's StartupWMClass, so the desktop groups the window with it.
inline constexpr std::string_view kWindowClass = "Quillvane";
// The app window's first document: empty, and with no script of the page, so the
// page-start scripts are registered before the first page of ours loads.
inline constexpr std::string_view kBlankAppPage = "data:text/html,";

struct ChromiumLaunch {
    std::string executable;
    std::string profileFolder;
    int width = 0, height = 0;  // the window's logical size
    bool runningAsRoot = false;
    bool testCaptureDevices = false;
    std::string hostResolverRules;  // --host-resolver-rules, when not empty
    // The server the client's GTK uses (chooseDisplayServer); Chromium's own
    // guess otherwise.
    std::optional<DisplayServer> displayServer;
};

// The browser's display server, named outright: its `--ozone-platform-hint=auto`
// follows XDG_SESSION_TYPE alone, so a Wayland compositor started without a
// session manager, and no Xwayland, would leave it looking for an X server.
std::string_view ozonePlatformSwitch(std::optional<DisplayServer> server);

// argv, the executable first. The DevTools pipe is fds 3 and 4 of the child; no
// port is opened.
std::vector<std::string> chromiumArguments(const ChromiumLaunch& launch);

inline constexpr std::string_view kRootSandboxNotice =
    "running as root: Chromium is started without its sandbox (--no-sandbox)";

}  // namespace quill::host
