// The host side of the HTTP transport: requests to the `ipc` scheme become call
// requests, and call results become responses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/call.h"

namespace quill::bridge {

struct HttpRequest {
    std::string method;
    std::string path;  // the URL's path, still percent-encoded, with its leading "/"
    HeaderList headers;
    Bytes body;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    Bytes body;
};

// A decimal unsigned 32-bit number: digits after an optional "+", at least one.
std::optional<std::uint32_t> parseIdNumber(std::string_view text);

// Header values must be visible ASCII or tab.
bool isHeaderString(std::string_view value);

// The media type of a Content-Type value, lower-cased and without parameters
// (parameters such as charset are accepted and ignored); nullopt when the value is
// not a media type.
std::optional<std::string> parseMediaType(std::string_view value);

// Any response of the handler: the two CORS headers are always present.
HttpResponse plainTextResponse(int status, std::string_view text);

// Checks a request in the fixed order and builds the call. OPTIONS and refused
// requests give the response to send at once. The labels name the web view the
// request came from; the caller has already found it. The call takes the request's
// headers and body over without copying them.
std::variant<CallRequest, HttpResponse> readHttpCall(HttpRequest request,
                                                     const std::string& windowLabel,
                                                     const std::string& webviewLabel);

// The response that answers a call with its result; raw bytes move into the body.
HttpResponse httpReply(CallResult result);

}  // namespace quill::bridge
