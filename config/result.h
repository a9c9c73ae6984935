// Failures travel as values: every fallible operation returns Result<T>.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace quill {

struct Error {
    std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace quill
