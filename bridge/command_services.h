// What commands may use of the host: the window system, events, channels, the
// page's resources and the configuration. Commands never see the bridge itself,
// its transports, dispatch or registries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/channels.h"
#include "bridge/events.h"
#include "bridge/resource_table.h"
#include "config/app_configuration.h"
#include "shell/engine.h"
#include "shell/window_registry.h"

namespace quill::bridge {

class CommandServices {
  public:
    // The host's window system; null where the host has none.
    virtual host::Desktop* desktop() = 0;
    // Which windows and web views exist: the shell's record.
    virtual const host::WindowDirectory& windows() const = 0;
    virtual const config::ConfigurationBundle& configuration() const = 0;
    // Objects the pages created; each page's go when its document does.
    virtual ResourceTable& resources() = 0;

    // Events. Payloads are JSON texts; nullopt means no payload.
    virtual Result<std::uint32_t> listen(const std::string& webviewLabel, const std::string& event,
                                         const EventAddress& target, std::uint32_t handlerId) = 0;
    virtual void unlisten(const std::string& webviewLabel, const std::string& event,
                          std::uint32_t eventId) = 0;
    virtual Result<void> emit(const std::string& event,
                              const std::optional<std::string>& payload) = 0;
    virtual Result<void> emitTo(const EventAddress& target, const std::string& event,
                                const std::optional<std::string>& payload) = 0;

    // Channels: messages to the page, and the data the page fetches later.
    virtual Result<void> sendOnChannel(Channel& channel, ChannelBody body) = 0;
    virtual ChannelDataCache& channelData() = 0;
    virtual bool isLocalOrigin(std::string_view origin) const = 0;

  protected:
    ~CommandServices() = default;
};

}  // namespace quill::bridge
