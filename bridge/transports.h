// The bridge's two transports: page traffic (shell/engine_events.h) becomes calls
// with their replies, and replies go back the way their calls came: as the scheme
// request's response (HTTP) or as a script or channel in the page (posted).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/call.h"
#include "bridge/channel_hub.h"
#include "bridge/command_services.h"
#include "bridge/dispatcher.h"
#include "bridge/http_transport.h"
#include "config/app_configuration.h"
#include "shell/engine.h"
#include "shell/engine_events.h"

namespace quill::bridge {

class Transports {
  public:
    // Everything given must outlive the transports and every reply they make.
    // Made on the main thread.
    Transports(const config::ConfigurationBundle& configuration, host::PageHost& engine,
               const host::WindowDirectory& windows, Dispatcher& dispatcher, ChannelHub& channels,
               CommandServices& services)
        : configuration_(configuration),
          engine_(engine),
          mainThread_([&engine](std::function<void()> task) {
              engine.post(std::move(task));
              return true;
          }),
          windows_(windows),
          dispatcher_(dispatcher),
          channels_(channels),
          services_(services) {}
    Transports(const Transports&) = delete;
    Transports& operator=(const Transports&) = delete;

    // On the main thread. A scheme request is answered through its responder
    // (perhaps later, from any thread); a posted message's reply is a script.
    void schemeRequest(host::SchemeRequest request, host::Responder respond);
    void postedMessage(host::PostedMessage message);

  private:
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
    host::PageHost& engine_;
    // Posted replies are scripts, which only the main thread may run.
    host::MainThread mainThread_;
    // The shell's record: which window holds each web view.
    const host::WindowDirectory& windows_;
    Dispatcher& dispatcher_;
    ChannelHub& channels_;
    CommandServices& services_;
    OriginCheck httpOrigins_;
};

}  // namespace quill::bridge
