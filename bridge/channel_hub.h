// The bridge's channels: messages sent to the page as scripts, and the data left
// for the page to fetch.
#pragma once

#include "base/result.h"
#include "bridge/channels.h"
#include "shell/webview_bridge.h"

namespace quill::bridge {

class ChannelHub {
  public:
    explicit ChannelHub(host::WebviewHost& webviews) : webviews_(webviews) {}
    ChannelHub(const ChannelHub&) = delete;
    ChannelHub& operator=(const ChannelHub&) = delete;

    Result<void> send(Channel& channel, ChannelBody body) {
        return webviews_.evaluateScriptIn(channel.webviewLabel(), channel.context(),
                                          channel.messageScript(cache_, std::move(body)));
    }
    Result<void> close(Channel& channel) {
        return webviews_.evaluateScriptIn(channel.webviewLabel(), channel.context(),
                                          channel.closeScript());
    }
    ChannelDataCache& data() { return cache_; }
    // Data no fetch took went with the document.
    void dropDocument(const std::string& webviewLabel) { cache_.dropWebview(webviewLabel); }

  private:
    host::WebviewHost& webviews_;
    ChannelDataCache cache_;
};

}  // namespace quill::bridge
