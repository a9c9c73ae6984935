// The channel plug-in: the page fetches channel data left in the cache.
#include "bridge/channels.h"
#include "bridge/commands/builtin_plugins.h"
#include "bridge/host_bridge.h"
#include "bridge/names.h"

namespace quill::bridge {

void registerChannelPlugin(PluginRegistry& registry) {
    registry.plugin(names::kChannelPlugin).command("fetch", [](CommandContext& context) {
        const CallRequest& call = context.call();
        return fetchChannelData(
            context.bridge().channelCache(), call.headers,
            ChannelFetcher{call.webviewLabel, context.bridge().isLocalOrigin(call.origin)});
    });
}

}  // namespace quill::bridge
