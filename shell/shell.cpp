#include "shell/shell.h"

namespace quill::host {

Result<void> Shell::build(config::ConfigurationBundle configuration,
                          const PlatformFactory& factory) {
    if (!factory) return fail("no platform to build the shell on");
    configuration_ = std::move(configuration);
    QUILL_TRY(platform, factory(*this, configuration_));
    platform_ = std::move(platform);
    if (webviewBridge_) platform_->connectPages(*webviewBridge_);
    return {};
}

void Shell::setWebviewBridge(WebviewBridge& bridge) {
    webviewBridge_ = &bridge;
    if (platform_) platform_->connectPages(bridge);
}

Result<void> Shell::run() {
    if (!platform_) return fail("the shell has not been built");
    platform_->run([this] { runSetupOnce(); });
    if (setupError_) return std::unexpected(*setupError_);
    return {};
}

void Shell::runSetupOnce() {
    if (!setup_) return;
    // Taken out before it runs, so it can never run twice.
    SetupStep step = std::move(*setup_);
    setup_.reset();
    if (auto result = step(*this); !result) {
        setupError_ = Error{"error encountered during setup hook: " + result.error().message};
        platform_->quit();
    }
}

Result<void> Shell::createWindow(const WindowRequest& request) {
    // Held from here on, and given up again if the window does not open. The
    // platform may report events for the window while creating it.
    QUILL_TRY(slot, windows_.reserve(request.label));
    QUILL_TRY(url, config::resolvePagePath(configuration_.app, request.pagePath));

    NativeWindowSpec windowSpec;
    windowSpec.label = request.label;
    windowSpec.title = request.title;
    windowSpec.innerSize = request.innerSize;
    windowSpec.minInnerSize = request.minInnerSize;
    windowSpec.url = std::move(url);
    // One web view per window, under the window's label.
    if (webviewBridge_) {
        windowSpec.pageStartScripts =
            webviewBridge_->pageStartScripts(request.label, request.label);
        windowSpec.hostSchemes = webviewBridge_->hostSchemes();
        windowSpec.callScheme = webviewBridge_->callScheme();
        windowSpec.servedFiles = webviewBridge_->servedFiles();
    }
    windowSpec.pageStartScripts.insert(windowSpec.pageStartScripts.end(),
                                       request.pageStartScripts.begin(),
                                       request.pageStartScripts.end());
    windowSpec.icon = &configuration_.defaultWindowIcon;

    // The web view is known before its window is created: its first requests may
    // come while the platform creates it.
    slot.addWebview(request.label);
    QUILL_TRY(platform_->createWindow(windowSpec));
    std::move(slot).confirm();
    if (webviewBridge_) {
        webviewBridge_->windowCreated(request.label);
        webviewBridge_->webviewCreated(request.label, request.label);
    }
    return {};
}

void Shell::windowDestroyed(const std::string& label) {
    // The bridge has had the window's last event from the platform and dropped its
    // page state already.
    windows_.remove(label);
    // Nothing vetoes the exit request once the last window is gone.
    if (windows_.empty()) platform_->quit();
}

}  // namespace quill::host
