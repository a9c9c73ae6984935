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
#include "shell/engine.h"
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

// What the shell asks of the bridge (implemented by the bridge): what a new web
// view needs, and what was created (for the page's events; the record of it is
// the shell's). The engine sends the bridge the page events (PageEvents).
class WebviewBridge : public PageEvents {
  public:
    // Bridge scripts for a web view, before the window's own.
    virtual std::vector<PageScript> pageStartScripts(const std::string& windowLabel,
                                                     const std::string& webviewLabel) = 0;
    // Names of the host schemes the web view must route to schemeRequest.
    virtual std::vector<std::string> hostSchemes() const = 0;
    // The one of them that carries calls; empty when there is none.
    virtual std::string callScheme() const { return {}; }
    // The files (named without the leading "/") that the other host schemes
    // answer with content; they answer any other request "not found" from its
    // address alone.
    virtual std::vector<std::string> servedFiles() const = 0;

    virtual void windowCreated(const std::string& windowLabel) = 0;
    virtual void webviewCreated(const std::string& windowLabel,
                                const std::string& webviewLabel) = 0;

  protected:
    ~WebviewBridge() = default;
};

class Shell final : public App, private WindowLifecycle {
  public:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    void setSetupStep(SetupStep step) { setup_ = std::move(step); }
    // The page bridge: its scripts and schemes for every web view the shell creates;
    // the platform sends it the page events directly. It must outlive the shell's
    // event loop.
    void setWebviewBridge(WebviewBridge& bridge);

    // Which windows and web views exist: read-only, readable from any thread.
    const WindowDirectory& windows() const { return windows_; }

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
    WebviewBridge* webviewBridge_ = nullptr;
    WindowRegistry windows_;
    std::optional<Error> setupError_;
};

}  // namespace quill::host
