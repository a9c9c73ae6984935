// The seam between the portable shell and one platform's window system and web
// view engine. Each build implements createPlatform(): src/lib/linux_engines.cpp
// (the engine choice) and engines/webview2/webview2_platform.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/app_configuration.h"
#include "shell/desktop.h"
#include "shell/webview_bridge.h"
#include "shell/window_request.h"

namespace quill::host {

// A window as the platform creates it: the request with its page address resolved
// and its full list of page-start scripts (bridge scripts first, the window's own
// last).
struct NativeWindowSpec {
    std::string label;
    std::string title;
    LogicalSize innerSize;
    std::optional<LogicalSize> minInnerSize;
    std::string url;
    std::vector<PageScript> pageStartScripts;
    const config::WindowIcon* icon = nullptr;
    // Schemes whose requests go to PageEvents::handleRequest.
    std::vector<std::string> hostSchemes;
};

// What a platform tells the shell about its windows' lives.
class WindowLifecycle {
  public:
    virtual void windowDestroyed(const std::string& label) = 0;
    // The page closed itself: its web view is gone, its window stays.
    virtual void webviewClosed(const std::string& webviewLabel) = 0;

  protected:
    ~WindowLifecycle() = default;
};

// Where page events go while no bridge is connected: scheme requests are answered
// with 404 (never left hanging), the rest is ignored.
class UnservedPages final : public PageEvents {
  public:
    void handleRequest(PageRequest request, Responder respond) override {
        if (request.kind == PageRequest::Kind::Scheme) std::move(respond).send({404, {}, {}});
    }
    void documentStarted(const std::string&) override {}
    void windowEvent(const std::string&, const WindowEvent&) override {}
    void windowDestroyed(const std::string&) override {}
};

// How pages of the engine reach the host: WebKitGTK's form (host schemes as
// NAME://localhost/, posted messages through its script message handler) or the
// form of the Chromium-based engines (http://NAME.localhost/, a function the host
// publishes behind window.ipc).
enum class PageAddressing { OwnSchemes, LocalhostNames };

// The platform owns its native windows and web views. It reports their lives to
// the shell (WindowLifecycle) and their page traffic and window events straight to
// the bridge it is connected to (PageEvents); each platform does both only through
// pages() and reportWindowDestroyed().
class Platform {
  public:
    explicit Platform(WindowLifecycle& windows) : windows_(windows) {}
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    // The bridge that gets every page event from here on (main thread). It must
    // outlive the event loop.
    void connectPages(PageEvents& pages) { pages_ = &pages; }

    virtual PageAddressing pageAddressing() const {
#ifdef _WIN32
        return PageAddressing::LocalhostNames;
#else
        return PageAddressing::OwnSchemes;
#endif
    }

    virtual Result<void> createWindow(const NativeWindowSpec& windowSpec) = 0;
    // Runs the event loop on the calling (main) thread; firstReady runs once when
    // the loop is first ready. Returns when quit() has been called.
    virtual void run(std::function<void()> firstReady) = 0;
    virtual void quit() = 0;
    // Queues work to run on the main thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs a script in the current document of a web view (main thread only).
    virtual Result<void> evaluateScript(const std::string& webviewLabel,
                                        const std::string& script) {
        (void)webviewLabel, (void)script;
        return fail("this platform cannot evaluate scripts");
    }
    // Runs a script in one script context of a web view (PageRequest::context);
    // engines that give no contexts run it in the current document.
    virtual Result<void> evaluateScriptIn(const std::string& webviewLabel,
                                          const std::string& context, const std::string& script) {
        (void)context;
        return evaluateScript(webviewLabel, script);
    }
    // The window system for the host commands; null where the platform offers none.
    virtual Desktop* desktop() {
        return nullptr;
    }
    // Why the event loop ended, when it was not the last window closing but the
    // engine going away under the client (a browser process that died).
    virtual std::optional<std::string> engineLost() const {
        return std::nullopt;
    }

  protected:
    PageEvents& pages() {
        return *pages_;
    }
    // A window is gone: the bridge sends its Destroyed event and forgets its web
    // view first, then the shell forgets the window (and quits after the last).
    void reportWindowDestroyed(const std::string& label) {
        pages_->windowDestroyed(label);
        windows_.windowDestroyed(label);
    }
    void reportWebviewClosed(const std::string& webviewLabel) {
        windows_.webviewClosed(webviewLabel);
    }

  private:
    WindowLifecycle& windows_;
    UnservedPages unserved_;
    PageEvents* pages_ = &unserved_;
};

using PlatformFactory = std::function<Result<std::unique_ptr<Platform>>(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration)>;

// The platform of this build.
Result<std::unique_ptr<Platform>> createPlatform(WindowLifecycle& windows,
                                                 const config::ConfigurationBundle& configuration);

}  // namespace quill::host
