#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engines/webview2/win32/host_window.h"

namespace quill::host::win32 {
namespace {

TEST(HostWindowRules, ScaleChangeKeepsTheLogicalClientSizeWhenItMay) {
    struct Case {
        SIZE physical;
        UINT oldDpi, newDpi;
        bool keepLogical;
        SIZE expected;
    };
    const Case cases[] = {
        // 1180x800 logical at 150 % is 1770x1200; at 100 % it is 1180x800 again.
        {{1770, 1200}, 144, 96, true, {1180, 800}},
        {{1180, 800}, 96, 144, true, {1770, 1200}},
        {{1000, 701}, 96, 120, true, {1250, 876}},  // 876.25 rounds down
        {{1001, 700}, 120, 96, true, {801, 560}},   // 800.8 rounds up
        // Maximized, full screen or outline dragging: the physical size stays.
        {{1770, 1200}, 144, 96, false, {1770, 1200}},
        {{1180, 800}, 96, 96, true, {1180, 800}},
    };
    for (const Case& test : cases) {
        const SIZE got =
            suggestedClientSize(test.physical, test.oldDpi, test.newDpi, test.keepLogical);
        EXPECT_EQ(got.cx, test.expected.cx) << test.physical.cx << " " << test.newDpi;
        EXPECT_EQ(got.cy, test.expected.cy) << test.physical.cy << " " << test.newDpi;
    }
}

// A maximized window moved to a monitor of another DPI takes the rectangle Windows
// suggests for it there, not its old physical size at the suggested corner; a
// normal window goes to that corner.
TEST(HostWindowRules, AWindowFollowsADpiChangeByItsState) {
    ASSERT_TRUE(registerHostWindowClass());
    struct Case {
        bool maximized;
        UINT dpi;
        RECT suggested;
    };
    const Case cases[] = {
        {true, 144, {-12, -12, 1612, 1012}},
        {true, 120, {300, 100, 1100, 700}},
        {false, 144, {300, 200, 1200, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maximized) + " " + std::to_string(c.dpi));
        NativeWindowSpec windowSpec;
        windowSpec.label = "main";
        windowSpec.title = "Sala";
        windowSpec.innerSize = {400, 300};
        auto window = HostWindow::create(windowSpec, {});
        ASSERT_TRUE(window) << window.error().message;
        HWND hwnd = (*window)->handle();
        ShowWindow(hwnd, c.maximized ? SW_MAXIMIZE : SW_SHOWNORMAL);
        ASSERT_EQ(IsZoomed(hwnd) != FALSE, c.maximized);

        RECT suggested = c.suggested;
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT after{};
        GetWindowRect(hwnd, &after);
        EXPECT_EQ(after.left, c.suggested.left);
        EXPECT_EQ(after.top, c.suggested.top);
        // A normal window's size follows dpiFollow and suggestedClientSize.
        if (c.maximized) {
            EXPECT_EQ(after.right, c.suggested.right);
            EXPECT_EQ(after.bottom, c.suggested.bottom);
            EXPECT_TRUE(IsZoomed(hwnd));
        }
    }
}

TEST(HostWindowRules, HowAWindowFollowsADpiChange) {
    struct Case {
        bool maximized, fullScreen, dragFullWindows;
        DpiFollow expected;
    };
    const Case cases[] = {
        {true, false, true, DpiFollow::SuggestedRectangle},
        {true, false, false, DpiFollow::SuggestedRectangle},
        {false, false, true, DpiFollow::LogicalSize},
        {false, true, true, DpiFollow::PhysicalSize},
        {false, false, false, DpiFollow::PhysicalSize},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dpiFollow(c.maximized, c.fullScreen, c.dragFullWindows), c.expected)
            << c.maximized << c.fullScreen << c.dragFullWindows;
    }
}

TEST(HostWindowRules, DarkTitleBarAttributeByBuild) {
    EXPECT_EQ(darkModeAttribute(17763), 19u);
    EXPECT_EQ(darkModeAttribute(18985), 19u);
    EXPECT_EQ(darkModeAttribute(18986), 20u);
    EXPECT_EQ(darkModeAttribute(22631), 20u);
}

TEST(HostWindowRules, MinimumClientSizeHoldsWithAMenuBar) {
    ASSERT_TRUE(registerHostWindowClass());
    NativeWindowSpec windowSpec;
    windowSpec.label = "main";
    windowSpec.title = "Sala";
    windowSpec.innerSize = {400, 300};
    windowSpec.minInnerSize = LogicalSize{300, 200};
    auto window = HostWindow::create(windowSpec, {});
    ASSERT_TRUE(window) << window.error().message;
    HWND hwnd = (*window)->handle();
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 1, L"File");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    // Asked for less than the minimum: the client area keeps it, below the bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(hwnd, &client);
    const double scale = (*window)->scaleFactor();
    EXPECT_GE(client.right, std::lround(300 * scale));
    EXPECT_GE(client.bottom, std::lround(200 * scale));
}

}  // namespace
}  // namespace quill::host::win32
