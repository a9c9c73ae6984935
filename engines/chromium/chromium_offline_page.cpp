#include "engines/chromium/chromium_offline_page.h"

#include <utility>

#include "engines/chromium/devtools/devtools_protocol.h"
#include "shell/renderer_recovery.h"

namespace quill::host {
namespace {

using devtools::Json;

constexpr char kTryAgainCall[] = "window.__quillvaneOffline('try-again');";
constexpr char kReloadCall[] = "window.__quillvaneOffline('reload');";
// Nothing but its own inline style and script, also for the page-start scripts'
// own requests: nothing it runs can reach a host scheme.
constexpr char kPolicy[] =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "form-action 'none'; base-uri 'none'; frame-ancestors 'none'";

}  // namespace

ChromiumOfflinePage::ChromiumOfflinePage(devtools::Client& client, std::string pageSession,
                                         std::string mainFrame, std::string roomUrl)
    : client_(client),
      pageSession_(std::move(pageSession)),
      mainFrame_(std::move(mainFrame)),
      roomUrl_(std::move(roomUrl)),
      retry_([this] { attempt(); }) {}

ChromiumOfflinePage::~ChromiumOfflinePage() {
    *alive_ = false;
}

Json ChromiumOfflinePage::fetchPatterns() const {
    return Json::array(
        {{{"urlPattern", std::string(kOfflineOrigin) + "/*"}, {"requestStage", "Request"}}});
}

bool ChromiumOfflinePage::isFirstPage(std::string_view url) {
    // Neither the offline page, nor the browser's error page for a failed
    // attempt, nor the app window's empty document from before the first
    // navigation (data:) or a blank one.
    return !url.starts_with(std::string(kOfflineOrigin) + "/") &&
           !url.starts_with("chrome-error:") && !url.starts_with("about:") &&
           !url.starts_with("data:");
}

void ChromiumOfflinePage::send(std::string_view method, Json params, const std::string& session) {
    client_.send(method, std::move(params), session, [](Result<Json>) {});
}

bool ChromiumOfflinePage::requestPaused(const devtools::Event& event) {
    const std::string requestId = event.params.value("requestId", "");
    const Json& request = event.params.value("request", Json::object());
    const std::string url = request.value("url", "");
    if (!url.starts_with(std::string(kOfflineOrigin) + "/")) return false;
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
          {"body", page ? devtools::encodeBase64(html_) : std::string()}},
         event.sessionId);
    return true;
}

void ChromiumOfflinePage::navigated(const Result<Json>& reply) {
    // The browser's own words: its net error name, or why it took no navigation.
    const std::string detail = reply ? reply->value("errorText", "") : reply.error().message;
    if (detail.empty()) return;  // it loads; its commit ends this page's work
    auto failure = reply ? classifyNetError(detail, FirstPageRetry::networkAvailable())
                         : std::optional(LoadFailure::Unreachable);
    if (!failure) {
        retry_.ended();
        return;
    }
    reloaded_ = nullptr;
    const auto pause = retry_.failed(roomUrl_, detail);
    html_ = offlinePageHtml(*failure, roomUrl_, detail, pause, kTryAgainCall);
    // Not the page in the failed document's place: that address is the frontend
    // origin, whose documents the bridge serves.
    send("Page.navigate", {{"url", std::string(kOfflineOrigin) + "/"}}, pageSession_);
}

void ChromiumOfflinePage::showStopped(std::function<void()> reloaded) {
    reloaded_ = std::move(reloaded);
    html_ = stoppedPageHtml(kReloadCall);
    send("Page.navigate", {{"url", std::string(kOfflineOrigin) + "/"}}, pageSession_);
}

void ChromiumOfflinePage::tryAgain(std::string_view origin, std::string_view frameId) {
    if (origin != kOfflineOrigin || frameId != mainFrame_ || html_.empty()) return;
    // Once: the next call is the offline page's, should the room page fail to load.
    if (auto reloaded = std::exchange(reloaded_, nullptr)) reloaded();
    retry_.attemptNow();
}

void ChromiumOfflinePage::attempt() {
    client_.send("Page.navigate", {{"url", roomUrl_}}, pageSession_,
                 [this, alive = alive_](Result<Json> reply) {
                     if (*alive) navigated(reply);
                 });
}

}  // namespace quill::host
