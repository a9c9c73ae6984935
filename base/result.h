// Failures travel as values: every fallible operation returns Result<T>.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace quill {

struct Error {
    std::string message;
};

// A std::expected that the compiler will not let a caller drop unread: ignoring
// one warns (an error in every build that treats warnings as errors), so a failure
// is handled, passed on with QUILL_TRY, or set aside visibly with (void).
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
    using Base = std::expected<T, Error>;

  public:
    using Base::Base;
    Result() = default;
    // From what std::expected's own operations (and_then, transform, ...) return.
    Result(Base value) : Base(std::move(value)) {}
};

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace quill

// The early return of a failure, in a function that returns a Result:
//   QUILL_TRY(name, expr);  binds `name` to the value of `expr`, or returns its error;
//   QUILL_TRY(expr);        returns the error of `expr` (a Result of any type), if any.
#define QUILL_TRY(...) QUILL_TRY_PICK_(__VA_ARGS__, QUILL_TRY_BIND_, QUILL_TRY_CHECK_)(__VA_ARGS__)
#define QUILL_TRY_PICK_(first, second, chosen, ...) chosen
#define QUILL_TRY_BIND_(name, expr)                                               \
    auto name##Result_ = (expr);                                                  \
    if (!name##Result_) return std::unexpected(std::move(name##Result_).error()); \
    auto& name = *name##Result_
#define QUILL_TRY_CHECK_(expr)                                                            \
    do {                                                                                  \
        auto quillTryResult_ = (expr);                                                    \
        if (!quillTryResult_) return std::unexpected(std::move(quillTryResult_).error()); \
    } while (false)
