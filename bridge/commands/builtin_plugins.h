// The plug-ins built into the host, one file each in bridge/commands/.
#pragma once

#include "bridge/plugin.h"

namespace quill::bridge {

// Registers every built-in plug-in in page-start script order.
void registerBuiltInPlugins(PluginRegistry& registry);

// One per plug-in file; each adds its commands and page-start script.
void registerPathPlugin(PluginRegistry& registry);
void registerEventPlugin(PluginRegistry& registry);
void registerWindowPlugin(PluginRegistry& registry);
void registerWebviewPlugin(PluginRegistry& registry);
void registerAppPlugin(PluginRegistry& registry);
void registerImagePlugin(PluginRegistry& registry);
void registerResourcesPlugin(PluginRegistry& registry);
void registerMenuPlugin(PluginRegistry& registry);
void registerTrayPlugin(PluginRegistry& registry);
void registerChannelPlugin(PluginRegistry& registry);

}  // namespace quill::bridge
