// The page's traffic to the host: messages posted through the binding, and
// requests to the host schemes, held by Fetch interception until the bridge has
// answered them. Everything the page sends the bridge goes through here.
#pragma once

#include <memory>
#include <string>

#include "engines/chromium/chromium_page.h"
#include "engines/chromium/devtools/devtools_client.h"
#include "shell/engine.h"
#include "shell/engine_events.h"

namespace quill::host {

class ChromiumPageTraffic {
  public:
    // Hands `page`'s traffic to `pages` as the traffic of web view
    // `webviewLabel` from now on; answers to requests go out on `mainThread`. The
    // client and the page must outlive this; answers that come after it are
    // dropped.
    ChromiumPageTraffic(devtools::Client& client, ChromiumPage& page, PageEvents& pages,
                        std::string webviewLabel, MainThread mainThread);
    ~ChromiumPageTraffic();
    ChromiumPageTraffic(const ChromiumPageTraffic&) = delete;
    ChromiumPageTraffic& operator=(const ChromiumPageTraffic&) = delete;

  private:
    void bindingCalled(const devtools::Event& event);
    void requestPaused(const devtools::Event& event);
    void forward(SchemeRequest incoming, std::string requestId, std::string session);
    Responder responder(std::string requestId, std::string session);

    devtools::Client& client_;
    ChromiumPage& page_;
    PageEvents& pages_;
    std::string webviewLabel_;
    MainThread mainThread_;
    // Cleared when this goes: answers still on their way check it first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill::host
