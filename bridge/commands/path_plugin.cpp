// The path plug-in. Its commands are not written yet: until they are, every call
// to it answers "Command <name> not found". Its page-start script publishes the
// separator and delimiter of the host's system.
#include <nlohmann/json.hpp>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/path_rules.h"
#include "bridge/script_template.h"
#include "bridge/script_texts.h"

namespace quill::bridge {

void registerPathPlugin(PluginRegistry& registry) {
    const PathStyle style = nativePathStyle();
    const auto json = [](char c) { return nlohmann::json(std::string(1, c)).dump(); };
    registry.plugin("path").pageStartScript(fillTemplate(
        script_text::path_plugin,
        {{"sep", json(pathSeparator(style))}, {"delimiter", json(pathDelimiter(style))}}));
}

}  // namespace quill::bridge
