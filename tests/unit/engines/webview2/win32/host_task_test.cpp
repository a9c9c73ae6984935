#include "engines/webview2/win32/host_task.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quill::host::win32 {
namespace {

// Pumps this thread's messages until none is left.
void pumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND taskWindow() {
    return FindWindowExW(HWND_MESSAGE, nullptr, L"QuillvaneHostTasks", nullptr);
}

TEST(HostTasks, AForgedWakeUpRunsOnlyWhatWasQueued) {
    auto queue = HostTaskQueue::create();
    ASSERT_TRUE(queue) << queue.error().message;
    HWND window = taskWindow();
    ASSERT_NE(window, nullptr);
    // Any process on the desktop can post the registered message with any value;
    // these would be pointers to nowhere if the message carried the task.
    for (LPARAM forged : {LPARAM{0x41414141}, LPARAM{1}, LPARAM{-1}}) {
        ASSERT_TRUE(PostMessageW(window, hostTaskMessage(), 0x42, forged));
    }
    pumpPending();
    std::vector<int> ran;
    (*queue)->post([&ran] { ran.push_back(1); });
    ASSERT_TRUE(PostMessageW(window, hostTaskMessage(), 0, 0x41414141));
    (*queue)->post([&ran] { ran.push_back(2); });
    pumpPending();
    pumpPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(HostTasks, TasksFromOtherThreadsRunOnTheWindowsThreadInOrder) {
    auto queue = HostTaskQueue::create();
    ASSERT_TRUE(queue) << queue.error().message;
    const DWORD mainThread = GetCurrentThreadId();
    std::vector<int> ran;
    bool offMain = false;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            (*queue)->post([&, i] {
                offMain |= GetCurrentThreadId() != mainThread;
                ran.push_back(i);
            });
        }
    });
    worker.join();
    pumpPending();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(offMain);
}

TEST(HostTasks, AClosedInboxRefusesAndDropsItsTasks) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    HostTaskInbox inbox(window);
    auto token = std::make_shared<int>(0);
    EXPECT_TRUE(inbox.post([token] {}));
    EXPECT_EQ(token.use_count(), 2);
    inbox.close();
    // Dropped, not run: its captures are released with it.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(inbox.post([token] {}));
    EXPECT_EQ(token.use_count(), 1);
    DestroyWindow(window);
}

}  // namespace
}  // namespace quill::host::win32
