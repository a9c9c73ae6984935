#include "engines/webview2/win32/win32_trays.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// An elevated process hears the shell's announcement from a lower integrity level
// only through its message filter: the tray window asks once, for that message.
// (Wine's filter lets every message through, so the request itself is what shows.)
TEST(Win32Trays, TheShellsAnnouncementIsLetThroughTheMessageFilter) {
    struct Asked {
        HWND window;
        UINT message;
        DWORD action;
    };
    std::vector<Asked> asked;
    Win32Trays trays({}, [&](HWND window, UINT message, DWORD action) {
        asked.push_back({window, message, action});
    });
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(trays.show(1, sampleState(), {}));
    ASSERT_TRUE(trays.show(2, sampleState(), {}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].window, trays.trayWindow());
    EXPECT_EQ(asked[0].message, RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_EQ(asked[0].action, static_cast<DWORD>(MSGFLT_ALLOW));
    EXPECT_TRUE(trays.remove(1));
    EXPECT_TRUE(trays.remove(2));
}

// A shell that refuses an icon (as while it restarts) does not lose it: the icon
// waits, visible in the page's model, until the shell announces itself again.
TEST(Win32Trays, AnIconTheShellRefusesComesWhenTheShellAnnouncesItself) {
    Win32Trays trays({});
    ASSERT_TRUE(trays.show(1, sampleState(), {}));
    HWND window = trays.trayWindow();
    // The shell refuses to add an icon it already has.
    NOTIFYICONDATAW taken{};
    taken.cbSize = sizeof taken;
    taken.hWnd = window;
    taken.uID = 2;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &taken));
    const auto shown = trays.show(2, sampleState(), {});
    ASSERT_TRUE(shown) << shown.error().message;

    // The shell restarts: it has forgotten every icon and announces itself.
    for (UINT id : {1u, 2u}) {
        taken.uID = id;
        ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &taken));
    }
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    EXPECT_TRUE(inTray(window, 1));
    EXPECT_TRUE(inTray(window, 2));
    EXPECT_TRUE(trays.remove(2));
    EXPECT_FALSE(inTray(window, 2));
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

TrayState stateWithMenu() {
    TrayState state = sampleState();
    MenuNode menu;
    menu.kind = MenuNode::Kind::Menu;
    MenuNode item;
    item.rid = 4;
    item.text = "Leave";
    menu.children.push_back(item);
    state.menu = menu;
    return state;
}

// The shell's version 4 events, by mouse and by keyboard: the context menu (right
// click, the menu key) always opens the menu, selecting the icon (left click,
// Enter or Space) only when the menu is on the left click; the plain mouse
// messages that come along open nothing more.
TEST(Win32Trays, EventsOpenTheMenuAsConfigured) {
    Win32Trays trays({});
    struct Case {
        UINT event;
        bool opensWithoutLeftClickMenu;
        bool opensWithLeftClickMenu;
    };
    const Case cases[] = {
        {WM_CONTEXTMENU, true, true}, {NIN_SELECT, false, true},    {NIN_KEYSELECT, false, true},
        {WM_LBUTTONUP, false, false}, {WM_RBUTTONUP, false, false}, {WM_MOUSEMOVE, false, false},
    };
    for (const bool leftClickMenu : {false, true}) {
        TrayState state = stateWithMenu();
        state.menuOnLeftClick = leftClickMenu;
        ASSERT_TRUE(trays.show(5, state, {}));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.event) + (leftClickMenu ? " left-click menu" : ""));
            const bool expected =
                leftClickMenu ? c.opensWithLeftClickMenu : c.opensWithoutLeftClickMenu;
            EXPECT_EQ(menuOpenedBy(trays.trayWindow(), [&] { trays.clicked(5, c.event); }),
                      expected);
            // As the shell sends it: the event and the icon's id in lParam, the
            // anchor in wParam.
            EXPECT_EQ(menuOpenedBy(trays.trayWindow(),
                                   [&] {
                                       SendMessageW(trays.trayWindow(), kTrayCallbackMessage,
                                                    MAKEWPARAM(40, 30), MAKELPARAM(c.event, 5));
                                   }),
                      expected);
        }
    }
    EXPECT_FALSE(menuOpenedBy(trays.trayWindow(), [&] { trays.clicked(6, WM_CONTEXTMENU); }));
    EXPECT_FALSE(menuOpenedBy(trays.trayWindow(), [&] {
        SendMessageW(trays.trayWindow(), kTrayCallbackMessage, 0, MAKELPARAM(WM_CONTEXTMENU, 6));
    }));
}

// The shell's callbacks carry 16 bits of the icon's id: keys past that get a free
// id of their own, and their events reach them.
TEST(Win32Trays, KeysPastSixteenBitsGetAShellIdOfTheirOwn) {
    Win32Trays trays({});
    ASSERT_TRUE(trays.show(1, sampleState(), {}));
    ASSERT_TRUE(trays.show(0x10001, stateWithMenu(), {}));
    EXPECT_EQ(trays.shellId(1), 1u);
    const UINT id = trays.shellId(0x10001);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, 1u);
    EXPECT_LE(id, 0xFFFFu);
    EXPECT_TRUE(inTray(trays.trayWindow(), id));
    EXPECT_TRUE(menuOpenedBy(trays.trayWindow(), [&] {
        SendMessageW(trays.trayWindow(), kTrayCallbackMessage, 0, MAKELPARAM(WM_CONTEXTMENU, id));
    }));
    EXPECT_EQ(trays.shellId(2), 0u);
    ASSERT_TRUE(trays.remove(0x10001));
    EXPECT_FALSE(inTray(trays.trayWindow(), id));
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
    const auto rightClick = [&] { trays.clicked(1, WM_CONTEXTMENU); };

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
