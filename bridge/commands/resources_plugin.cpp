// The resources plug-in: the page lets go of an object it created.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"

namespace quill::bridge {

void registerResourcesPlugin(PluginRegistry& registry) {
    registry.plugin("resources").command("close", [](CommandContext& context) -> CommandResult {
        QUILL_TRY(rid, context.args().required<std::uint32_t>("rid"));
        QUILL_TRY(context.services().resources().close(rid));
        return jsonResult(nullptr);
    });
}

}  // namespace quill::bridge
