// A call as the host sees it, whichever transport brought it, and its result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/engine_events.h"

namespace quill::bridge {

using Bytes = host::Bytes;

// Header lists keep the order and spelling they arrived with; lookups ignore case.
using HeaderList = host::HeaderList;
std::optional<std::string_view> findHeader(const HeaderList& headers, std::string_view name);
// Whether two texts are the same but for the case of ASCII letters (header names,
// media types). Most texts come spelt as they are looked for: those are compared
// at once, letter by letter only when they differ.
bool equalsIgnoringAsciiCaseSlowly(std::string_view a, std::string_view b);
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a == b || equalsIgnoringAsciiCaseSlowly(a, b));
}

// What the host writes for the page: objects keep their fields in the order they
// are built in, which is the order the page's documentation gives them.
using AnswerJson = nlohmann::ordered_json;

// A call's arguments: a JSON value, or raw bytes sent as application/octet-stream.
using CallBody = std::variant<nlohmann::json, Bytes>;

// One call, built by a transport from a page request and moved through dispatch
// into the command, which owns it from then on.
struct Call {
    std::string windowLabel;
    std::string webviewLabel;
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    // Set by the transport that reads the call. Null until then: an empty object
    // would be allocated only to be replaced.
    CallBody body;
    HeaderList headers;
    std::string origin;  // URL of the calling document
    std::string invokeKey;
    bool customProtocolIpcBlocked = false;
    // Set when the transport read whom to answer but refuses to run the call (a
    // bound was passed): dispatch answers with this error once the key matches.
    std::optional<std::string> refusal;
};

// A command's answer: JSON text or raw bytes.
struct CallResult {
    std::variant<std::string, Bytes> body;

    static CallResult json(const AnswerJson& value);
    static CallResult jsonText(std::string text) { return {std::move(text)}; }
    static CallResult bytes(Bytes data) { return {std::move(data)}; }

    bool isBytes() const { return std::holds_alternative<Bytes>(body); }
    const std::string& text() const { return std::get<std::string>(body); }
    const Bytes& data() const { return std::get<Bytes>(body); }
};

// The one shape of a call's outcome: the answer, or an error whose message the
// page receives (as a JSON string).
using CommandResult = Result<CallResult>;

// JSON text for any value; invalid UTF-8 in strings becomes U+FFFD.
std::string toJsonText(const nlohmann::json& value);
std::string toJsonText(const AnswerJson& value);
// The JSON text of an error: its message as a JSON string.
std::string errorJsonText(const Error& error);

}  // namespace quill::bridge
