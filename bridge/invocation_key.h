// The per-run secret every bridge call carries.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::bridge {

class InvocationKey {
  public:
    // Z85 of 16 bytes from the system's secure random source: 20 characters.
    static Result<InvocationKey> generate();
    static InvocationKey fromText(std::string text) { return InvocationKey(std::move(text)); }

    // Compares in time independent of where the texts differ.
    bool matches(std::string_view candidate) const;

    // For filling the invocation script only; never log or reply with it.
    const std::string& text() const { return text_; }

  private:
    explicit InvocationKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace quill::bridge
