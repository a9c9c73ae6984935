// The bridge's two transports: page requests (host/page_request.h) become calls
// with their replies, and replies go back the way their calls came: as the scheme
// request's response (HTTP) or as a script or channel in the page (posted).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/call.h"
#include "bridge/channel_hub.h"
#include "bridge/command_services.h"
#include "bridge/dispatcher.h"
#include "config/app_configuration.h"
#include "host/page_request.h"
#include "host/webview_bridge.h"

namespace quill::bridge {

// Which window holds each web view: the bridge's one record of web views, from the
// moment their page-start scripts are made until they are destroyed.
class WebviewWindows {
  public:
    void add(const std::string& webviewLabel, const std::string& windowLabel) {
        std::lock_guard lock(mutex_);
        windows_[webviewLabel] = windowLabel;
    }
    void remove(const std::string& webviewLabel) {
        std::lock_guard lock(mutex_);
        windows_.erase(webviewLabel);
    }
    std::optional<std::string> windowOf(const std::string& webviewLabel) const {
        std::lock_guard lock(mutex_);
        const auto found = windows_.find(webviewLabel);
        if (found == windows_.end()) return std::nullopt;
        return found->second;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> windows_;  // web view label -> window label
};

class Transports {
  public:
    // Everything given must outlive the transports and every reply they make.
    Transports(const config::ConfigurationBundle& configuration, host::WebviewHost& webviews,
               const WebviewWindows& windows, Dispatcher& dispatcher, ChannelHub& channels,
               CommandServices& services)
        : configuration_(configuration),
          webviews_(webviews),
          windows_(windows),
          dispatcher_(dispatcher),
          channels_(channels),
          services_(services) {}
    Transports(const Transports&) = delete;
    Transports& operator=(const Transports&) = delete;

    // On the main thread. A scheme request is answered through its responder
    // (perhaps later, from any thread); a posted message's reply is a script.
    void handle(host::PageRequest request, host::Responder respond);

  private:
    void schemeRequest(host::PageRequest request, host::Responder respond);
    void postedMessage(host::PageRequest message);
    // Where a posted call's reply goes: the document (script context) that posted it.
    struct PostedReplyTarget {
        std::string webviewLabel;
        std::string context;
        std::uint32_t callback = 0;
        std::uint32_t error = 0;
        bool channelAllowed = false;
    };
    void deliverPostedReply(const PostedReplyTarget& target, CommandResult result);

    const config::ConfigurationBundle& configuration_;
    host::WebviewHost& webviews_;
    const WebviewWindows& windows_;
    Dispatcher& dispatcher_;
    ChannelHub& channels_;
    CommandServices& services_;
};

}  // namespace quill::bridge
