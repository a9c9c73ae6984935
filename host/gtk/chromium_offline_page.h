// The offline page on the Chromium engine. Until the window's first page commits,
// the page's main-frame document requests to the frontend origin are intercepted
// at the response stage; one that failed is answered with a redirect to a page of
// the host's own at http://offline.localhost/, which is not a local origin: its
// documents get no command through the bridge. That page's "Try again" calls a
// binding of its own, the one thing it can tell the host.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/gtk/devtools_client.h"
#include "host/gtk/first_page_retry.h"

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

    // "Try again" from a document of `origin` in frame `frameId`.
    void tryAgain(std::string_view origin, std::string_view frameId);

    // Whether a top-frame document at `url` is the first page (neither the
    // offline page nor the browser's own error page).
    static bool isFirstPage(std::string_view url);

  private:
    void attempt();
    void send(std::string_view method, devtools::Json params, const std::string& session);

    devtools::Client& client_;
    std::string pageSession_;
    std::string mainFrame_;
    std::string roomUrl_;
    std::string roomOrigin_;
    std::string html_;  // the page for the last failure
    FirstPageRetry retry_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill::host
