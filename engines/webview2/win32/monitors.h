// Monitor and cursor queries of the Windows host, in physical pixels, for the
// window system the commands use.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "base/result.h"
#include "shell/engine.h"

namespace quill::host::win32 {

std::vector<MonitorInfo> allMonitors();
std::optional<MonitorInfo> primaryMonitor();
std::optional<MonitorInfo> monitorFromPoint(double x, double y);
std::optional<MonitorInfo> monitorOfWindow(HWND window);
Result<PhysicalPosition> cursorPosition();

// The monitor's scale factor: GetDpiForMonitor (Windows 8.1 and later, looked up
// at run time), else the system DPI, over 96.
double monitorScaleFactor(HMONITOR monitor);

// The window's DPI: GetDpiForWindow (Windows 10 1607 and later, looked up at run
// time), else the system DPI.
UINT windowDpi(HWND window);

}  // namespace quill::host::win32
