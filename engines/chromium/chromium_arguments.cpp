#include "engines/chromium/chromium_arguments.h"

namespace quill::host {

std::string_view ozonePlatformSwitch(std::optional<DisplayServer> server) {
    if (!server) return "--ozone-platform-hint=auto";
    return *server == DisplayServer::Wayland ? "--ozone-platform=wayland" : "--ozone-platform=x11";
}

std::vector<std::string> chromiumArguments(const ChromiumLaunch& launch) {
    std::vector<std::string> argv = {
        launch.executable,
        "--remote-debugging-pipe",
        "--user-data-dir=" + launch.profileFolder,
        "--no-first-run",
        "--no-default-browser-check",
        "--class=" + std::string(kWindowClass),
        "--window-size=" + std::to_string(launch.width) + "," + std::to_string(launch.height),
        // Pages may start audio and video without a gesture, as on the other engines.
        "--autoplay-policy=no-user-gesture-required",
        std::string(ozonePlatformSwitch(launch.displayServer)),
        "--app=" + std::string(kBlankAppPage),
    };
    if (!launch.hostResolverRules.empty()) {
        argv.push_back("--host-resolver-rules=" + launch.hostResolverRules);
    }
    // Chromium refuses to start as root with its sandbox; a normal user keeps it.
    if (launch.runningAsRoot) argv.emplace_back("--no-sandbox");
    if (launch.testCaptureDevices) {
        for (const auto flag : kTestCaptureSwitches) argv.emplace_back(flag);
    }
    return argv;
}

}  // namespace quill::host
