// Which server the page is told to use.
#pragma once

#include <optional>
#include <string>

namespace quill::startup {

inline constexpr char kServerVariable[] = "QUILLVANE_SERVER";

// The environment's value when it is present, valid Unicode and non-empty,
// unchanged; otherwise the default server origin.
std::string resolveServerAddress(const std::optional<std::string>& environmentValue);

// Reads QUILLVANE_SERVER from the process environment.
std::string resolveServerAddress();

}  // namespace quill::startup
