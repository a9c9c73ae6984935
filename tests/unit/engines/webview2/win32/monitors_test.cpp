#include "engines/webview2/win32/monitors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quill::host::win32 {
namespace {

TEST(Win32Monitors, EnumeratedMonitorsAgreeWithTheLookups) {
    const auto monitors = allMonitors();
    ASSERT_FALSE(monitors.empty());
    const auto primary = primaryMonitor();
    ASSERT_TRUE(primary);
    // The primary monitor sits at the origin of the virtual screen.
    EXPECT_EQ(primary->bounds.position, (PhysicalPosition{0, 0}));
    EXPECT_GT(primary->bounds.size.width, 0u);
    EXPECT_GT(primary->bounds.size.height, 0u);
    EXPECT_LE(primary->workArea.size.height, primary->bounds.size.height);
    EXPECT_GT(primary->scaleFactor, 0.0);
    ASSERT_TRUE(primary->name);
    EXPECT_NE(std::find(monitors.begin(), monitors.end(), *primary), monitors.end());

    EXPECT_EQ(monitorFromPoint(1, 1), primary);
    EXPECT_FALSE(monitorFromPoint(-1e6, -1e6));
    EXPECT_EQ(monitorOfWindow(GetDesktopWindow()), primary);
}

TEST(Win32Monitors, CursorPositionIsOnAMonitor) {
    auto cursor = cursorPosition();
    ASSERT_TRUE(cursor) << cursor.error().message;
    EXPECT_TRUE(monitorFromPoint(static_cast<double>(cursor->x), static_cast<double>(cursor->y)));
}

}  // namespace
}  // namespace quill::host::win32
