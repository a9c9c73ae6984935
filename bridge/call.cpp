#include "bridge/call.h"

#include <algorithm>

namespace quill::bridge {

bool equalsIgnoringAsciiCaseSlowly(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

std::optional<std::string_view> findHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

std::string toJsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string toJsonText(const AnswerJson& value) {
    return value.dump(-1, ' ', false, AnswerJson::error_handler_t::replace);
}

CallResult CallResult::json(const AnswerJson& value) {
    return {toJsonText(value)};
}

std::string errorJsonText(const Error& error) {
    return toJsonText(nlohmann::json(error.message));
}

}  // namespace quill::bridge
