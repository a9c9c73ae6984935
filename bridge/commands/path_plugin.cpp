// The path plug-in. Its commands are not written yet: until they are, every call
// to it answers "Command <name> not found".
#include "bridge/commands/builtin_plugins.h"

namespace quill::bridge {

void registerPathPlugin(PluginRegistry& registry) {
    registry.plugin("path");
}

}  // namespace quill::bridge
