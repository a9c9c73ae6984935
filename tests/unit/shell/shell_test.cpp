/*
 * Checks which strings isValidLabel takes as a label, and how runOnSizedThread runs a callable on
 * a thread with a chosen stack size. The thread tests cover both outcomes of its Result: the work
 * done on at least the stack asked for, and an error when no such thread can be made.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include "base/sized_thread.h"
#include "shell/window_request.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace quill::host {
namespace {

TEST(LabelRule, AcceptsOnlyTheLabelAlphabet) {
    for (const char* good : {"main", "a", "Main-2", "x/y:z_w", "0"}) {
        EXPECT_TRUE(isValidLabel(good)) << good;
    }
    for (const char* bad : {"", "main window", "m.ain", "m\xC3\xA1in", "a\\b", "a*"}) {
        EXPECT_FALSE(isValidLabel(bad)) << bad;
    }
}

TEST(SizedThread, RunsTheWorkOnAThreadWithTheRequestedStack) {
    [[maybe_unused]] std::size_t stack = 0;
    bool ran = false;
    // The lambda writes to locals by reference and they are read right after, so the call must not
    // return before the work has ended.
    auto result = runOnSizedThread("quill-test", 8 * 1024 * 1024, [&] {
        ran = true;
#ifdef __linux__
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
#endif
    });
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(ran);
#ifdef __linux__
    EXPECT_GE(stack, 8u * 1024 * 1024);
#endif
}

TEST(SizedThread, ReportsAnImpossibleStackWithTheFixedPrefix) {
    // Far more address space than any process can reserve.
    auto result = runOnSizedThread("quill-test", std::size_t{1} << 62, [] {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message.rfind("unable to create thread with ", 0), 0u)
        << result.error().message;
}

}  // namespace
}  // namespace quill::host
