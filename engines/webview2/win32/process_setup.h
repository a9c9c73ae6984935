// Process-wide settings the Windows host makes once, when its event loop is
// created and before any window exists.
#pragma once

namespace quill::host::win32 {

// The Windows build number (10.0.N), read from the kernel, which unlike
// GetVersionEx does not depend on the executable's manifest.
unsigned long windowsBuildNumber();

// Whether the title bar can be dark: Windows 10 build 17763 or later.
bool supportsDarkTitleBar();

// Per-monitor DPI awareness, version 2 when the system has it, with the older
// calls as fallbacks. Each function is looked up at run time.
void declareDpiAwareness();

// Lets the process use dark mode (the theme library's ordinal 135), then refreshes
// the colour policy. Does nothing without dark title bar support.
void optIntoDarkMode();

}  // namespace quill::host::win32
