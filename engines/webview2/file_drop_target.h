// The host's OLE drop target on the engine's windows: file drags are reported as
// window events (enter, over, drop, leave with paths and client positions); the
// engine never receives the dragged data itself.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

// Full paths of a CF_HDROP file list, in the drag source's order; empty when the
// data holds no file list.
std::vector<std::string> draggedFilePaths(IDataObject* data);

// Where a drop target's events go; runs inside the drag calls, and the owner
// decides when events travel on.
using FileDragReport = std::function<void(const WindowEvent&)>;

// OLE keeps a target it has handed a drag to until the drag ends, which can be
// after the target was revoked and its owner is gone: the target holds its report
// weakly, and once the owner has let it go, refuses the drag and reports nothing.
ComPtr<IDropTarget> makeFileDropTarget(HWND window, std::weak_ptr<const FileDragReport> report);

}  // namespace quill::host::win32
