#include "base/sized_thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace quill::host {
namespace {

// Touches most of a 6 MiB frame: more than any default thread stack here (1 or 2 MiB
// on Windows, 8 MiB on Linux only for the main thread), so it only survives when the
// requested size was applied.
[[gnu::noinline]] int useDeepStack() {
    volatile char frame[6 * 1024 * 1024];
    for (std::size_t i = 0; i < sizeof frame; i += 4096) frame[i] = static_cast<char>(i);
    return frame[4096 * 3];
}

TEST(SizedThread, DeepFrameFitsOnlyInTheRequestedStack) {
    std::thread::id worker;
    int result = 0;
    auto ran = runOnSizedThread("quill-config", 8 * 1024 * 1024, [&] {
        worker = std::this_thread::get_id();
        result = useDeepStack();
    });
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(result, static_cast<char>(4096 * 3));
}

}  // namespace
}  // namespace quill::host
