#include "bridge/arguments.h"

namespace quill::bridge {

std::string jsonTypeName(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
            return "null";
        case Type::boolean:
            return "boolean `" + value.dump() + "`";
        case Type::string:
            return "string " + toJsonText(value);
        case Type::array:
            return "sequence";
        case Type::object:
            return "map";
        case Type::number_float:
            return "floating point `" + value.dump() + "`";
        case Type::number_integer:
        case Type::number_unsigned:
            return "integer `" + value.dump() + "`";
        default:
            return "value";
    }
}

Error Arguments::invalid(std::string_view key, std::string_view message) const {
    return Error{"invalid args `" + std::string(key) + "` for command `" + command_ +
                 "`: " + std::string(message)};
}

Result<const nlohmann::json*> Arguments::find(std::string_view key, bool isRequired) const {
    if (key.empty() && isRequired) {
        return std::unexpected(invalid(key, "command " + command_ +
                                                " has an argument with no name with a "
                                                "non-optional value"));
    }
    if (std::holds_alternative<Bytes>(body_)) {
        return std::unexpected(invalid(key, "command " + command_ + " expected a value for key " +
                                                std::string(key) +
                                                " but the IPC call used a bytes payload"));
    }
    const auto& json = std::get<nlohmann::json>(body_);
    const nlohmann::json* value = nullptr;
    if (json.is_object()) {
        if (const auto found = json.find(std::string(key)); found != json.end()) value = &*found;
    }
    if (!value && isRequired) {
        return std::unexpected(
            invalid(key, "command " + command_ + " missing required key " + std::string(key)));
    }
    return value;
}

}  // namespace quill::bridge
