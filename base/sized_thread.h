// Runs a function on a named thread with a chosen stack size and waits for it.
// std::thread cannot set a stack size, so this sits on the platform thread API.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"

namespace quill::host {

// Fails with "unable to create thread with <N>MiB stack: <system error>" when the
// thread cannot be started. `name` is shortened to what the platform allows.
Result<void> runOnSizedThread(const std::string& name, std::size_t stackBytes,
                              std::function<void()> work);

}  // namespace quill::host
