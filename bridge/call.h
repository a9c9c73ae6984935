// A call as the host sees it, whichever transport brought it, and its result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quill::bridge {

using Bytes = std::vector<std::uint8_t>;

// Header lists keep the order and spelling they arrived with; lookups ignore case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;
std::optional<std::string_view> findHeader(const HeaderList& headers, std::string_view name);

// What the host writes for the page: objects keep their fields in the order they
// are built in, which is the order the page's documentation gives them.
using AnswerJson = nlohmann::ordered_json;

// A call's arguments: a JSON value, or raw bytes sent as application/octet-stream.
using CallBody = std::variant<nlohmann::json, Bytes>;

enum class Transport { Http, Posted };

struct CallRequest {
    std::string windowLabel;
    std::string webviewLabel;
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    CallBody body = nlohmann::json::object();
    HeaderList headers;
    std::string origin;  // URL of the calling document
    std::string invokeKey;
    Transport transport = Transport::Http;
    bool customProtocolIpcBlocked = false;
    // Set when the transport read whom to answer but refuses to run the call (a
    // bound was passed): dispatch answers with this error once the key matches.
    std::optional<std::string> refusal;
};

// Success carries JSON text or raw bytes; an error carries JSON text (a string).
struct CallResult {
    bool success = true;
    std::variant<std::string, Bytes> body;

    static CallResult json(const AnswerJson& value);
    static CallResult jsonText(std::string text) { return {true, std::move(text)}; }
    static CallResult bytes(Bytes data) { return {true, std::move(data)}; }
    static CallResult error(std::string_view message);

    bool isBytes() const { return std::holds_alternative<Bytes>(body); }
    const std::string& text() const { return std::get<std::string>(body); }
    const Bytes& data() const { return std::get<Bytes>(body); }
};

// Delivers the one reply of a call on its transport. Called at most once.
using ReplySink = std::function<void(CallResult)>;

// JSON text for any value; invalid UTF-8 in strings becomes U+FFFD.
std::string toJsonText(const nlohmann::json& value);
std::string toJsonText(const AnswerJson& value);

}  // namespace quill::bridge
