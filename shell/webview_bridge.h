// What passes between the host and the page bridge: page requests
// (shell/page_request.h), window and web view events one way, straight from the
// platform (PageEvents); scripts to evaluate the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/page_request.h"
#include "shell/window_registry.h"
#include "shell/window_request.h"

namespace quill::host {

struct WindowEvent {
    enum class Kind {
        Resized,
        Moved,
        Focused,
        Blurred,
        CloseRequested,
        Destroyed,
        ThemeChanged,
        ScaleChanged,
        DragEntered,
        DragOver,
        DragDropped,
        DragLeft,
    };
    Kind kind = Kind::Resized;
    // Physical pixels: size for Resized and ScaleChanged, position for Moved and the
    // drag events (relative to the web view's top-left corner).
    std::int64_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    bool dark = false;                 // ThemeChanged
    double scaleFactor = 1.0;          // ScaleChanged
    std::vector<std::string> paths{};  // DragEntered, DragDropped: in the source's order
};

// Implemented by the shell for the bridge.
class WebviewHost {
  public:
    // Runs a script in the web view's current document (main thread only).
    virtual Result<void> evaluateScript(const std::string& webviewLabel,
                                        const std::string& script) = 0;
    // The same in the script context a posted message came from (PageRequest::
    // context); an empty context is the web view's current document.
    virtual Result<void> evaluateScriptIn(const std::string& webviewLabel,
                                          const std::string& context, const std::string& script) {
        (void)context;
        return evaluateScript(webviewLabel, script);
    }
    // Queues work to run on the main thread; callable from any thread.
    virtual void postToMain(std::function<void()> task) = 0;
    // Which windows and web views exist: the shell's record, read-only and readable
    // from any thread.
    virtual const WindowDirectory& windows() const = 0;

  protected:
    ~WebviewHost() = default;
};

// Page traffic and window events, from the platform straight to the bridge, on the
// main thread.
class PageEvents {
  public:
    // A scheme request with its responder, or a posted message (whose responder is
    // empty: its reply is a script the bridge runs in the page).
    virtual void handleRequest(PageRequest request, Responder respond) = 0;
    // A new document is being loaded: the old one's page-side state is gone.
    virtual void documentStarted(const std::string& webviewLabel) = 0;
    virtual void windowEvent(const std::string& windowLabel, const WindowEvent& event) = 0;
    // The window is gone with its web view: its Destroyed event is the last one.
    virtual void windowDestroyed(const std::string& windowLabel) = 0;

  protected:
    ~PageEvents() = default;
};

// Implemented by the bridge: the shell asks it for what a new web view needs and
// tells it what was created (for the page's events; the record of it is the
// shell's); the platform sends it the page events.
class WebviewBridge : public PageEvents {
  public:
    // Bridge scripts for a web view, before the window's own.
    virtual std::vector<PageScript> pageStartScripts(const std::string& windowLabel,
                                                     const std::string& webviewLabel) = 0;
    // Names of the host schemes the web view must route to handleRequest.
    virtual std::vector<std::string> hostSchemes() const = 0;

    virtual void windowCreated(const std::string& windowLabel) = 0;
    virtual void webviewCreated(const std::string& windowLabel,
                                const std::string& webviewLabel) = 0;

  protected:
    ~WebviewBridge() = default;
};

}  // namespace quill::host
