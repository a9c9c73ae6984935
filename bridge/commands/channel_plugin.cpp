// The channel plug-in: the page fetches channel data left in the cache.
#include "bridge/channels.h"
#include "bridge/commands/builtin_plugins.h"
#include "bridge/names.h"
#include "bridge/plugin.h"

namespace quill::bridge {

void registerChannelPlugin(PluginRegistry& registry) {
    registry.plugin(names::kChannelPlugin).command("fetch", [](CommandContext& context) {
        const Call& call = context.call();
        return fetchChannelData(
            context.services().channelData(), call.headers,
            ChannelFetcher{call.webviewLabel, context.services().isLocalOrigin(call.origin)});
    });
}

}  // namespace quill::bridge
