// DevTools protocol messages as values: what the browser sends (a reply to one
// of our commands, or an event) and the command text we send. No I/O here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::host::devtools {

using Json = nlohmann::json;

// The browser's answer for a command it refused.
struct ProtocolError {
    std::int64_t code = 0;
    std::string message;
};

struct Reply {
    std::uint64_t id = 0;
    std::string sessionId;  // empty for the browser's own session
    std::expected<Json, ProtocolError> result;
};

struct Event {
    std::string method;
    std::string sessionId;
    Json params;  // always an object
};

using Incoming = std::variant<Reply, Event>;

// One message text (without its NUL). Errors name what was wrong with it. A
// lone surrogate among the text's escapes reads as U+FFFD.
Result<Incoming> decodeMessage(std::string_view text);

// {"id":..,"method":..,"params":..[,"sessionId":..]} as text, without the NUL.
std::string encodeCommand(std::uint64_t id, std::string_view method, const Json& params,
                          std::string_view sessionId);

// "the browser refused METHOD: MESSAGE (CODE)"
std::string refusalText(std::string_view method, const ProtocolError& error);

}  // namespace quill::host::devtools
