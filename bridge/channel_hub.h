// The bridge's channels: messages sent to the page as scripts, and the data left
// for the page to fetch.
#pragma once

#include "base/result.h"
#include "bridge/channels.h"
#include "shell/engine.h"

namespace quill::bridge {

class ChannelHub {
  public:
    explicit ChannelHub(host::PageHost& engine) : engine_(engine) {}
    ChannelHub(const ChannelHub&) = delete;
    ChannelHub& operator=(const ChannelHub&) = delete;

    Result<void> send(Channel& channel, ChannelBody body) {
        return engine_.evaluateScript(channel.webviewLabel(), channel.context(),
                                      channel.messageScript(cache_, std::move(body)));
    }
    ChannelDataCache& data() { return cache_; }
    // Data no fetch took went with the document.
    void dropDocument(const std::string& webviewLabel) { cache_.dropWebview(webviewLabel); }

  private:
    host::PageHost& engine_;
    ChannelDataCache cache_;
};

}  // namespace quill::bridge
