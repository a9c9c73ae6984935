// The channel plug-in: the page fetches channel data left in the cache.
#include "bridge/channels.h"
#include "bridge/commands/builtin_plugins.h"
#include "bridge/host_bridge.h"
#include "bridge/names.h"

namespace quill::bridge {

void registerChannelPlugin(PluginRegistry& registry) {
    registry.plugin(names::kChannelPlugin).command("fetch", [](CommandContext& context) {
        return fetchChannelData(context.bridge().channelCache(), context.call().headers);
    });
}

}  // namespace quill::bridge
