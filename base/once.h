// A value that answers one request exactly once: move-only, and sending takes it as
// an rvalue (`std::move(answer).send(value)`), so every send reads as the last use
// of the object. The type cannot stop a second `std::move(answer).send(...)` from
// compiling; builds with assertions (the Debug presets, among them the sanitizer
// build that runs every unit test) stop the program on a send or drop of one that
// was already sent, dropped or moved from. Without assertions such a send
// delivers nothing.
//
// It holds a delivery, called once with the value, or with nullopt when the
// request is dropped. Destroyed (or assigned over) before it was sent or dropped,
// it delivers what `Unsent` gives: nullopt to drop the request, or a value that
// settles it. Destroying a moved-from or default-made one delivers nothing.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quill {

template <typename T, std::optional<T> (*Unsent)()>
class Once {
  public:
    Once() = default;
    // `delivery` is called once, with the value or with nullopt; it may be move-only.
    template <typename Fn>
    requires std::is_invocable_v<Fn&, std::optional<T>> &&
        (!std::is_same_v<std::remove_cvref_t<Fn>, Once>)explicit Once(Fn delivery)
        : delivery_(std::make_unique<Holder<Fn>>(std::move(delivery))) {}
    Once(Once&& other) noexcept = default;
    Once& operator=(Once&& other) noexcept {
        if (this != &other) {
            abandon();
            delivery_ = std::move(other.delivery_);
        }
        return *this;
    }
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;
    ~Once() { abandon(); }

    void send(T value) && {
        assert(delivery_ && "sent after it was sent, dropped or moved from");
        finish(std::move(value));
    }
    void drop() && {
        assert(delivery_ && "dropped after it was sent, dropped or moved from");
        finish(std::nullopt);
    }
    // False once sent, dropped or moved from.
    explicit operator bool() const { return static_cast<bool>(delivery_); }

  private:
    // The delivery, type-erased (std::move_only_function is not in every standard
    // library the project builds with).
    struct Delivering {
        virtual ~Delivering() = default;
        virtual void deliver(std::optional<T> value) = 0;
    };
    template <typename Fn>
    struct Holder final : Delivering {
        explicit Holder(Fn held) : delivery(std::move(held)) {}
        void deliver(std::optional<T> value) override { delivery(std::move(value)); }
        Fn delivery;
    };

    void abandon() {
        if (delivery_) finish(Unsent());
    }
    void finish(std::optional<T> value) {
        if (auto delivery = std::exchange(delivery_, nullptr)) delivery->deliver(std::move(value));
    }

    std::unique_ptr<Delivering> delivery_;
};

}  // namespace quill
