// What a page sends the host, as every engine builds it: one request type for host
// scheme requests and for posted page messages, and one response type.
//
// An engine adapter does three things and nothing else:
//   1. fill a PageRequest from the engine's request or posted message (use rawPath
//      for the path of a scheme URL);
//   2. for a scheme request, make a Responder whose delivery runs on any thread,
//      carries the response to the main thread and finishes the engine's request
//      there (or releases it unanswered when given nullopt);
//   3. hand both to the bridge's PageEvents::handleRequest on the main thread.
#pragma once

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

struct PageRequest {
    enum class Kind {
        Scheme,  // a request to a host scheme, as HTTP
        Posted,  // a string from window.ipc.postMessage
    };
    Kind kind = Kind::Scheme;
    std::string webviewLabel;
    // Scheme: the scheme's name, the method, the URL's path still percent-encoded
    // (without query and fragment) and the request headers.
    std::string scheme;
    std::string method;
    std::string path;
    HeaderList headers;
    // Scheme: the request body. Posted: the message text (UTF-8).
    Bytes body;
    // Posted: the URL of the document that posted the message.
    std::string documentUrl;
    // Posted: the engine's opaque handle of the script context (document and
    // world) that posted the message, so that its reply runs there and not in the
    // top document; empty where the engine replies in the view's current document.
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
// consumes it, so a request is answered at most once by construction. Callable
// from any thread: the delivery it was made with carries the answer to the main
// thread.
//
// Dropping it (explicitly, or by destroying it unsent) releases the request
// unanswered: the engine ends it when its document goes. A default-made responder
// (posted messages have none) does nothing either way.
inline std::optional<PageResponse> releaseUnanswered() {
    return std::nullopt;
}
class Responder final : public Once<PageResponse, releaseUnanswered> {
  public:
    using Once::Once;
};

}  // namespace quill::host
