// The host side of the page bridge: receives calls on both transports, checks and
// dispatches them, delivers replies, events and channel messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call.h"
#include "bridge/channels.h"
#include "bridge/command_services.h"
#include "bridge/dropped_call_log.h"
#include "bridge/events.h"
#include "bridge/invocation_key.h"
#include "bridge/local_origins.h"
#include "bridge/page_scripts.h"
#include "bridge/plugin.h"
#include "bridge/reply.h"
#include "bridge/resource_table.h"
#include "config/app_configuration.h"
#include "config/url.h"
#include "host/desktop.h"
#include "host/diagnostics.h"
#include "host/webview_bridge.h"

namespace quill::bridge {

struct HostBridgeOptions {
    HostOs os = kThisHostOs;
    // Where the diagnostic lines about dropped calls go (standard error).
    host::LineSink diagnostics;
    // Fills the plug-in registry; the built-in plug-ins when empty.
    std::function<void(PluginRegistry&)> registerPlugins;
};

class HostBridge final : public host::WebviewBridge, public CommandServices {
  public:
    // The configuration must outlive the bridge. Registers the built-in plug-ins
    // and fills the page-start scripts with the key.
    HostBridge(InvocationKey key, const config::ConfigurationBundle& configuration,
               host::WebviewHost& webviews, HostBridgeOptions options = {});
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // host::WebviewBridge
    std::vector<host::PageScript> pageStartScripts(const std::string& windowLabel,
                                                   const std::string& webviewLabel) override;
    std::vector<std::string> hostSchemes() const override;
    void handleRequest(host::PageRequest request, host::Responder respond) override;
    void windowCreated(const std::string& windowLabel) override;
    void webviewCreated(const std::string& windowLabel, const std::string& webviewLabel) override;
    void documentStarted(const std::string& webviewLabel) override;
    void webviewDestroyed(const std::string& webviewLabel) override;
    void windowEvent(const std::string& windowLabel, const host::WindowEvent& event) override;

    // Checks the key, the origin and the allow-list, then moves the call into its
    // command with the reply. A call with a wrong key is dropped unanswered.
    void dispatch(Call call, Reply reply);

    // CommandServices
    host::Desktop* desktop() override { return desktop_; }
    const config::ConfigurationBundle& configuration() const override { return configuration_; }
    ResourceTable& resources() override { return resources_; }
    Result<std::uint32_t> listen(const std::string& webviewLabel, const std::string& event,
                                 const EventAddress& target, std::uint32_t handlerId) override;
    void unlisten(const std::string& webviewLabel, const std::string& event,
                  std::uint32_t eventId) override;
    Result<void> emit(const std::string& event, const std::optional<std::string>& payload) override;
    Result<void> emitTo(const EventAddress& target, const std::string& event,
                        const std::optional<std::string>& payload) override;
    Result<void> sendOnChannel(Channel& channel, ChannelBody body) override;
    ChannelDataCache& channelData() override { return cache_; }
    bool isLocalOrigin(std::string_view origin) const override;

    Result<void> emitWindowEvent(const std::string& windowLabel, const std::string& event,
                                 const std::optional<std::string>& payload);
    Result<void> closeChannel(Channel& channel);

    Result<void> evaluate(const std::string& webviewLabel, const std::string& script);

    PluginRegistry& plugins() { return plugins_; }
    ListenerRegistry& listeners() { return listeners_; }
    ChannelDataCache& channelCache() { return cache_; }

    // The host's window system for the commands; null where the host has none.
    void setDesktop(host::Desktop* desktop) { desktop_ = desktop; }

  private:
    std::optional<std::string> windowOf(const std::string& webviewLabel) const;
    void handleSchemeRequest(host::PageRequest request, host::Responder respond);
    void handlePostedMessage(host::PageRequest message);
    void deliverPostedReply(const std::string& webviewLabel, std::uint32_t callback,
                            std::uint32_t error, bool channelAllowed, CommandResult result);
    template <typename Filter>
    Result<void> deliver(const std::string& event, const std::optional<std::string>& payload,
                         Filter&& accepts);

    const config::ConfigurationBundle& configuration_;
    host::WebviewHost& webviews_;
    DroppedCallLog dropped_;
    InvocationKey key_;
    PluginRegistry plugins_;
    std::optional<PageScripts> scripts_;
    std::vector<std::string> schemes_;
    LocalOrigins localOrigins_;

    mutable std::mutex webviewsMutex_;
    std::map<std::string, std::string> webviewWindows_;  // web view label -> window label

    ListenerRegistry listeners_;
    ChannelDataCache cache_;
    ResourceTable resources_;
    host::Desktop* desktop_ = nullptr;
    std::atomic<std::uint32_t> nextEventId_{0};
};

}  // namespace quill::bridge
