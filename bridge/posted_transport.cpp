#include "bridge/posted_transport.h"

#include <array>
#include <charconv>

#include "bridge/call_limits.h"
#include "bridge/json_scan.h"
#include "bridge/names.h"
#include "bridge/script_template.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

std::string typeName(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "boolean";
        case json::value_t::string:
            return "string";
        case json::value_t::array:
            return "array";
        case json::value_t::object:
            return "object";
        case json::value_t::number_float:
            return "floating point number";
        default:
            return "integer";
    }
}

std::string invalidType(const json& value, std::string_view expected) {
    return "invalid type: " + typeName(value) + ", expected " + std::string(expected);
}

Result<std::uint32_t> readU32(const json& value) {
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::uint64_t>() <= 0xFFFFFFFFull) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return fail("invalid value: integer " + value.dump() + ", expected u32");
    }
    return fail(invalidType(value, "u32"));
}

// The members of a message's options that the host reads. Null is no options.
Result<void> readOptions(const json& options, Call& call) {
    if (options.is_null()) return {};
    if (!options.is_object()) return fail(invalidType(options, "struct Options"));
    if (const auto headers = options.find("headers");
        headers != options.end() && !headers->is_null()) {
        if (!headers->is_object()) return fail(invalidType(*headers, "a map"));
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string()) return fail(invalidType(value, "a string"));
            call.headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (const auto blocked = options.find("customProtocolIpcBlocked");
        blocked != options.end() && !blocked->is_null()) {
        if (!blocked->is_boolean()) return fail(invalidType(*blocked, "a boolean"));
        call.customProtocolIpcBlocked = blocked->get<bool>();
    }
    return {};
}

// Options as the page's own script sends them, {"customProtocolIpcBlocked":BOOL},
// read in place. False, with `scan` where it was, for any other form.
bool readPlainOptions(JsonScan& scan, Call& call) {
    JsonScan ahead = scan;
    if (!ahead.take('{')) return false;
    const auto name = ahead.plainString();
    if (!name || *name != "customProtocolIpcBlocked" || !ahead.take(':')) return false;
    const auto flag = ahead.valueText();
    if (!flag || (*flag != "true" && *flag != "false") || !ahead.take('}')) return false;
    call.customProtocolIpcBlocked = *flag == "true";
    scan = ahead;
    return true;
}

// A message past a bound is not built: only the fields that say where its refusal
// goes are read. Without them it cannot be answered as a call.
Result<Call> refusedCall(std::string_view text, std::string_view message) {
    auto envelope = readCallEnvelope(text, names::kPostedKeyField);
    if (!envelope || !envelope->callback || !envelope->error || !envelope->key ||
        !envelope->key->is_string()) {
        return fail(std::string(message));
    }
    auto callbackId = readU32(*envelope->callback);
    auto errorId = readU32(*envelope->error);
    if (!callbackId || !errorId) return fail(std::string(message));
    Call call;
    call.callback = *callbackId;
    call.error = *errorId;
    call.invokeKey = envelope->key->get<std::string>();
    call.refusal = std::string(message);
    return call;
}

}  // namespace

Result<Call> readPostedCall(std::string_view text) {
    if (text.size() > kMaxCallBytes) return refusedCall(text, kMessageTooLargeMessage);
    // The plain reader checks the depth of what it parses; a message it leaves is
    // checked whole, before anything else of it is read.
    if (auto call = readPlainPostedCall(text)) return std::move(*call);
    const auto checked = checkDepth(text);
    if (!checked) return refusedCall(text, kJsonTooDeepMessage);
    return readPostedCallInFull(*checked);
}

std::optional<Call> readPlainPostedCall(std::string_view text) {
    enum Field : unsigned { Cmd = 1, Callback = 2, Error = 4, Payload = 8, Options = 16, Key = 32 };
    JsonScan scan(text);
    if (!scan.take('{')) return std::nullopt;
    Call call;
    unsigned seen = 0;
    const auto first = [&seen](Field field) {
        const bool isFirst = (seen & field) == 0;
        seen |= field;
        return isFirst;
    };
    // A value sits one level down, in the message object.
    const auto readJson = [&scan]() -> std::optional<json> {
        const auto valueText = scan.valueText();
        if (!valueText) return std::nullopt;
        if (auto empty = emptyContainer(*valueText)) return empty;
        if (nestsTooDeep(*valueText, 1)) return std::nullopt;
        json value = json::parse(*valueText, nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    };
    do {
        const auto name = scan.plainString();
        if (!name || !scan.take(':')) return std::nullopt;
        if (*name == "cmd" && first(Cmd)) {
            const auto command = scan.plainString();
            if (!command) return std::nullopt;
            call.command = std::string(*command);
        } else if ((*name == "callback" && first(Callback)) || (*name == "error" && first(Error))) {
            const auto id = scan.plainU32();
            if (!id) return std::nullopt;
            (*name == "callback" ? call.callback : call.error) = *id;
        } else if (*name == "payload" && first(Payload)) {
            auto payload = readJson();
            if (!payload) return std::nullopt;
            call.body = std::move(*payload);
        } else if (*name == "options" && first(Options)) {
            if (!readPlainOptions(scan, call)) {
                const auto options = readJson();
                if (!options || !readOptions(*options, call)) return std::nullopt;
            }
        } else if (*name == names::kPostedKeyField && first(Key)) {
            const auto key = scan.plainString();
            if (!key) return std::nullopt;
            call.invokeKey = std::string(*key);
        } else {
            return std::nullopt;
        }
    } while (scan.take(','));
    if (!scan.take('}') || !scan.atEnd()) return std::nullopt;
    if ((seen | Options) != (Cmd | Callback | Error | Payload | Options | Key)) return std::nullopt;
    return call;
}

Result<Call> readPostedCallInFull(DepthCheckedJson text) {
    QUILL_TRY(parsed, parsePageJson(text));
    json& message = parsed.value;  // the payload moves out of it
    if (!message.is_object()) return fail(invalidType(message, "struct Message"));
    if (parsed.repeatedTopLevelKey) {
        return fail("duplicate field `" + *parsed.repeatedTopLevelKey + "`");
    }

    const auto field = [&](std::string_view name) -> json* {
        const auto found = message.find(name);
        return found == message.end() ? nullptr : &*found;
    };
    const auto missing = [](std::string_view name) {
        return fail("missing field `" + std::string(name) + "`");
    };

    Call call;
    json* cmd = field("cmd");
    if (!cmd) return missing("cmd");
    if (!cmd->is_string()) return fail(invalidType(*cmd, "a string"));
    call.command = std::move(cmd->get_ref<std::string&>());

    const json* callback = field("callback");
    if (!callback) return missing("callback");
    QUILL_TRY(callbackId, readU32(*callback));
    call.callback = callbackId;

    const json* error = field("error");
    if (!error) return missing("error");
    QUILL_TRY(errorId, readU32(*error));
    call.error = errorId;

    json* payload = field("payload");
    if (!payload) return missing("payload");
    call.body = std::move(*payload);

    if (const json* options = field("options")) QUILL_TRY(readOptions(*options, call));

    json* key = field(names::kPostedKeyField);
    if (!key) return missing(names::kPostedKeyField);
    if (!key->is_string()) return fail(invalidType(*key, "a string"));
    call.invokeKey = std::move(key->get_ref<std::string&>());
    return call;
}

std::string postedParseErrorScript(std::string_view message) {
    return "console.error(" + toJsonText(json(std::string(message))) + ")";
}

std::string replyValueExpression(std::string_view jsonText) {
    if (jsonText.size() > kJsonParseFormThreshold &&
        (jsonText.front() == '{' || jsonText.front() == '[')) {
        std::string form = jsonParseExpression(jsonText);
        if (form.size() < kJsonParseFormLimit) return form;
    }
    return std::string(jsonText);
}

std::string byteArrayJson(const Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 + 2);
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(bytes[i]);
    }
    out += ']';
    return out;
}

std::string runCallbackScript(std::uint32_t id, std::string_view valueExpression) {
    constexpr std::string_view kWindow = "window.";
    constexpr std::string_view kCall = ".runCallback(";
    constexpr std::string_view kSeparator = ", ";
    std::array<char, 10> digits;  // NOLINT: filled by to_chars; the largest id has 10
    const std::size_t idSize = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), id).ptr - digits.data());
    // Made at its size at once: a reply script is made for every posted call.
    std::string script;
    script.reserve(kWindow.size() + names::kInternals.size() + kCall.size() + idSize +
                   kSeparator.size() + valueExpression.size() + 1);
    script += kWindow;
    script += names::kInternals;
    script += kCall;
    script.append(digits.data(), idSize);
    script += kSeparator;
    script += valueExpression;
    script += ')';
    return script;
}

std::string postedReplyScript(const CommandResult& result, std::uint32_t callback,
                              std::uint32_t error) {
    if (!result) return runCallbackScript(error, errorJsonText(result.error()));
    if (result->isBytes()) return runCallbackScript(callback, byteArrayJson(result->data()));
    return runCallbackScript(callback, replyValueExpression(result->text()));
}

}  // namespace quill::bridge
