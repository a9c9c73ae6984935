// The webview plug-in. Its commands are not written yet: until they are, every call
// to it answers "Command <name> not found".
#include "bridge/commands/builtin_plugins.h"

namespace quill::bridge {

void registerWebviewPlugin(PluginRegistry& registry) {
    registry.plugin("webview");
}

}  // namespace quill::bridge
