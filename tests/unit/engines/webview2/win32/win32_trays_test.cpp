#include "engines/webview2/win32/win32_trays.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/engines/webview2/win32/menu_driver.h"

namespace quill::host::win32 {
namespace {

// Asks the shell about our icon directly: a modify succeeds only for an icon in
// the tray.
bool inTray(HWND window, std::uint32_t key) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = key;
    data.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TrayState sampleState() {
    TrayState state;
    state.id = "room";
    state.icon =
        std::make_shared<RgbaImage>(RgbaImage{std::vector<std::uint8_t>(16 * 16 * 4, 180), 16, 16});
    state.tooltip = "Sala";
    return state;
}

TEST(Win32Trays, IconsAreAddedModifiedHiddenAndDeleted) {
    std::vector<std::string> predefined;
    auto trays = std::make_unique<Win32Trays>(
        [&](const std::string& action) { predefined.push_back(action); });
    EXPECT_EQ(trays->trayWindow(), nullptr);

    TrayState state = sampleState();
    auto shown = trays->show(7, state, {});
    ASSERT_TRUE(shown) << shown.error().message;
    HWND window = trays->trayWindow();
    ASSERT_NE(window, nullptr);
    // A top-level window of our own class that is never shown.
    EXPECT_EQ(FindWindowW(kTrayWindowClass, nullptr), window);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(inTray(window, 7));

    state.tooltip = std::string(300, 'x');  // longer than the tray holds
    EXPECT_TRUE(trays->show(7, state, {}));
    state.visible = false;
    EXPECT_TRUE(trays->show(7, state, {}));
    EXPECT_FALSE(inTray(window, 7));
    state.visible = true;
    state.icon.reset();  // the system's application icon stands in
    EXPECT_TRUE(trays->show(7, state, {}));
    EXPECT_TRUE(inTray(window, 7));

    ASSERT_TRUE(trays->remove(7));
    EXPECT_FALSE(inTray(window, 7));
    EXPECT_FALSE(trays->remove(7));

    // What is left goes with the trays, window included.
    ASSERT_TRUE(trays->show(8, sampleState(), {}));
    EXPECT_TRUE(inTray(window, 8));
    trays.reset();
    EXPECT_FALSE(inTray(window, 8));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(predefined.empty());
}

// A restarted shell has no icons and announces itself with TaskbarCreated to
// every top-level window: the icons that were in the tray come back, hidden
// ones stay out.
TEST(Win32Trays, IconsComeBackWhenTheShellRestarts) {
    Win32Trays trays({});
    ASSERT_TRUE(trays.show(1, sampleState(), {}));
    TrayState hidden = sampleState();
    hidden.visible = false;
    ASSERT_TRUE(trays.show(2, hidden, {}));
    HWND window = trays.trayWindow();

    NOTIFYICONDATAW forget{};
    forget.cbSize = sizeof forget;
    forget.hWnd = window;
    forget.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &forget));
    ASSERT_FALSE(inTray(window, 1));

    // As the shell sends it: to all top-level windows, waiting for each.
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    EXPECT_TRUE(inTray(window, 1));
    EXPECT_FALSE(inTray(window, 2));
    // The icon is ours again: it updates and leaves as before.
    EXPECT_TRUE(trays.show(1, sampleState(), {}));
    EXPECT_TRUE(trays.remove(1));
    EXPECT_FALSE(inTray(window, 1));
}

TEST(Win32Trays, AnIconPictureOfTheWrongSizeFails) {
    Win32Trays trays({});
    TrayState state = sampleState();
    state.icon = std::make_shared<RgbaImage>(RgbaImage{state.icon->rgba, 15, 16});
    const auto shown = trays.show(3, state, {});
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().message, "failed to make the tray icon's picture into an icon");
    EXPECT_FALSE(trays.remove(3));
}

// Whether a click opened a menu (closed again without a choice).
bool menuOpenedBy(HWND owner, const std::function<void()>& click) {
    return driveMenu(owner, false, click).has_value();
}

TEST(Win32Trays, ClicksOpenTheMenuAsConfigured) {
    Win32Trays trays({});
    TrayState state = sampleState();
    MenuNode menu;
    menu.kind = MenuNode::Kind::Menu;
    MenuNode item;
    item.rid = 4;
    item.text = "Leave";
    menu.children.push_back(item);
    state.menu = menu;
    state.menuOnLeftClick = false;
    ASSERT_TRUE(trays.show(1, state, {}));
    EXPECT_FALSE(menuOpenedBy(trays.trayWindow(), [&] { trays.clicked(1, WM_LBUTTONUP); }));
    EXPECT_TRUE(menuOpenedBy(trays.trayWindow(), [&] { trays.clicked(1, WM_RBUTTONUP); }));
    state.menuOnLeftClick = true;
    ASSERT_TRUE(trays.show(1, state, {}));
    EXPECT_TRUE(menuOpenedBy(trays.trayWindow(), [&] { trays.clicked(1, WM_LBUTTONUP); }));
    // Through the shell's callback message as well.
    EXPECT_TRUE(menuOpenedBy(trays.trayWindow(), [&] {
        SendMessageW(trays.trayWindow(), kTrayCallbackMessage, 1, WM_RBUTTONUP);
    }));
    EXPECT_FALSE(menuOpenedBy(trays.trayWindow(), [&] { trays.clicked(2, WM_RBUTTONUP); }));
}

TEST(Win32Trays, ChosenEntriesReportAndChecksStayFlipped) {
    std::vector<std::string> predefined;
    Win32Trays trays([&](const std::string& action) { predefined.push_back(action); });
    TrayState state = sampleState();
    MenuNode menu;
    menu.kind = MenuNode::Kind::Menu;
    MenuNode mute;
    mute.kind = MenuNode::Kind::Check;
    mute.rid = 4;
    mute.text = "Mute";
    menu.children.push_back(mute);
    state.menu = menu;
    std::vector<std::uint32_t> chosen;
    ASSERT_TRUE(trays.show(1, state, [&](std::uint32_t rid) { chosen.push_back(rid); }));
    const auto rightClick = [&] { trays.clicked(1, WM_RBUTTONUP); };

    EXPECT_EQ(driveMenu(trays.trayWindow(), true, rightClick), false);
    EXPECT_EQ(chosen, std::vector<std::uint32_t>{4});
    // Drawn again from the icon's copy, which flipped with the choice.
    EXPECT_EQ(driveMenu(trays.trayWindow(), true, rightClick), true);
    EXPECT_EQ(chosen, (std::vector<std::uint32_t>{4, 4}));

    // Predefined entries act on their own and report nothing.
    MenuNode quit;
    quit.kind = MenuNode::Kind::Predefined;
    quit.predefined = "Quit";
    quit.text = "Quit";
    quit.rid = 9;
    state.menu->children = {quit};
    ASSERT_TRUE(trays.show(1, state, [&](std::uint32_t rid) { chosen.push_back(rid); }));
    EXPECT_EQ(driveMenu(trays.trayWindow(), true, rightClick), false);
    EXPECT_EQ(predefined, std::vector<std::string>{"Quit"});
    EXPECT_EQ(chosen.size(), 2u);
}

}  // namespace
}  // namespace quill::host::win32
