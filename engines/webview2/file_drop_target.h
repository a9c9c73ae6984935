// The host's OLE drop target on the engine's windows: file drags are reported as
// window events (enter, over, drop, leave with paths and client positions); the
// engine never receives the dragged data itself.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

// Full paths of a CF_HDROP file list, in the drag source's order; empty when the
// data holds no file list.
std::vector<std::string> draggedFilePaths(IDataObject* data);

// `report` runs inside the drag calls; the caller decides when events travel on.
ComPtr<IDropTarget> makeFileDropTarget(HWND window, std::function<void(const WindowEvent&)> report);

}  // namespace quill::host::win32
