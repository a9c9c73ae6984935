// What an engine tells the host: the page's traffic and its window's events go to
// the bridge (PageEvents), the windows' lives to the shell (WindowLifecycle).
//
// An engine hands the bridge each kind of page traffic through its own call:
//   - a request to a host scheme, as HTTP (SchemeRequest), with the Responder
//     that answers it; the responder may be sent later, from any thread, and
//     carries the response to the main thread itself (MainThread, engine.h);
//   - a string the page posted (PostedMessage), which has no responder: its reply
//     is a script the bridge runs in the page.
// Use rawPath for the path of a scheme URL; read at most kSchemeBodyReadLimit bytes
// of a body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/once.h"

namespace quill::host {

using Bytes = std::vector<std::uint8_t>;
// Header lists keep the order and spelling they arrived with.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// How much of a host-scheme request body an engine reads at most. The bridge
// refuses bodies larger than its own bound (just below this), so a longer body
// is cut where it is read instead of being copied whole into the host.
inline constexpr std::size_t kSchemeBodyReadLimit = (std::size_t{16} << 20) + 1;

// A request to a host scheme.
struct SchemeRequest {
    std::string webviewLabel;
    // The scheme's name, the method, the URL's path still percent-encoded (without
    // query and fragment) and the request headers.
    std::string scheme;
    std::string method;
    std::string path;
    HeaderList headers;
    Bytes body;
};

// A string from window.ipc.postMessage.
struct PostedMessage {
    std::string webviewLabel;
    // The message (UTF-8).
    std::string text;
    // The URL of the document that posted it.
    std::string documentUrl;
    // The engine's opaque handle of the script context (document and world) that
    // posted it, so that its reply runs there and not in the top document; empty
    // where the engine replies in the view's current document.
    std::string context;
};

struct PageResponse {
    int status = 200;
    HeaderList headers;
    Bytes body;
};

// The path of a URL as it was sent (still percent-encoded), without query or
// fragment; "/" when the URL has none.
std::string rawPath(std::string_view url);

// The one answer to one scheme request (base/once.h): move-only, and sending
// consumes it. Callable from any thread: the delivery it was made with carries
// the answer to the main thread.
//
// Dropping it (explicitly, or by destroying it unsent) releases the request
// unanswered: the engine ends it when its document goes.
inline std::optional<PageResponse> releaseUnanswered() {
    return std::nullopt;
}
class Responder final : public Once<PageResponse, releaseUnanswered> {
  public:
    using Once::Once;
};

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

// Page traffic and window events, from the engine straight to the bridge, on the
// main thread.
class PageEvents {
  public:
    virtual void schemeRequest(SchemeRequest request, Responder respond) = 0;
    virtual void postedMessage(PostedMessage message) = 0;
    // A new document is being loaded: the old one's page-side state is gone.
    virtual void documentStarted(const std::string& webviewLabel) = 0;
    virtual void windowEvent(const std::string& windowLabel, const WindowEvent& event) = 0;
    // The window is gone with its web view: its Destroyed event is the last one.
    virtual void windowDestroyed(const std::string& windowLabel) = 0;

  protected:
    ~PageEvents() = default;
};

// What an engine tells the shell about its windows' lives.
class WindowLifecycle {
  public:
    virtual void windowDestroyed(const std::string& label) = 0;
    // The page closed itself: its web view is gone, its window stays.
    virtual void webviewClosed(const std::string& webviewLabel) = 0;

  protected:
    ~WindowLifecycle() = default;
};

}  // namespace quill::host
