// The configuration's RGBA picture as a Win32 icon.
#pragma once

#include <windows.h>

#include <memory>

#include "config/app_configuration.h"

namespace quill::host::win32 {

struct IconRelease {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconRelease>;

// Null when the picture is empty or the system refuses it.
IconHandle createIcon(const config::WindowIcon& picture);

}  // namespace quill::host::win32
