#include "engines/chromium/devtools/devtools_messages.h"

#include <optional>

#include "base/unicode.h"

namespace quill::host::devtools {
namespace {

// A member that is absent or of another type reads as the fallback.
std::string stringMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Result<Incoming> decodeMessage(std::string_view text) {
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded()) {
        // Rare: only a message with a lone surrogate is read twice.
        if (const auto repaired = replaceLoneSurrogateEscapes(text)) {
            message = Json::parse(*repaired, nullptr, false);
        }
    }
    if (message.is_discarded()) return fail("browser message is not JSON");
    if (!message.is_object()) return fail("browser message is not a JSON object");
    std::string sessionId = stringMember(message, "sessionId");

    if (const auto id = message.find("id"); id != message.end()) {
        if (!id->is_number_unsigned()) return fail("browser reply has no command id");
        Reply reply{id->get<std::uint64_t>(), std::move(sessionId), Json::object()};
        if (const auto error = message.find("error"); error != message.end()) {
            if (!error->is_object()) return fail("browser reply has a malformed error");
            ProtocolError refused{0, stringMember(*error, "message")};
            if (const auto code = error->find("code");
                code != error->end() && code->is_number_integer()) {
                refused.code = code->get<std::int64_t>();
            }
            reply.result = std::unexpected(std::move(refused));
        } else if (const auto result = message.find("result"); result != message.end()) {
            if (!result->is_object()) return fail("browser reply has a malformed result");
            reply.result = std::move(*result);
        }
        return reply;
    }

    if (const auto method = message.find("method");
        method != message.end() && method->is_string()) {
        Event event{method->get<std::string>(), std::move(sessionId), Json::object()};
        if (const auto params = message.find("params"); params != message.end()) {
            if (!params->is_object()) return fail("browser event has malformed parameters");
            event.params = std::move(*params);
        }
        return event;
    }
    return fail("browser message is neither a reply nor an event");
}

std::string encodeCommand(std::uint64_t id, std::string_view method, const Json& params,
                          std::string_view sessionId) {
    Json command = {{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.empty()) command["sessionId"] = sessionId;
    // Text the page made (scripts, header values) may hold invalid UTF-8; the
    // browser reads JSON, so such bytes go as U+FFFD instead of failing the dump.
    return command.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string refusalText(std::string_view method, const ProtocolError& error) {
    return "the browser refused " + std::string(method) + ": " + error.message + " (" +
           std::to_string(error.code) + ")";
}

}  // namespace quill::host::devtools
