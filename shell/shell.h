// The portable desktop shell: owns the configuration, the windows by label (its
// WindowRegistry, the one record of them) and the one-shot setup hook; drives a
// Platform for everything native.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/app_configuration.h"
#include "shell/platform.h"
#include "shell/webview_bridge.h"
#include "shell/window_registry.h"
#include "shell/window_request.h"

namespace quill::host {

class App {
  public:
    virtual Result<void> createWindow(const WindowRequest& request) = 0;
    virtual const config::ConfigurationBundle& configuration() const = 0;

  protected:
    ~App() = default;
};

using SetupStep = std::function<Result<void>(App&)>;

// Scripts the shell registers in every window before the window's own.
using PageStartScriptProvider =
    std::function<std::vector<std::string>(const std::string& windowLabel)>;

class Shell final : public App, public WebviewHost, private WindowLifecycle {
  public:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    void setSetupStep(SetupStep step) { setup_ = std::move(step); }
    void setPageStartScriptProvider(PageStartScriptProvider provider) {
        bridgeScripts_ = std::move(provider);
    }
    // The page bridge: its scripts and schemes for every web view the shell creates;
    // the platform sends it the page events directly. It must outlive the shell's
    // event loop.
    void setWebviewBridge(WebviewBridge& bridge);

    Result<void> evaluateScript(const std::string& webviewLabel,
                                const std::string& script) override;
    Result<void> evaluateScriptIn(const std::string& webviewLabel, const std::string& context,
                                  const std::string& script) override;
    void postToMain(std::function<void()> task) override;
    const WindowDirectory& windows() const override { return windows_; }

    // Takes the configuration and creates the platform (event loop and engine).
    Result<void> build(config::ConfigurationBundle configuration, const PlatformFactory& factory);

    // Runs the event loop until the last window is gone. An error means the
    // setup hook failed; its text is "error encountered during setup hook: ...".
    Result<void> run();

    Result<void> createWindow(const WindowRequest& request) override;
    const config::ConfigurationBundle& configuration() const override { return configuration_; }

    Platform* platform() { return platform_.get(); }

  private:
    void windowDestroyed(const std::string& label) override;
    void webviewClosed(const std::string& webviewLabel) override {
        windows_.removeWebview(webviewLabel);
    }
    void runSetupOnce();

    config::ConfigurationBundle configuration_;
    std::unique_ptr<Platform> platform_;
    std::optional<SetupStep> setup_;
    PageStartScriptProvider bridgeScripts_;
    WebviewBridge* webviewBridge_ = nullptr;
    WindowRegistry windows_;
    std::optional<Error> setupError_;
};

}  // namespace quill::host
