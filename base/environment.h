// The process environment, read and written as Unicode.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace quill::host {

// Replaces any inherited value. The error text names the variable, the value and
// the system's reason.
Result<void> setEnvironmentVariable(const std::string& name, const std::string& value);

// The variable's value as UTF-8, or nullopt when it is absent or is not valid
// Unicode (on Windows: holds an unpaired surrogate).
std::optional<std::string> readEnvironmentVariable(const std::string& name);

// The process's working folder as UTF-8; the error text is the system's reason.
Result<std::string> currentDirectory();

// "failed to set environment variable `"NAME"` to `"VALUE"`: REASON"
std::string environmentSetFailure(const std::string& name, const std::string& value,
                                  const std::string& reason);

}  // namespace quill::host
