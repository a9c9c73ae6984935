// Posts the client's registered host-task message, with forged parameters, to every
// window of the client that takes it, as any process on the same desktop can: the
// platform's message-only task window and each web view's container. Prints how
// many windows it reached; exits 1 when it found none of either kind.
#include <windows.h>

#include <cstdio>

namespace {

struct Reached {
    UINT message;
    int tasks = 0;
    int containers = 0;
};

// Values a forged message might carry; each would be a pointer to nowhere.
constexpr LPARAM kForged[] = {0x41414141, 1, -1};

void forge(HWND window, UINT message) {
    for (LPARAM value : kForged) PostMessageW(window, message, 0x42, value);
}

BOOL CALLBACK visitChild(HWND child, LPARAM data) {
    auto* reached = reinterpret_cast<Reached*>(data);
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpW(name, L"QuillvaneWebViewContainer") == 0) {
        forge(child, reached->message);
        ++reached->containers;
    }
    return TRUE;
}

BOOL CALLBACK visitTop(HWND top, LPARAM data) {
    EnumChildWindows(top, visitChild, data);
    return TRUE;
}

}  // namespace

int wmain() {
    Reached reached{RegisterWindowMessageW(L"QuillvaneHostTaskMessage")};
    HWND tasks = nullptr;
    while ((tasks = FindWindowExW(HWND_MESSAGE, tasks, L"QuillvaneHostTasks", nullptr))) {
        forge(tasks, reached.message);
        ++reached.tasks;
    }
    EnumWindows(visitTop, reinterpret_cast<LPARAM>(&reached));
    std::printf("task windows %d, containers %d\n", reached.tasks, reached.containers);
    return reached.tasks > 0 && reached.containers > 0 ? 0 : 1;
}
