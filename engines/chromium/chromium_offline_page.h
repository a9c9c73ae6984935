// The offline page on the Chromium engine. Every attempt to load the window's
// first page is the host's own navigation, whose reply says whether it failed;
// after a failure the host navigates the window to a page of its own at
// http://offline.localhost/, answered through Fetch interception. That origin is
// not a local one: its documents get no command through the bridge. The page's
// "Try again" calls a binding of its own, the one thing it can tell the host.
// The same address and binding serve the stopped page, shown in the room page's
// place once its renderer has died too often; its Reload is the binding's call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engines/chromium/devtools/devtools_client.h"
#include "engines/gtk/first_page_retry.h"

namespace quill::host {

// The offline page's address and origin.
inline constexpr std::string_view kOfflineOrigin = "http://offline.localhost";
// The function the offline page calls for "Try again".
inline constexpr char kOfflineBinding[] = "__quillvaneOffline";

class ChromiumOfflinePage {
  public:
    // `roomUrl` is the first page; `mainFrame` the page's top frame id.
    ChromiumOfflinePage(devtools::Client& client, std::string pageSession, std::string mainFrame,
                        std::string roomUrl);
    ~ChromiumOfflinePage();
    ChromiumOfflinePage(const ChromiumOfflinePage&) = delete;
    ChromiumOfflinePage& operator=(const ChromiumOfflinePage&) = delete;

    // Fetch.enable patterns for the page's session while this lives.
    devtools::Json fetchPatterns() const;

    // A paused request of any session: true when it was this page's to answer.
    bool requestPaused(const devtools::Event& event);

    // Shows the stopped page in the room page's place. Its Reload runs `reloaded`
    // and then navigates to the first page as an attempt does (a failure shows
    // the offline page).
    void showStopped(std::function<void()> reloaded);

    // The reply to a navigation to the first page (the host's first one, or an
    // attempt): a failure shows the offline page and sets the next attempt.
    void navigated(const Result<devtools::Json>& reply);

    // Whether the offline page has been shown.
    bool shown() const { return !html_.empty(); }
    // Whether the stopped page is shown and its Reload not pressed yet.
    bool stoppedShown() const { return reloaded_ != nullptr; }

    // "Try again" (or the stopped page's Reload) from a document of `origin` in frame `frameId`.
    void tryAgain(std::string_view origin, std::string_view frameId);

    // Whether a top-frame document at `url` is the first page.
    static bool isFirstPage(std::string_view url);

  private:
    void attempt();
    void send(std::string_view method, devtools::Json params, const std::string& session);

    devtools::Client& client_;
    std::string pageSession_;
    std::string mainFrame_;
    std::string roomUrl_;
    std::string html_;                // the page for the last failure, or the stopped page
    std::function<void()> reloaded_;  // while the stopped page is shown
    FirstPageRetry retry_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill::host
