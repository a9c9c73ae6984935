/*
 * Runs functions on a window's thread by posting them to it as window messages. postHostTask moves
 * a function to the heap and sends its address in lParam; the window procedure hands that to
 * runHostTask, which takes ownership back, runs it and frees it. HostTaskQueue supplies a
 * message-only window for this, so the thread that creates the queue must dispatch messages for
 * tasks to run.
 */
#include "host/win32/host_task.h"

#include "host/win32/system_error.h"

namespace quill::host::win32 {
namespace {

constexpr wchar_t kTaskWindowClass[] = L"QuillvaneHostTasks";

LRESULT CALLBACK taskWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == hostTaskMessage()) {
        runHostTask(lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

UINT hostTaskMessage() {
    static const UINT message = RegisterWindowMessageW(L"QuillvaneHostTaskMessage");
    return message;
}

bool postHostTask(HWND target, std::function<void()> task) {
    auto boxed = std::make_unique<std::function<void()>>(std::move(task));
    // Ownership passes only once the post succeeds; on failure boxed still frees the function.
    if (!PostMessageW(target, hostTaskMessage(), 0, reinterpret_cast<LPARAM>(boxed.get()))) {
        return false;
    }
    boxed.release();  // the receiver frees it
    return true;
}

void runHostTask(LPARAM boxed) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(boxed));
    if (task && *task) (*task)();
}

// Frees waiting functions without running them. PeekMessageW sees only the calling thread's
// messages, so this must run on the thread that owns target.
void discardHostTasks(HWND target) {
    MSG message;
    while (PeekMessageW(&message, target, hostTaskMessage(), hostTaskMessage(), PM_REMOVE)) {
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
    }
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
    // The class outlives a queue, so a second queue in the process finds it registered and can use
    // it.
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

HostTaskQueue::~HostTaskQueue() {
    // Must come before DestroyWindow: messages lost with the window would leak their functions.
    discardHostTasks(window_);
    DestroyWindow(window_);
}

void HostTaskQueue::post(std::function<void()> task) {
    postHostTask(window_, std::move(task));
}

}  // namespace quill::host::win32
