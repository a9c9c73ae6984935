#include "engines/chromium/chromium_page_traffic.h"

#include <glib.h>

#include <optional>
#include <vector>

#include "engines/chromium/devtools/devtools_protocol.h"
#include "engines/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

using devtools::Event;
using devtools::Json;

Bytes decodeBase64(const std::string& text) {
    gsize size = 0;
    GCharPtr bytes(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &size)));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.get());
    return Bytes(data, data + size);
}

}  // namespace

ChromiumPageTraffic::ChromiumPageTraffic(devtools::Client& client, ChromiumPage& page,
                                         PageEvents& pages, std::string webviewLabel,
                                         MainThread mainThread)
    : client_(client),
      page_(page),
      pages_(pages),
      webviewLabel_(std::move(webviewLabel)),
      mainThread_(std::move(mainThread)) {
    client_.onAnyEvent("Runtime.bindingCalled", [this](const Event& e) { bindingCalled(e); });
    client_.onAnyEvent("Fetch.requestPaused", [this](const Event& e) { requestPaused(e); });
}

ChromiumPageTraffic::~ChromiumPageTraffic() {
    *alive_ = false;
}

void ChromiumPageTraffic::bindingCalled(const Event& event) {
    const std::string name = event.params.value("name", "");
    const ExecutionContext* caller =
        page_.context(event.sessionId, event.params.value("executionContextId", 0));
    if (name == kOfflineBinding) {
        if (caller) page_.offlineTryAgain(event.sessionId, *caller);
        return;
    }
    // The origin of the document that called, whichever frame it is in.
    std::string origin = caller ? caller->origin : std::string();
    // The offline page is the host's, not the client's: nothing of it reaches the bridge.
    if (name != kBindingName || origin == kOfflineOrigin) return;
    PostedMessage message;
    message.webviewLabel = webviewLabel_;
    message.text = event.params.value("payload", "");
    message.documentUrl = std::move(origin);
    message.context = caller ? caller->uniqueId : std::string();
    pages_.postedMessage(std::move(message));
}

void ChromiumPageTraffic::requestPaused(const Event& event) {
    if (page_.requestPausedHere(event)) return;
    const std::string requestId = event.params.value("requestId", "");
    const Json& request = event.params.value("request", Json::object());
    const std::string url = request.value("url", "");
    const std::string session = event.sessionId;
    auto ours = page_.hostRequests().match(url);
    if (!ours) {
        // Not the host's: it goes on, and a NAME.localhost address fails in the
        // browser's resolver (hostResolverRules).
        client_.send("Fetch.continueRequest", {{"requestId", requestId}}, session,
                     [](Result<Json>) {});
        return;
    }
    SchemeRequest incoming;
    incoming.webviewLabel = webviewLabel_;
    incoming.scheme = std::move(ours->scheme);
    incoming.method = request.value("method", "GET");
    incoming.path = rawPath(ours->url);
    const Json headers = request.value("headers", Json::object());
    for (const auto& [name, value] : headers.items()) {
        if (value.is_string()) incoming.headers.emplace_back(name, value.get<std::string>());
    }
    if (const auto entries = request.find("postDataEntries");
        entries != request.end() && entries->is_array()) {
        for (const auto& entry : *entries) {
            if (incoming.body.size() >= kSchemeBodyReadLimit) break;
            const auto bytes = decodeBase64(entry.value("bytes", ""));
            incoming.body.insert(incoming.body.end(), bytes.begin(), bytes.end());
        }
    } else if (request.value("hasPostData", false)) {
        // The body was too large to come with the event.
        client_.call<devtools::RequestPostData>(
            "Fetch.getRequestPostData", {{"requestId", requestId}}, session,
            [this, alive = alive_, incoming = std::move(incoming), requestId,
             session](Result<devtools::RequestPostData> data) mutable {
                if (!*alive) return;
                if (data) {
                    incoming.body = data->base64Encoded
                                        ? decodeBase64(data->postData)
                                        : Bytes(data->postData.begin(), data->postData.end());
                }
                forward(std::move(incoming), requestId, session);
            });
        return;
    }
    forward(std::move(incoming), requestId, session);
}

void ChromiumPageTraffic::forward(SchemeRequest incoming, std::string requestId,
                                  std::string session) {
    if (incoming.body.size() > kSchemeBodyReadLimit) incoming.body.resize(kSchemeBodyReadLimit);
    pages_.schemeRequest(std::move(incoming), responder(std::move(requestId), std::move(session)));
}

// The responder may run later on any thread; the answer goes out on the main one.
Responder ChromiumPageTraffic::responder(std::string requestId, std::string session) {
    return Responder([this, alive = alive_, mainThread = mainThread_,
                      requestId = std::move(requestId),
                      session = std::move(session)](std::optional<PageResponse> response) mutable {
        // Released unanswered: the request ends with its document.
        if (!response) return;
        (void)mainThread.run([this, alive = std::move(alive), requestId = std::move(requestId),
                              session = std::move(session), response = std::move(*response)] {
            if (!*alive) return;
            Json headers = Json::array();
            for (const auto& [name, value] : response.headers) {
                headers.push_back({{"name", name}, {"value", value}});
            }
            client_.send("Fetch.fulfillRequest",
                         {{"requestId", requestId},
                          {"responseCode", response.status},
                          {"responseHeaders", std::move(headers)},
                          {"body", devtools::encodeBase64(response.body)}},
                         session, [](Result<Json>) {});
        });
    });
}

}  // namespace quill::host
