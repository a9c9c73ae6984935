// What passes between the shell and the page bridge: host scheme requests, posted
// page messages, window and web view events one way; scripts to evaluate the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "host/window_request.h"

namespace quill::host {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// A request to a host scheme, as HTTP: method, path (still percent-encoded),
// headers, body.
struct SchemeRequest {
    std::string webviewLabel;
    std::string scheme;
    std::string method;
    std::string path;
    HeaderPairs headers;
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status = 200;
    HeaderPairs headers;
    std::vector<std::uint8_t> body;
};

// Finishes a scheme request. Called at most once, from any thread: the platform
// carries the response to the main thread itself.
using SchemeResponder = std::function<void(SchemeResponse)>;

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
    // Queues work to run on the main thread; callable from any thread.
    virtual void postToMain(std::function<void()> task) = 0;

  protected:
    ~WebviewHost() = default;
};

// Implemented by the bridge; the shell and platform call it on the main thread.
class WebviewBridge {
  public:
    // Bridge scripts for a web view, before the window's own.
    virtual std::vector<PageScript> pageStartScripts(const std::string& windowLabel,
                                                     const std::string& webviewLabel) = 0;
    // Names of the host schemes the web view must route to handleSchemeRequest.
    virtual std::vector<std::string> hostSchemes() const = 0;
    virtual void handleSchemeRequest(SchemeRequest request, SchemeResponder respond) = 0;
    // A string from window.ipc.postMessage, with the URL of the posting document.
    virtual void handlePostedMessage(const std::string& webviewLabel, std::string text,
                                     std::string documentUrl) = 0;

    virtual void windowCreated(const std::string& windowLabel) = 0;
    virtual void webviewCreated(const std::string& windowLabel,
                                const std::string& webviewLabel) = 0;
    // A new document is being loaded: the old one's page-side state is gone.
    virtual void documentStarted(const std::string& webviewLabel) = 0;
    virtual void webviewDestroyed(const std::string& webviewLabel) = 0;
    virtual void windowEvent(const std::string& windowLabel, const WindowEvent& event) = 0;

  protected:
    ~WebviewBridge() = default;
};

}  // namespace quill::host
