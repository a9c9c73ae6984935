// Reading a command's arguments from the call body, with the invalid-args texts
// every command shares.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/call.h"

namespace quill::bridge {

// Converts one JSON value to T, with the message of a failed conversion. Covers
// strings, booleans, integers, floating point and raw JSON.
template <typename T>
Result<T> convertArgument(const nlohmann::json& value);

class Arguments {
  public:
    // `command` is the command's own name, without "plugin:" and the plug-in name.
    Arguments(std::string command, const CallBody& body)
        : command_(std::move(command)), body_(body) {}

    template <typename T>
    Result<T> required(std::string_view key) const {
        return required<T>(key, convertArgument<T>);
    }
    template <typename T>
    Result<std::optional<T>> optional(std::string_view key) const {
        return optional<T>(key, convertArgument<T>);
    }

    // With a parser of the argument's own rule: Result<T>(const nlohmann::json&).
    template <typename T, typename Parse>
    Result<T> required(std::string_view key, Parse&& parse) const {
        QUILL_TRY(value, find(key, true));
        return wrap<T>(key, parse(*value));
    }
    template <typename T, typename Parse>
    Result<std::optional<T>> optional(std::string_view key, Parse&& parse) const {
        QUILL_TRY(value, find(key, false));
        if (!value || value->is_null()) return std::optional<T>();
        QUILL_TRY(converted, wrap<T>(key, parse(*value)));
        return std::optional<T>(std::move(converted));
    }

    // "invalid args `key` for command `command`: message"
    Error invalid(std::string_view key, std::string_view message) const;

    const std::string& command() const { return command_; }
    bool isBytes() const { return std::holds_alternative<Bytes>(body_); }
    const CallBody& body() const { return body_; }

  private:
    // The value under `key`: nullptr when an optional key is absent.
    Result<const nlohmann::json*> find(std::string_view key, bool isRequired) const;

    template <typename T>
    Result<T> wrap(std::string_view key, Result<T> converted) const {
        if (!converted) return std::unexpected(invalid(key, converted.error().message));
        return converted;
    }

    std::string command_;
    const CallBody& body_;
};

std::string jsonTypeName(const nlohmann::json& value);

template <typename T>
Result<T> convertArgument(const nlohmann::json& value) {
    const auto mismatch = [&](std::string_view expected) {
        return fail("invalid type: " + jsonTypeName(value) + ", expected " + std::string(expected));
    };
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) return mismatch("a string");
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) return mismatch("a boolean");
        return value.get<bool>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) return mismatch("a number");
        return value.get<T>();
    } else if constexpr (std::is_integral_v<T>) {
        const std::string expected =
            std::string(std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return fail("invalid value: integer `" + value.dump() + "`, expected " + expected);
            }
            return static_cast<T>(number);
        }
        if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            const bool fits =
                std::is_unsigned_v<T>
                    ? number >= 0 && static_cast<std::uint64_t>(number) <=
                                         static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                    : number >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                          number <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
            if (!fits) {
                return fail("invalid value: integer `" + value.dump() + "`, expected " + expected);
            }
            return static_cast<T>(number);
        }
        return mismatch(expected);
    } else {
        static_assert(sizeof(T) == 0, "no conversion for this argument type");
    }
}

}  // namespace quill::bridge
