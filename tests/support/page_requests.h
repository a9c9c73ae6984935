// Page requests and replies for tests that drive the bridge the way an engine does.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "bridge/reply.h"
#include "shell/engine_events.h"

namespace quill::test_support {

inline host::SchemeRequest schemeRequest(std::string webviewLabel, std::string scheme,
                                         std::string method, std::string path,
                                         host::HeaderList headers = {}, host::Bytes body = {}) {
    host::SchemeRequest request;
    request.webviewLabel = std::move(webviewLabel);
    request.scheme = std::move(scheme);
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

inline host::PostedMessage postedMessage(std::string webviewLabel, std::string_view text,
                                         std::string documentUrl) {
    host::PostedMessage message;
    message.webviewLabel = std::move(webviewLabel);
    message.text.assign(text);
    message.documentUrl = std::move(documentUrl);
    return message;
}

// A responder that keeps the response it is sent (the response stays as it was
// when the request is dropped).
inline host::Responder respondInto(host::PageResponse& out) {
    return host::Responder([&out](std::optional<host::PageResponse> response) {
        if (response) out = std::move(*response);
    });
}

// A reply that keeps the outcome it is sent (nothing when the call is dropped).
inline bridge::Reply replyInto(std::optional<bridge::CommandResult>& out) {
    return bridge::Reply([&out](std::optional<bridge::CommandResult> result) {
        if (result) out = std::move(*result);
    });
}

}  // namespace quill::test_support
