/*
 * Lets code on other threads hand functions to the thread that owns a message-only window. Posting
 * stores the task in a locked inbox and sends the window an empty wake-up message; the window
 * procedure then has the inbox run what it holds. The window keeps a bare pointer to the inbox, so
 * the queue closes the inbox and clears that pointer before it destroys the window.
 */
#include "engines/webview2/win32/host_task.h"

#include <utility>

#include "base/win/system_error.h"

namespace quill::host::win32 {
namespace {

constexpr wchar_t kTaskWindowClass[] = L"QuillvaneHostTasks";

LRESULT CALLBACK taskWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message number is only known at run time, so it is compared here and cannot be a case
    // label.
    if (message == hostTaskMessage()) {
        if (auto* inbox = reinterpret_cast<HostTaskInbox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            inbox->runPending();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

UINT hostTaskMessage() {
    // Registered on the first call; a failure is kept as 0 for the life of the process, which
    // create() checks for.
    static const UINT message = RegisterWindowMessageW(L"QuillvaneHostTaskMessage");
    return message;
}

bool HostTaskInbox::post(std::function<void()> task) {
    std::lock_guard hold(lock_);
    if (window_ == nullptr) return false;
    tasks_.push_back(std::move(task));
    // One wake-up covers everything queued before it runs.
    if (!wakePosted_) wakePosted_ = PostMessageW(window_, hostTaskMessage(), 0, 0) != FALSE;
    return true;
}

void HostTaskInbox::runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard hold(lock_);
        // Cleared under the same lock as the swap, so a task posted while the batch runs sends a
        // wake-up of its own.
        wakePosted_ = false;
        batch.swap(tasks_);
    }
    // Tasks may post more; those wait for the next wake-up.
    for (auto& task : batch) {
        if (task) task();
    }
}

void HostTaskInbox::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard hold(lock_);
        window_ = nullptr;
        dropped.swap(tasks_);
    }
    // Destroyed outside the lock: a task's captures may post again.
}

Result<std::unique_ptr<HostTaskQueue>> HostTaskQueue::create() {
    if (hostTaskMessage() == 0) {
        return fail("failed to register the host task message: " + systemErrorText(GetLastError()));
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = taskWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTaskWindowClass;
    // The class is never unregistered here, so a later queue in the process finds it already there
    // and uses it.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail("failed to register the task window class: " + systemErrorText(GetLastError()));
    }
    HWND window = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        return fail("failed to create the task window: " + systemErrorText(GetLastError()));
    }
    return std::unique_ptr<HostTaskQueue>(new HostTaskQueue(window));
}

HostTaskQueue::HostTaskQueue(HWND window)
    : window_(window), inbox_(std::make_shared<HostTaskInbox>(window)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(inbox_.get()));
}

HostTaskQueue::~HostTaskQueue() {
    inbox_->close();
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void HostTaskQueue::post(std::function<void()> task) {
    inbox_->post(std::move(task));
}

}  // namespace quill::host::win32
