// A window in the shell's registry, as Shell::createWindow records one, for tests
// that drive the bridge without a shell.
#pragma once

#include <string>
#include <utility>

#include "shell/window_registry.h"

namespace quill::test_support {

// A created window with its one web view under the same label.
inline void openWindow(host::WindowRegistry& registry, const std::string& label) {
    auto slot = registry.reserve(label);
    if (!slot) return;
    slot->addWebview(label);
    std::move(*slot).confirm();
}

}  // namespace quill::test_support
