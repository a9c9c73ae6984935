// The host side of the HTTP transport: requests to the `ipc` scheme become call
// requests, and call results become responses.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/call.h"

namespace quill::bridge {

using host::PageResponse;
using host::SchemeRequest;

// A decimal unsigned 32-bit number: digits after an optional "+", at least one.
std::optional<std::uint32_t> parseIdNumber(std::string_view text);

// Header values must be visible ASCII or tab.
bool isHeaderString(std::string_view value);

// The media type of a Content-Type value, lower-cased and without parameters
// (parameters such as charset are accepted and ignored); nullopt when the value is
// not a media type.
std::optional<std::string> parseMediaType(std::string_view value);

// Any response of the handler: the two CORS headers are always present.
PageResponse plainTextResponse(int status, std::string_view text);

// Whether an Origin header's text is a URL. A page sends the same origin with
// every call, so the last text found to be one is kept and not parsed again.
// One per transport, on its thread.
class OriginCheck {
  public:
    bool isUrl(std::string_view origin);

  private:
    std::string lastUrl_;
};

// Checks a scheme request in the fixed order and builds the call. OPTIONS and
// refused requests fail with the response to send at once. The window label names
// the window of the request's web view; the caller has already found it. The call
// takes the request's labels, headers and body over without copying them, from the
// request where the caller holds it.
std::expected<Call, PageResponse> readHttpCall(SchemeRequest&& request, std::string windowLabel,
                                               OriginCheck& origins);

// The response that answers a call with its outcome; raw bytes move into the body.
PageResponse httpReply(CommandResult result);

}  // namespace quill::bridge
