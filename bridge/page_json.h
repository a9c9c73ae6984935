// Parsing JSON that comes from the page. Arrays and objects nested deeper than
// kMaxJsonDepth are refused before anything is built: the parser itself does not
// recurse, but it keeps a pointer per open level, and dumping, destroying or
// walking a parsed value recurses, so the depth is bounded here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::bridge {

// Whether arrays and objects in `text` open more than kMaxJsonDepth levels at
// once, counting brackets outside strings. Text that is not JSON may be counted
// loosely; it fails to parse in any case.
bool nestsTooDeep(std::string_view text);

// Sees every parse event, as nlohmann's parser callback does; returning false
// drops the value (a dropped object member is left out).
using JsonParseHook =
    std::function<bool(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed)>;

// kJsonTooDeepMessage for text nested too deeply, the parser's message for text
// that is not JSON.
Result<nlohmann::json> parsePageJson(std::string_view text, const JsonParseHook& hook = {});

// The top-level members of an object that say where a call's answer goes, read
// without building anything else, in constant memory whatever the text's size or
// depth. Each is absent when missing, repeated or not a scalar.
struct CallEnvelope {
    std::optional<nlohmann::json> callback;
    std::optional<nlohmann::json> error;
    std::optional<nlohmann::json> key;
};
// Fails when the text is not a JSON object.
Result<CallEnvelope> readCallEnvelope(std::string_view text, std::string_view keyField);

}  // namespace quill::bridge
