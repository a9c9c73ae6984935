// Work for the main thread. Tasks wait in an in-process queue; the window that
// runs them is only woken by the registered HostTaskMessage, which carries
// nothing. Any process on the desktop can post that message, so it must never
// carry a pointer: a forged one can at most make the queue run what it holds.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/result.h"

namespace quill::host::win32 {

// Registered once per process.
UINT hostTaskMessage();

// The queue of one window. Shared with whoever posts from other threads, so that
// a post after the window is gone finds a closed queue instead of a dead window.
class HostTaskInbox {
  public:
    explicit HostTaskInbox(HWND window) : window_(window) {}
    HostTaskInbox(const HostTaskInbox&) = delete;
    HostTaskInbox& operator=(const HostTaskInbox&) = delete;

    // Any thread. False (and the task dropped) once the inbox is closed.
    bool post(std::function<void()> task);
    // Main thread, on hostTaskMessage(): runs the tasks queued so far. The
    // message's parameters are never read.
    void runPending();
    // Main thread, before the window goes: drops what is queued; later posts fail.
    void close();

  private:
    std::mutex lock_;
    HWND window_;  // null once closed
    bool wakePosted_ = false;
    std::deque<std::function<void()>> tasks_;
};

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
    explicit HostTaskQueue(HWND window);
    HWND window_;
    std::shared_ptr<HostTaskInbox> inbox_;
};

}  // namespace quill::host::win32
