// The event plug-in: listen, unlisten, emit and emit_to, and the page's eventHelper.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/events.h"
#include "bridge/plugin.h"
#include "bridge/script_texts.h"

namespace quill::bridge {
namespace {

// The commands here read their event name through this function, so a name that fails
// isValidEventName never reaches the services.
Result<std::string> eventName(const Arguments& args) {
    QUILL_TRY(name, args.required<std::string>("event"));
    if (!isValidEventName(name)) return std::unexpected(args.invalid("event", kEventNameMessage));
    return name;
}

Result<EventAddress> target(const Arguments& args) {
    return args.required<EventAddress>("target", parseEventAddress);
}

// Without a payload the result is a success holding nullopt, not an error. A given value is turned
// back into JSON text, so the string hi travels with its quotes.
Result<std::optional<std::string>> payload(const Arguments& args) {
    QUILL_TRY(value, args.optional<nlohmann::json>("payload"));
    if (!value) return std::optional<std::string>();
    return std::optional<std::string>(toJsonText(*value));
}

// Gives a call without a value an answer for the page: an error passes through, success becomes
// JSON null.
CommandResult nullResult(Result<void> done) {
    QUILL_TRY(std::move(done));
    return CallResult::json(nullptr);
}

}  // namespace

// The handlers read and check all their arguments before calling the services, so a bad argument
// leaves no listener behind and sends no event. Listeners are tied to the calling web view's
// label.
void registerEventPlugin(PluginRegistry& registry) {
    registry.plugin("event")
        .command("listen",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     QUILL_TRY(event, eventName(args));
                     QUILL_TRY(address, target(args));
                     QUILL_TRY(handler, args.required<std::uint32_t>("handler"));
                     QUILL_TRY(id, context.services().listen(context.call().webviewLabel, event,
                                                             address, handler));
                     // The page must keep this id: unlisten takes it back as "eventId", together
                     // with the same event name.
                     return CallResult::json(id);
                 })
        .command("unlisten",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     QUILL_TRY(event, eventName(args));
                     QUILL_TRY(id, args.required<std::uint32_t>("eventId"));
                     // This call reports nothing, so the page gets null whether or not the id
                     // named a listener.
                     context.services().unlisten(context.call().webviewLabel, event, id);
                     return CallResult::json(nullptr);
                 })
        .command("emit",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     QUILL_TRY(event, eventName(args));
                     QUILL_TRY(body, payload(args));
                     return nullResult(context.services().emit(event, body));
                 })
        .command("emit_to",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     // The target is read before the event here, so when both are bad the page
                     // hears about the target; listen reports the event first.
                     QUILL_TRY(address, target(args));
                     QUILL_TRY(event, eventName(args));
                     QUILL_TRY(body, payload(args));
                     return nullResult(context.services().emitTo(address, event, body));
                 })
        .pageStartScript(std::string(script_text::event_plugin));
}

}  // namespace quill::bridge
