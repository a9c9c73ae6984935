/*
 * Fills one registry by calling the plug-ins' register functions in turn; moving a line also moves
 * that plug-in's place in the page-start script order.
 */
#include "bridge/commands/builtin_plugins.h"

namespace quill::bridge {

void registerBuiltInPlugins(PluginRegistry& registry) {
    registerPathPlugin(registry);
    registerEventPlugin(registry);
    registerWindowPlugin(registry);
    registerWebviewPlugin(registry);
    registerAppPlugin(registry);
    registerImagePlugin(registry);
    registerResourcesPlugin(registry);
    registerMenuPlugin(registry);
    registerTrayPlugin(registry);
    registerChannelPlugin(registry);
}

}  // namespace quill::bridge
