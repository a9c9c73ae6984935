#include "engines/webview2/win32/win32_desktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engines/webview2/win32/monitors.h"
#include "tests/unit/engines/webview2/win32/menu_driver.h"

namespace quill::host::win32 {
namespace {

constexpr wchar_t kTestWindowClass[] = L"QuillDesktopTestWindow";

void registerTestClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTestWindowClass;
    RegisterClassExW(&windowClass);
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A plain Win32 window under the label "main", described to a desktop whose
// posted work is kept for the test to look at. Public, for the table of cases.
class Win32DesktopTest : public ::testing::Test {
  public:
    void SetUp() override {
        registerTestClass();
        hwnd_ =
            CreateWindowExW(0, kTestWindowClass, L"Sala \u2713 \u00E7\u00E3o", WS_OVERLAPPEDWINDOW,
                            50, 60, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwnd_, nullptr);
        ShowWindow(hwnd_, SW_SHOWNORMAL);
        pump();
        window_.label = "main";
        window_.hwnd = hwnd_;
    }
    void TearDown() override {
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
        pump();
    }

    Win32Desktop& desktop() {
        if (!desktop_) {
            desktop_ = std::make_unique<Win32Desktop>(
                [this] {
                    std::vector<DesktopWindow> list;
                    if (IsWindow(hwnd_)) list.push_back(window_);
                    return list;
                },
                [this](std::function<void()> task) { posted_.push_back(std::move(task)); });
        }
        return *desktop_;
    }

    WindowState state() {
        auto read = desktop().windowState("main");
        EXPECT_TRUE(read) << read.error().message;
        return read ? *read : WindowState{};
    }

    void setStyle(LONG_PTR remove, LONG_PTR add = 0) {
        const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~remove) | add);
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    HWND hwnd_ = nullptr;
    DesktopWindow window_;
    std::unique_ptr<Win32Desktop> desktop_;
    std::vector<std::function<void()>> posted_;
};

TEST_F(Win32DesktopTest, StateReadsTheLiveWindow) {
    window_.dark = true;
    const WindowState read = state();
    RECT outer{}, client{};
    GetWindowRect(hwnd_, &outer);
    GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    EXPECT_EQ(read.outerPosition, (PhysicalPosition{outer.left, outer.top}));
    EXPECT_EQ(read.outerSize, (PhysicalSize{static_cast<std::uint32_t>(outer.right - outer.left),
                                            static_cast<std::uint32_t>(outer.bottom - outer.top)}));
    EXPECT_EQ(read.innerPosition, (PhysicalPosition{origin.x, origin.y}));
    EXPECT_EQ(read.innerSize, (PhysicalSize{static_cast<std::uint32_t>(client.right),
                                            static_cast<std::uint32_t>(client.bottom)}));
    // The frame surrounds the client area.
    EXPECT_LT(read.innerSize.width, read.outerSize.width);
    EXPECT_GT(read.innerPosition.y, read.outerPosition.y);
    EXPECT_DOUBLE_EQ(read.scaleFactor, windowDpi(hwnd_) / 96.0);
    EXPECT_EQ(read.title, "Sala \xE2\x9C\x93 \xC3\xA7\xC3\xA3o");
    EXPECT_TRUE(read.visible);
    EXPECT_TRUE(read.enabled);
    EXPECT_TRUE(read.resizable);
    EXPECT_TRUE(read.decorated);
    EXPECT_TRUE(read.maximizable);
    EXPECT_TRUE(read.minimizable);
    EXPECT_TRUE(read.closable);
    EXPECT_FALSE(read.alwaysOnTop);
    EXPECT_FALSE(read.minimized);
    EXPECT_FALSE(read.maximized);
    EXPECT_FALSE(read.fullscreen);
    EXPECT_EQ(read.theme, WindowTheme::Dark);
}

TEST_F(Win32DesktopTest, FocusedIsTheForegroundWindow) {
    SetForegroundWindow(hwnd_);
    pump();
    EXPECT_TRUE(state().focused);
    HWND other = CreateWindowExW(0, kTestWindowClass, L"Other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    pump();
    EXPECT_FALSE(state().focused);
    DestroyWindow(other);
}

TEST_F(Win32DesktopTest, EachSwitchOfTheWindowShows) {
    struct Case {
        const char* name;
        std::function<void(Win32DesktopTest&)> change;
        std::function<bool(const WindowState&)> read;
        bool before, after;
    };
    const Case cases[] = {
        {"thick frame", [](auto& t) { t.setStyle(WS_THICKFRAME); },
         [](const WindowState& s) { return s.resizable; }, true, false},
        {"maximize box", [](auto& t) { t.setStyle(WS_MAXIMIZEBOX); },
         [](const WindowState& s) { return s.maximizable; }, true, false},
        {"minimize box", [](auto& t) { t.setStyle(WS_MINIMIZEBOX); },
         [](const WindowState& s) { return s.minimizable; }, true, false},
        {"caption", [](auto& t) { t.setStyle(WS_CAPTION, WS_POPUP); },
         [](const WindowState& s) { return s.decorated; }, true, false},
        {"system menu close",
         [](auto& t) { EnableMenuItem(GetSystemMenu(t.hwnd_, FALSE), SC_CLOSE, MF_GRAYED); },
         [](const WindowState& s) { return s.closable; }, true, false},
        {"no system menu", [](auto& t) { t.setStyle(WS_SYSMENU); },
         [](const WindowState& s) { return s.closable; }, true, false},
        {"topmost",
         [](auto& t) {
             SetWindowPos(t.hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
         },
         [](const WindowState& s) { return s.alwaysOnTop; }, false, true},
        {"disabled", [](auto& t) { EnableWindow(t.hwnd_, FALSE); },
         [](const WindowState& s) { return s.enabled; }, true, false},
        {"hidden", [](auto& t) { ShowWindow(t.hwnd_, SW_HIDE); },
         [](const WindowState& s) { return s.visible; }, true, false},
        {"minimized", [](auto& t) { ShowWindow(t.hwnd_, SW_MINIMIZE); },
         [](const WindowState& s) { return s.minimized; }, false, true},
        {"maximized", [](auto& t) { ShowWindow(t.hwnd_, SW_MAXIMIZE); },
         [](const WindowState& s) { return s.maximized; }, false, true},
        // Borderless full screen drops the caption; the normal style still counts.
        {"full screen",
         [](auto& t) {
             t.window_.fullScreen = true;
             t.window_.normalStyle = GetWindowLongPtrW(t.hwnd_, GWL_STYLE);
             t.setStyle(WS_CAPTION | WS_THICKFRAME);
         },
         [](const WindowState& s) { return s.fullscreen && s.decorated && s.resizable; }, false,
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        EXPECT_EQ(test.read(state()), test.before);
        test.change(*this);
        pump();
        EXPECT_EQ(test.read(state()), test.after);
    }
}

TEST_F(Win32DesktopTest, ToggleMaximizeFollowsTheResizableRule) {
    ASSERT_TRUE(desktop().toggleMaximize("main"));
    EXPECT_TRUE(IsZoomed(hwnd_));
    ASSERT_TRUE(desktop().toggleMaximize("main"));
    EXPECT_FALSE(IsZoomed(hwnd_));

    // Not maximizable: a normal window stays, a maximized one is still restored.
    setStyle(WS_MAXIMIZEBOX);
    ASSERT_TRUE(desktop().toggleMaximize("main"));
    EXPECT_FALSE(IsZoomed(hwnd_));
    ShowWindow(hwnd_, SW_MAXIMIZE);
    ASSERT_TRUE(desktop().toggleMaximize("main"));
    EXPECT_FALSE(IsZoomed(hwnd_));

    // Not resizable: nothing changes either way.
    setStyle(WS_THICKFRAME, WS_MAXIMIZEBOX);
    ASSERT_TRUE(desktop().toggleMaximize("main"));
    EXPECT_FALSE(IsZoomed(hwnd_));
    ShowWindow(hwnd_, SW_MAXIMIZE);
    ASSERT_TRUE(desktop().toggleMaximize("main"));
    EXPECT_TRUE(IsZoomed(hwnd_));
}

TEST_F(Win32DesktopTest, UnknownLabelsAndWebViews) {
    const auto expectError = [](const auto& result, const char* text) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, text);
    };
    MenuNode menu;
    menu.kind = MenuNode::Kind::Menu;
    expectError(desktop().windowState("other"), "window not found");
    expectError(desktop().toggleMaximize("other"), "window not found");
    expectError(desktop().currentMonitor("other"), "window not found");
    expectError(desktop().popupMenu("other", menu, std::nullopt, {}), "window not found");
    expectError(desktop().setWindowMenu("other", menu, {}), "window not found");

    // A window without a web view has no bounds to report.
    expectError(desktop().webviewBounds("main"), "webview not found");
    window_.webviewBounds = PhysicalRect{{0, 20}, {300, 200}};
    auto bounds = desktop().webviewBounds("main");
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, (PhysicalRect{{0, 20}, {300, 200}}));
    expectError(desktop().webviewBounds("other"), "webview not found");

    auto monitor = desktop().currentMonitor("main");
    ASSERT_TRUE(monitor);
    EXPECT_EQ(*monitor, monitorOfWindow(hwnd_));
    EXPECT_EQ(desktop().monitors(), allMonitors());
}

TEST_F(Win32DesktopTest, PopupOpensAfterTheCommandReturnsAndReportsTheChoice) {
    MenuNode menu;
    menu.kind = MenuNode::Kind::Menu;
    MenuNode item;
    item.rid = 5;
    item.text = "Five";
    menu.children.push_back(item);
    std::vector<std::uint32_t> chosen;
    const auto record = [&](std::uint32_t rid) { chosen.push_back(rid); };
    ASSERT_TRUE(desktop().popupMenu("main", menu, PhysicalPosition{10, 10}, record));
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(driveMenu(hwnd_, true, posted_[0]));
    EXPECT_EQ(chosen, std::vector<std::uint32_t>{5});

    // At the cursor; closed without a choice.
    ASSERT_TRUE(desktop().popupMenu("main", menu, std::nullopt, record));
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_TRUE(driveMenu(hwnd_, false, posted_[1]));
    EXPECT_EQ(chosen.size(), 1u);

    // A predefined entry acts on the window itself.
    menu.children[0].kind = MenuNode::Kind::Predefined;
    menu.children[0].predefined = "Maximize";
    ASSERT_TRUE(desktop().popupMenu("main", menu, std::nullopt, record));
    EXPECT_TRUE(driveMenu(hwnd_, true, posted_[2]));
    EXPECT_TRUE(IsZoomed(hwnd_));
    EXPECT_EQ(chosen.size(), 1u);
}

// The first item of the bar's first submenu, by command id.
UINT firstSubmenuItem(HWND hwnd, int position) {
    HMENU bar = GetMenu(hwnd);
    return bar ? GetMenuItemID(GetSubMenu(bar, 0), position) : 0;
}

TEST_F(Win32DesktopTest, WindowMenuBarReportsChoicesAndGoes) {
    MenuNode file;
    file.kind = MenuNode::Kind::Submenu;
    file.text = "File";
    MenuNode open;
    open.rid = 11;
    open.text = "Open";
    open.accelerator = "Ctrl+O";
    MenuNode wrap;
    wrap.kind = MenuNode::Kind::Check;
    wrap.rid = 12;
    wrap.text = "Wrap";
    file.children = {open, wrap};
    MenuNode bar;
    bar.kind = MenuNode::Kind::Menu;
    bar.children = {file};

    RECT clientBefore{};
    GetClientRect(hwnd_, &clientBefore);
    std::vector<std::uint32_t> chosen;
    ASSERT_TRUE(
        desktop().setWindowMenu("main", bar, [&](std::uint32_t rid) { chosen.push_back(rid); }));
    HMENU shown = GetMenu(hwnd_);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(GetMenuItemCount(shown), 1);
    RECT clientAfter{};
    GetClientRect(hwnd_, &clientAfter);
    EXPECT_LT(clientAfter.bottom, clientBefore.bottom);  // the bar takes its row

    const UINT wrapId = firstSubmenuItem(hwnd_, 1);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(firstSubmenuItem(hwnd_, 0), 0), 0);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(wrapId, 0), 0);
    EXPECT_EQ(chosen, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_TRUE(GetMenuState(shown, wrapId, MF_BYCOMMAND) & MF_CHECKED);
    // Accelerator-sourced and unknown ids report nothing.
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(wrapId, 1), 0);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(999, 0), 0);
    EXPECT_EQ(chosen.size(), 2u);

    // Drawn again: the old menu is freed, the new one reports.
    ASSERT_TRUE(desktop().setWindowMenu("main", bar,
                                        [&](std::uint32_t rid) { chosen.push_back(rid + 100); }));
    EXPECT_FALSE(IsMenu(shown));
    shown = GetMenu(hwnd_);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(firstSubmenuItem(hwnd_, 0), 0), 0);
    EXPECT_EQ(chosen.back(), 111u);

    ASSERT_TRUE(desktop().setWindowMenu("main", std::nullopt, {}));
    EXPECT_EQ(GetMenu(hwnd_), nullptr);
    EXPECT_FALSE(IsMenu(shown));
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(1, 0), 0);
    EXPECT_EQ(chosen.size(), 3u);

    // A window destroyed with its bar leaves nothing behind.
    ASSERT_TRUE(desktop().setWindowMenu("main", bar, {}));
    shown = GetMenu(hwnd_);
    DestroyWindow(hwnd_);
    EXPECT_FALSE(IsMenu(shown));
}

}  // namespace
}  // namespace quill::host::win32
