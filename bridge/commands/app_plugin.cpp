// The app plug-in: the application's identity and package kind.
#include "bridge/channels.h"
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"
#include "config/bundle_kind.h"
#include "config/semantic_version.h"

namespace quill::bridge {
namespace {

// The version of the desktop shell this host is built on (shell/ and bridge/).
inline constexpr const char* kShellVersion = "0.1.1";

struct AppListener final : Resource {
    AppListener(std::string name, std::uint32_t channel)
        : event(std::move(name)), handler(channel) {}
    std::string event;
    std::uint32_t handler;
};

}  // namespace

void registerAppPlugin(PluginRegistry& registry) {
    registry.plugin("app")
        .command("name",
                 [](CommandContext& context) {
                     return jsonResult(context.services().configuration().package.name);
                 })
        .command("version",
                 [](CommandContext& context) {
                     return jsonResult(config::formatSemanticVersion(
                         context.services().configuration().package.version));
                 })
        .command("identifier",
                 [](CommandContext& context) {
                     return jsonResult(context.services().configuration().app.identifier);
                 })
        .command("shell_version", [](CommandContext&) { return jsonResult(kShellVersion); })
        .command("bundle_type",
                 [](CommandContext&) {
                     const auto kind = config::bundleKind();
                     return jsonResult(kind ? nlohmann::json(*kind) : nlohmann::json(nullptr));
                 })
        .command("supports_multiple_windows", [](CommandContext&) { return jsonResult(true); })
        // Application listeners are kept like any page object (resource table, one
        // per id, gone with the page's document). Desktop windows of this host raise
        // no application-level events, so nothing is sent on their channels.
        .command("register_listener",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(event, context.args().required<std::string>("event"));
                     QUILL_TRY(handler, context.args().required<std::uint32_t>("handler",
                                                                               parseChannelValue));
                     auto listener = std::make_shared<AppListener>(event, handler);
                     QUILL_TRY(rid, context.services().resources().add(context.call().webviewLabel,
                                                                       std::move(listener)));
                     return jsonResult(rid);
                 })
        .command("remove_listener", [](CommandContext& context) -> CommandResult {
            QUILL_TRY(event, context.args().required<std::string>("event"));
            QUILL_TRY(id, context.args().required<std::uint32_t>("id"));
            ResourceTable& table = context.services().resources();
            QUILL_TRY(listener, table.get<AppListener>(id));
            if (listener->event != event) return ResourceTable::invalid(id);
            QUILL_TRY(table.close(id));
            return jsonResult(nullptr);
        });
}

}  // namespace quill::bridge
