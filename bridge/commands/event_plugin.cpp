// The event plug-in: listen, unlisten, emit and emit_to, and the page's eventHelper.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/events.h"
#include "bridge/host_bridge.h"
#include "bridge/script_texts.h"

namespace quill::bridge {
namespace {

Result<std::string> eventName(const Arguments& args) {
    auto name = args.required<std::string>("event");
    if (!name) return name;
    if (!isValidEventName(*name)) return std::unexpected(args.invalid("event", kEventNameMessage));
    return name;
}

Result<EventAddress> target(const Arguments& args) {
    return args.required<EventAddress>("target", parseEventAddress);
}

Result<std::optional<std::string>> payload(const Arguments& args) {
    auto value = args.optional<nlohmann::json>("payload");
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<std::string>();
    return std::optional<std::string>(toJsonText(**value));
}

CommandResult nullResult(Result<void> done) {
    if (!done) return std::unexpected(done.error());
    return CallResult::json(nullptr);
}

}  // namespace

void registerEventPlugin(PluginRegistry& registry) {
    registry.plugin("event")
        .command("listen",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     auto event = eventName(args);
                     if (!event) return std::unexpected(event.error());
                     auto address = target(args);
                     if (!address) return std::unexpected(address.error());
                     auto handler = args.required<std::uint32_t>("handler");
                     if (!handler) return std::unexpected(handler.error());
                     auto id = context.bridge().listen(context.call().webviewLabel, *event,
                                                       *address, *handler);
                     if (!id) return std::unexpected(id.error());
                     return CallResult::json(*id);
                 })
        .command("unlisten",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     auto event = eventName(args);
                     if (!event) return std::unexpected(event.error());
                     auto id = args.required<std::uint32_t>("eventId");
                     if (!id) return std::unexpected(id.error());
                     context.bridge().unlisten(context.call().webviewLabel, *event, *id);
                     return CallResult::json(nullptr);
                 })
        .command("emit",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     auto event = eventName(args);
                     if (!event) return std::unexpected(event.error());
                     auto body = payload(args);
                     if (!body) return std::unexpected(body.error());
                     return nullResult(context.bridge().emit(*event, *body));
                 })
        .command("emit_to",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     auto address = target(args);
                     if (!address) return std::unexpected(address.error());
                     auto event = eventName(args);
                     if (!event) return std::unexpected(event.error());
                     auto body = payload(args);
                     if (!body) return std::unexpected(body.error());
                     return nullResult(context.bridge().emitTo(*address, *event, *body));
                 })
        .pageStartScript(std::string(script_text::event_plugin));
}

}  // namespace quill::bridge
