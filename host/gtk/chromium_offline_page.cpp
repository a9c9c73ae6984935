#include "host/gtk/chromium_offline_page.h"

#include "host/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

using devtools::Json;

constexpr char kTryAgainCall[] = "window.__quillvaneOffline('try-again');";
// Nothing but its own inline style and script, also for the page-start scripts'
// own requests: nothing it runs can reach a host scheme.
constexpr char kPolicy[] =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "form-action 'none'; base-uri 'none'; frame-ancestors 'none'";

std::string originOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    return url.substr(0, url.find('/', scheme + 3));
}

std::string base64(std::string_view text) {
    GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size()));
    return encoded.get();
}

}  // namespace

ChromiumOfflinePage::ChromiumOfflinePage(devtools::Client& client, std::string pageSession,
                                         std::string mainFrame, std::string roomUrl)
    : client_(client),
      pageSession_(std::move(pageSession)),
      mainFrame_(std::move(mainFrame)),
      roomUrl_(std::move(roomUrl)),
      roomOrigin_(originOf(roomUrl_)),
      retry_([this] { attempt(); }) {}

ChromiumOfflinePage::~ChromiumOfflinePage() {
    *alive_ = false;
}

Json ChromiumOfflinePage::fetchPatterns() const {
    return Json::array(
        {{{"urlPattern", roomOrigin_ + "/*"},
          {"resourceType", "Document"},
          {"requestStage", "Response"}},
         {{"urlPattern", std::string(kOfflineOrigin) + "/*"}, {"requestStage", "Request"}}});
}

bool ChromiumOfflinePage::isFirstPage(std::string_view url) {
    return !url.starts_with(std::string(kOfflineOrigin) + "/") &&
           !url.starts_with("chrome-error:") && !url.starts_with("about:");
}

void ChromiumOfflinePage::send(std::string_view method, Json params, const std::string& session) {
    client_.send(method, std::move(params), session, [](Result<Json>) {});
}

bool ChromiumOfflinePage::requestPaused(const devtools::Event& event) {
    const std::string requestId = event.params.value("requestId", "");
    const Json& request = event.params.value("request", Json::object());
    const std::string url = request.value("url", "");
    if (url.starts_with(std::string(kOfflineOrigin) + "/")) {
        // Only the top document of the page's session, and only once there is
        // something to say; anything else at this address does not exist.
        const bool page = event.sessionId == pageSession_ && !html_.empty() &&
                          event.params.value("resourceType", "") == "Document" &&
                          event.params.value("frameId", "") == mainFrame_ &&
                          url == std::string(kOfflineOrigin) + "/";
        Json headers = Json::array({{{"name", "Cache-Control"}, {"value", "no-store"}}});
        if (page) {
            headers.push_back({{"name", "Content-Type"}, {"value", "text/html; charset=utf-8"}});
            headers.push_back({{"name", "Content-Security-Policy"}, {"value", kPolicy}});
        }
        send("Fetch.fulfillRequest",
             {{"requestId", requestId},
              {"responseCode", page ? 200 : 404},
              {"responseHeaders", std::move(headers)},
              {"body", page ? base64(html_) : std::string()}},
             event.sessionId);
        return true;
    }
    const bool failed = event.params.contains("responseErrorReason");
    if (!failed || event.sessionId != pageSession_ ||
        event.params.value("frameId", "") != mainFrame_ || !url.starts_with(roomOrigin_ + "/")) {
        return false;  // the server answered, or not the first page: as it is
    }
    const std::string detail = netErrorName(event.params.value("responseErrorReason", ""));
    const auto failure = classifyNetError(detail, FirstPageRetry::networkAvailable());
    if (!failure) {
        retry_.ended();
        return false;
    }
    const auto pause = retry_.failed(url, detail);
    html_ = offlinePageHtml(*failure, url, detail, pause, kTryAgainCall);
    // A redirect rather than the page itself: the failed address is the frontend
    // origin, whose documents the bridge serves. The browser's error page never
    // shows, and the redirect leaves no entry in the history.
    send("Fetch.fulfillRequest",
         {{"requestId", requestId},
          {"responseCode", 302},
          {"responseHeaders",
           Json::array({{{"name", "Location"}, {"value", std::string(kOfflineOrigin) + "/"}},
                        {{"name", "Cache-Control"}, {"value", "no-store"}}})}},
         event.sessionId);
    return true;
}

void ChromiumOfflinePage::tryAgain(std::string_view origin, std::string_view frameId) {
    if (origin != kOfflineOrigin || frameId != mainFrame_ || html_.empty()) return;
    retry_.attemptNow();
}

void ChromiumOfflinePage::attempt() {
    // In place of the offline page, so that Back never leads to it.
    client_.send("Runtime.evaluate",
                 {{"expression", "location.replace(" + Json(roomUrl_).dump() + ")"}}, pageSession_,
                 [this, alive = alive_](Result<Json> reply) {
                     if (!*alive) return;
                     if (!reply || reply->contains("exceptionDetails")) {
                         send("Page.navigate", {{"url", roomUrl_}}, pageSession_);
                     }
                 });
}

}  // namespace quill::host
