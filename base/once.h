// A value that answers one request exactly once, by type: move-only, and sending
// consumes it (`std::move(answer).send(value)`), so sending twice does not compile.
//
// It holds a delivery, called once with the value, or with nullopt when the
// request is dropped. Destroyed (or assigned over) before it was sent or dropped,
// it delivers what `Unsent` gives: nullopt to drop the request, or a value that
// settles it. A moved-from or default-made one delivers nothing.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace quill {

template <typename T, std::optional<T> (*Unsent)()>
class Once {
  public:
    using Delivery = std::move_only_function<void(std::optional<T>)>;

    Once() = default;
    explicit Once(Delivery delivery) : delivery_(std::move(delivery)) {}
    Once(Once&& other) noexcept : delivery_(std::exchange(other.delivery_, nullptr)) {}
    Once& operator=(Once&& other) noexcept {
        if (this != &other) {
            abandon();
            delivery_ = std::exchange(other.delivery_, nullptr);
        }
        return *this;
    }
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;
    ~Once() { abandon(); }

    void send(T value) && { finish(std::move(value)); }
    void drop() && { finish(std::nullopt); }
    // False once sent, dropped or moved from.
    explicit operator bool() const { return static_cast<bool>(delivery_); }

  private:
    void abandon() {
        if (delivery_) finish(Unsent());
    }
    void finish(std::optional<T> value) {
        if (auto delivery = std::exchange(delivery_, nullptr)) delivery(std::move(value));
    }

    Delivery delivery_;
};

}  // namespace quill
