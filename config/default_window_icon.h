// The application windows' default icon, generated from config/icons/32x32.png.
#pragma once

#include "config/app_configuration.h"

namespace quill::config {

// The 32x32 picture of the executable's icon group, decoded: straight RGBA, rows top
// to bottom (config/default_window_icon.cpp, written by scripts/render_icons.py).
WindowIcon defaultWindowIcon();

}  // namespace quill::config
