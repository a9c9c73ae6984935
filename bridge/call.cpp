#include "bridge/call.h"

#include <algorithm>

namespace quill::bridge {

std::optional<std::string_view> findHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                const auto lower = [](char c) {
                    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                };
                return lower(a) == lower(b);
            })) {
            return std::string_view(value);
        }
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
