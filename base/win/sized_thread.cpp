#include "base/sized_thread.h"

#include <windows.h>

#include <memory>

#include "base/win/system_error.h"

namespace quill::host {
namespace {

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ThreadHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleClose>;

DWORD WINAPI threadMain(void* raw) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(raw));
    (*work)();
    return 0;
}

void nameThread(HANDLE thread, const std::string& name) {
    // Windows 10 1607 and later; absent on older systems and in some Wine builds.
    using DescribeFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const auto describe = reinterpret_cast<DescribeFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (describe == nullptr) return;
    const std::wstring wide(name.begin(), name.end());  // our thread names are ASCII
    describe(thread, wide.c_str());
}

}  // namespace

Result<void> runOnSizedThread(const std::string& name, std::size_t stackBytes,
                              std::function<void()> work) {
    auto boxed = std::make_unique<std::function<void()>>(std::move(work));
    // A reservation, not a commitment: pages are committed as the stack grows.
    ThreadHandle thread(CreateThread(nullptr, stackBytes, threadMain, boxed.get(),
                                     CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION,
                                     nullptr));
    if (!thread) {
        return fail("unable to create thread with " + std::to_string(stackBytes / (1024 * 1024)) +
                    "MiB stack: " + win32::systemErrorText(GetLastError()));
    }
    boxed.release();  // the thread owns it now
    nameThread(thread.get(), name);
    ResumeThread(thread.get());
    WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

}  // namespace quill::host
