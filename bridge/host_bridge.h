// The host side of the page bridge, put together from parts that each own one
// thing: the transports (transports.h), dispatch with the allow-list
// (dispatcher.h), events (event_hub.h), channels (channel_hub.h) and the page
// resources (resource_table.h). The bridge itself only wires them: it is the
// shell's WebviewBridge and the commands' CommandServices.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "bridge/call.h"
#include "bridge/channel_hub.h"
#include "bridge/command_services.h"
#include "bridge/dispatcher.h"
#include "bridge/event_hub.h"
#include "bridge/invocation_key.h"
#include "bridge/names.h"
#include "bridge/page_scripts.h"
#include "bridge/plugin.h"
#include "bridge/reply.h"
#include "bridge/resource_table.h"
#include "bridge/transports.h"
#include "config/app_configuration.h"
#include "shell/engine.h"
#include "shell/shell.h"

namespace quill::bridge {

struct HostBridgeOptions {
    // The operating-system name the page sees.
    HostOs os = kThisHostOs;
    // How the engine's pages reach the host.
    host::PageAddressing addressing = kDefaultAddressing;
    // The engine's call request mark (Platform::callRequestMark); empty for none.
    std::string callRequestMark;
    // How the page scripts send calls (Platform::callRoute).
    host::CallRoute callRoute = host::CallRoute::RequestsFirst;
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
               host::PageHost& engine, const host::WindowDirectory& windows,
               HostBridgeOptions options = {});
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // host::WebviewBridge
    std::vector<host::PageScript> pageStartScripts(const std::string& windowLabel,
                                                   const std::string& webviewLabel) override;
    std::vector<std::string> hostSchemes() const override { return schemes_; }
    std::string callScheme() const override { return std::string(names::kIpcScheme); }
    std::vector<std::string> servedFiles() const override;
    void windowCreated(const std::string& windowLabel) override;
    void webviewCreated(const std::string& windowLabel, const std::string& webviewLabel) override;
    // host::PageEvents, straight from the engine
    void schemeRequest(host::SchemeRequest request, host::Responder respond) override {
        transports_.schemeRequest(std::move(request), std::move(respond));
    }
    void postedMessage(host::PostedMessage message) override {
        transports_.postedMessage(std::move(message));
    }
    void documentStarted(const std::string& webviewLabel) override;
    void windowEvent(const std::string& windowLabel, const host::WindowEvent& event) override {
        events_.windowEvent(windowLabel, event);
    }
    void windowDestroyed(const std::string& windowLabel) override;

    // The web view is gone: its page-side state goes with it (the shell's registry
    // forgets the web view right after).
    void webviewDestroyed(const std::string& webviewLabel);

    // Checks the key, the origin and the allow-list, then moves the call into its
    // command with the reply. A call with a wrong key is dropped unanswered.
    void dispatch(Call call, Reply reply) {
        dispatcher_.dispatch(std::move(call), std::move(reply), *this);
    }

    // CommandServices
    host::Desktop* desktop() override { return desktop_; }
    const host::WindowDirectory& windows() const override { return windows_; }
    const config::ConfigurationBundle& configuration() const override { return configuration_; }
    ResourceTable& resources() override { return resources_; }
    Result<std::uint32_t> listen(const std::string& webviewLabel, const std::string& event,
                                 const EventAddress& target, std::uint32_t handlerId) override {
        return events_.listen(webviewLabel, event, target, handlerId);
    }
    void unlisten(const std::string& webviewLabel, const std::string& event,
                  std::uint32_t eventId) override {
        events_.unlisten(webviewLabel, event, eventId);
    }
    Result<void> emit(const std::string& event,
                      const std::optional<std::string>& payload) override {
        return events_.emit(event, payload);
    }
    Result<void> emitTo(const EventAddress& target, const std::string& event,
                        const std::optional<std::string>& payload) override {
        return events_.emitTo(target, event, payload);
    }
    Result<void> sendOnChannel(Channel& channel, ChannelBody body) override {
        return channels_.send(channel, std::move(body));
    }
    ChannelDataCache& channelData() override { return channels_.data(); }
    bool isLocalOrigin(std::string_view origin) const override {
        return dispatcher_.isLocalOrigin(origin);
    }

    PluginRegistry& plugins() { return dispatcher_.plugins(); }
    ListenerRegistry& listeners() { return events_.listeners(); }

    // The host's window system for the commands; null where the host has none.
    void setDesktop(host::Desktop* desktop) { desktop_ = desktop; }

  private:
    const config::ConfigurationBundle& configuration_;
    const host::WindowDirectory& windows_;
    std::vector<std::string> schemes_;
    EventHub events_;
    ChannelHub channels_;
    ResourceTable resources_;
    Dispatcher dispatcher_;
    Transports transports_;
    std::optional<PageScripts> scripts_;
    host::Desktop* desktop_ = nullptr;
};

}  // namespace quill::bridge
