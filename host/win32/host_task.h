// Work posted to the main thread as the registered HostTaskMessage: the task is
// boxed on the heap, its pointer travels in the message, and the receiving
// window runs it on the main thread and frees it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "config/result.h"

namespace quill::host::win32 {

// Registered once per process.
UINT hostTaskMessage();

// Posts the task to the window; false (and the task dropped) when the window is gone.
bool postHostTask(HWND target, std::function<void()> task);

// For a window procedure that received hostTaskMessage(): runs and frees the task.
void runHostTask(LPARAM boxed);

// Frees the tasks still queued for a window that is being destroyed.
void discardHostTasks(HWND target);

// A message-only window that runs posted tasks for the platform.
class HostTaskQueue {
  public:
    static Result<std::unique_ptr<HostTaskQueue>> create();
    ~HostTaskQueue();
    HostTaskQueue(const HostTaskQueue&) = delete;
    HostTaskQueue& operator=(const HostTaskQueue&) = delete;

    // Callable from any thread.
    void post(std::function<void()> task);

  private:
    explicit HostTaskQueue(HWND window) : window_(window) {}
    HWND window_;
};

}  // namespace quill::host::win32
