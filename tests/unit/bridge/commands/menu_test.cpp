/*
 * Tests menus first as bare MenuObject trees, then through the commands a page calls. The tree
 * tests fix what insert and remove accept: kinds, positions, a single parent, no cycles, and
 * limits on depth and entries. The command tests name the same objects by resource id and look at
 * what arrives at FakeDesktop. An edit to a menu on show is sent to the desktop again, and a
 * choice made there travels back through the stored callback to the item's handler channel. Tray
 * icons follow the same pattern and refer to images and menus by id.
 */
#include "bridge/commands/menu_model.h"
#include "command_fixture.h"

namespace quill::bridge::testing {
namespace {

using nlohmann::json;

// A bare object with no bridge or resource id, for testing the tree rules alone.
std::shared_ptr<MenuObject> object(MenuKind kind, std::string id) {
    auto made = std::make_shared<MenuObject>(kind);
    made->id = std::move(id);
    return made;
}

TEST(MenuModel, InsertChecksPositionKindsAndCycles) {
    auto menu = object(MenuKind::Menu, "m");
    auto sub = object(MenuKind::Submenu, "s");
    auto a = object(MenuKind::MenuItem, "a");
    auto b = object(MenuKind::Check, "b");
    ASSERT_TRUE(menu->insert({sub}, 0));
    ASSERT_TRUE(sub->insert({a, b}, 0));
    // menu holds one item, so 0 and 1 are the valid places and 2 is not. a already belongs to sub,
    // but the position is what gets reported, so it is checked first.
    EXPECT_EQ(menu->insert({a}, 2).error().message,
              "position 2 is out of range for a menu of 1 items");
    EXPECT_EQ(sub->insert({object(MenuKind::Menu, "x")}, 0).error().message,
              "a Menu cannot be an item of another menu");
    // sub already sits in menu, so the shared-item rule answers before the cycle rule. The
    // unattached submenu below is needed to reach the cycle message.
    EXPECT_EQ(sub->insert({sub}, 0).error().message, kSharedItemMessage);
    auto loose = object(MenuKind::Submenu, "l");
    EXPECT_EQ(loose->insert({loose}, 0).error().message, "a submenu cannot contain itself");
    auto outer = object(MenuKind::Submenu, "o");
    auto inner = object(MenuKind::Submenu, "i");
    ASSERT_TRUE(outer->insert({inner}, 0));
    // outer has no parent, so only a look at inner's ancestors can find this cycle.
    EXPECT_EQ(inner->insert({outer}, 0).error().message, "a submenu cannot contain itself");
    // The kind of the receiver is checked before the item's parent: b is already in sub, yet that
    // isn't the error given.
    EXPECT_EQ(a->insert({b}, 0).error().message, "a MenuItem has no items");

    // The search goes down the levels: b is found from menu although it sits in sub.
    EXPECT_EQ(menu->find("b"), b);
    EXPECT_EQ(menu->find("zzz"), nullptr);
    ASSERT_TRUE(sub->remove(*a));
    EXPECT_EQ(sub->remove(*a).error().message, "the item is not in this menu");
    // Only b is left, at position 0. Removal needs an existing position, while insert also takes
    // the one just past the end, as with 0 in an empty menu.
    EXPECT_EQ(sub->removeAt(1).error().message, "position 1 is out of range for a menu of 1 items");
    auto removed = sub->removeAt(0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, b);
    EXPECT_TRUE(sub->items.empty());
}

// One object under many parents made every walk of a menu exponential in its
// depth: a chain of submenus, each holding the one below twice, doubled the work
// with every level.
TEST(MenuModel, AnObjectIsAnItemOfOneMenuOnly) {
    auto first = object(MenuKind::Submenu, "first");
    auto second = object(MenuKind::Submenu, "second");
    auto item = object(MenuKind::MenuItem, "item");
    ASSERT_TRUE(first->insert({item}, 0));
    EXPECT_EQ(second->insert({item}, 0).error().message, kSharedItemMessage);
    // Even its own parent refuses the item a second time, so a menu can't list an object twice.
    EXPECT_EQ(first->insert({item}, 0).error().message, kSharedItemMessage);
    auto twice = object(MenuKind::Submenu, "twice");
    // twice has no parent yet, so checking parents isn't enough: the list has to be compared with
    // itself, and before anything is added.
    EXPECT_EQ(second->insert({twice, twice}, 0).error().message, kSharedItemMessage);
    EXPECT_TRUE(second->items.empty()) << "a refused insert adds nothing";

    // Taken out of its menu, by either command, or with its menu gone, it is free.
    ASSERT_TRUE(first->remove(*item));
    ASSERT_TRUE(second->insert({item}, 0));
    ASSERT_TRUE(second->removeAt(0));
    ASSERT_TRUE(first->insert({item}, 0));
    // Drops the last owner of first. The item holds its parent weakly, so an expired parent counts
    // as none and the item can be inserted elsewhere.
    first.reset();
    ASSERT_TRUE(second->insert({item}, 0));
    EXPECT_EQ(item->parent.lock(), second);
}

TEST(MenuModel, TreesAreBoundedInDepthAndEntries) {
    // A chain of submenus: the item at the bottom sits kMaxMenuDepth levels down.
    auto top = object(MenuKind::Submenu, "0");
    // Each pass wraps the chain in a new submenu, so the tree grows from the bottom up.
    // kMaxMenuDepth passes give kMaxMenuDepth + 1 objects and a height of kMaxMenuDepth, the most
    // allowed.
    for (std::size_t level = 1; level <= kMaxMenuDepth; ++level) {
        auto next = object(MenuKind::Submenu, std::to_string(level));
        ASSERT_TRUE(next->insert({top}, 0)) << level;
        top = next;
    }
    EXPECT_EQ(top->height(), kMaxMenuDepth);
    EXPECT_EQ(object(MenuKind::Submenu, "over")->insert({top}, 0).error().message, kTooDeepMessage);
    // Depth counts from the root, wherever the insert happens.
    auto bottom = top;
    while (!bottom->items.empty()) bottom = bottom->items.front();
    // bottom and the new item have no height of their own. The insert is too deep only when the
    // levels above bottom are counted.
    EXPECT_EQ(bottom->insert({object(MenuKind::MenuItem, "x")}, 0).error().message,
              kTooDeepMessage);

    // Entries count every level of the root's tree.
    auto menu = object(MenuKind::Menu, "m");
    auto sub = object(MenuKind::Submenu, "s");
    std::vector<std::shared_ptr<MenuObject>> many;
    // Makes kMaxMenuEntries - 1 items. Together with sub they fill the limit exactly, because the
    // root menu itself isn't counted: with a limit of 10 it would be 9 items and sub.
    for (std::size_t i = 0; i + 1 < kMaxMenuEntries; ++i)
        many.push_back(object(MenuKind::MenuItem, "i"));
    ASSERT_TRUE(sub->insert(many, 0));
    ASSERT_TRUE(menu->insert({sub}, 0));
    EXPECT_EQ(menu->entries(), kMaxMenuEntries);
    // sub alone is one entry short of the limit, so the refusal shows that the whole tree from the
    // root is counted.
    EXPECT_EQ(sub->insert({object(MenuKind::MenuItem, "one more")}, 0).error().message,
              kTooManyEntriesMessage);
    EXPECT_EQ(sub->items.size(), kMaxMenuEntries - 1);
}

TEST(MenuModel, Accelerators) {
    // Accepted text comes back in one form: aliases become Ctrl, modifiers take a fixed order and
    // letters turn to upper case, so "Shift+Control+a" gives "Ctrl+Shift+A". A plus after the
    // separator is the key itself, named Plus, while "Ctrl+" has no key and is refused.
    const struct {
        const char* text;
        const char* normalized;  // nullptr: refused
    } cases[] = {
        {"CmdOrCtrl+Shift+K", "Ctrl+Shift+K"},
        {"alt+f4", "Alt+F4"},
        {"Shift+Control+a", "Ctrl+Shift+A"},
        {"Super+Enter", "Super+Enter"},
        {"Ctrl++", "Ctrl+Plus"},
        {"F24", "F24"},
        {"Ctrl+F25", nullptr},
        {"Hyper+K", nullptr},
        {"Ctrl+", nullptr},
        {"", nullptr},
        {"Ctrl+KK", nullptr},
    };
    for (const auto& c : cases) {
        auto result = normalizeAccelerator(c.text);
        if (c.normalized) {
            ASSERT_TRUE(result) << c.text << ": " << result.error().message;
            EXPECT_EQ(*result, c.normalized);
        } else {
            ASSERT_FALSE(result) << c.text;
            // The message quotes the text as it was passed in, not a partly normalized form.
            EXPECT_EQ(result.error().message, std::string("invalid accelerator `") + c.text + "`");
        }
    }
}

TEST_F(CommandTest, MenusAreBuiltEditedAndShown) {
    const json item = ok("menu|new", {{"kind", "MenuItem"},
                                      {"options",
                                       {{"id", "ping"},
                                        {"text", "Ping"},
                                        {"accelerator", "CmdOrCtrl+P"},
                                        {"handler", "__CHANNEL__:41"}}}});
    // menu|new replies with a pair: the resource id, then the item's own id.
    EXPECT_EQ(item[1], "ping");
    // Nested items can be written inline without a kind, which then follows from their keys:
    // "items" makes a Submenu and "checked" a Check.
    const json menu =
        ok("menu|new",
           {{"kind", "Menu"},
            {"options",
             {{"items",
               {{{"text", "File"}, {"items", {{{"item", "Copy"}}, {{"checked", true}}}}}}}}}});
    const json rid = menu[0];
    // An existing object is passed as a pair of resource id and kind. It goes in at the front, so
    // File moves to position 1.
    ok("menu|prepend", {{"rid", rid}, {"kind", "Menu"}, {"items", {{item[0], "MenuItem"}}}});
    const json items = ok("menu|items", {{"rid", rid}, {"kind", "Menu"}});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["id"], "ping");
    EXPECT_EQ(items[1]["kind"], "Submenu");
    // Index 1 is the second entry of File, the one given only "checked".
    const json check = ok("menu|items", {{"rid", items[1]["rid"]}, {"kind", "Submenu"}})[1];
    EXPECT_EQ(check["kind"], "Check");
    EXPECT_EQ(ok("menu|is_checked", {{"rid", check["rid"]}}), true);
    // The search starts at the top menu and finds the check item inside File, described just as
    // menu|items described it.
    EXPECT_EQ(ok("menu|get", {{"rid", rid}, {"kind", "Menu"}, {"id", check["id"]}}), check);
    EXPECT_EQ(ok("menu|get", {{"rid", rid}, {"kind", "Menu"}, {"id", "none"}}), nullptr);

    ok("menu|set_as_window_menu", {{"rid", rid}});
    ASSERT_TRUE(desktop.windowMenu);
    EXPECT_EQ(desktop.windowMenu->children[0].accelerator, "Ctrl+P");
    // Changes reach the bar that shows the menu.
    ok("menu|set_text", {{"rid", item[0]}, {"kind", "MenuItem"}, {"text", "Pong"}});
    // FakeDesktop holds a copy, so the new text proves that the bridge sent the menu again after
    // an edit that named only the item.
    EXPECT_EQ(desktop.windowMenu->children[0].text, "Pong");
    ok("menu|remove_at", {{"rid", rid}, {"kind", "Menu"}, {"position", 1}});
    EXPECT_EQ(desktop.windowMenu->children.size(), 1u);

    // Activation goes to the item's handler channel as an ordered message.
    host.scripts.clear();
    // The desktop reports a choice by the item's resource id. The script that follows must carry
    // callback 41 from the handler and the item's id "ping".
    desktop.lastActivation(item[0].get<std::uint32_t>());
    ASSERT_EQ(host.scripts.size(), 1u);
    EXPECT_NE(host.scripts[0].find("41"), std::string::npos);
    EXPECT_NE(host.scripts[0].find("\"ping\""), std::string::npos);
    EXPECT_NE(host.scripts[0].find("index: 0"), std::string::npos);

    // Closing the menu takes its bar away.
    ok("resources|close", {{"rid", rid}});
    // The copy in FakeDesktop is cleared only by a setWindowMenu call without a menu, so closing
    // the resource must have made one.
    EXPECT_FALSE(desktop.windowMenu);
}

TEST_F(CommandTest, MenuArgumentErrors) {
    const json item = ok("menu|new", {{"kind", "MenuItem"}, {"options", {{"text", "a"}}}});
    const std::string invalid = "The resource id " + item[0].dump() + " is invalid.";
    // A live id used with the wrong kind reads the same as an unknown id. is_checked takes no kind
    // and expects a check item, so it fails in the same way.
    EXPECT_EQ(error("menu|text", json{{"rid", item[0]}, {"kind", "Check"}}), invalid);
    EXPECT_EQ(error("menu|is_checked", json{{"rid", item[0]}}), invalid);
    // An unknown kind name is an argument error, reported with the names that are accepted,
    // instead of an invalid id.
    EXPECT_EQ(error("menu|text", json{{"rid", item[0]}, {"kind", "Thing"}}),
              "invalid args `kind` for command `text`: unknown menu kind `Thing`, expected one of "
              "Menu, MenuItem, Predefined, Submenu, Check, Icon");
    EXPECT_EQ(error("menu|items", json{{"rid", item[0]}, {"kind", "MenuItem"}}),
              "only a Menu or a Submenu has items");
    EXPECT_EQ(error("menu|new", json{{"kind", "Predefined"}, {"options", {{"item", "Dance"}}}}),
              "unknown predefined menu item `Dance`");
    EXPECT_EQ(error("menu|set_accelerator",
                    json{{"rid", item[0]}, {"kind", "MenuItem"}, {"accelerator", "Hyper+K"}}),
              "invalid accelerator `Hyper+K`");
    EXPECT_EQ(error("menu|popup", json{{"rid", item[0]}, {"kind", "MenuItem"}}),
              "only a Menu or a Submenu has items");
    EXPECT_EQ(error("menu|set_text", json{{"rid", item[0]}, {"kind", "MenuItem"}}),
              "invalid args `text` for command `set_text`: command set_text missing required key "
              "text");
}

TEST_F(CommandTest, PopupAndDefaultMenu) {
    const json menu = ok("menu|create_default");
    ASSERT_EQ(menu.size(), 2u);
    // Bare x and y are physical pixels and pass through unscaled. With no window named, the popup
    // opens on the calling page's window.
    ok("menu|popup", {{"rid", menu[0]}, {"kind", "Menu"}, {"at", {{"x", 10}, {"y", 20}}}});
    ASSERT_EQ(desktop.popups.size(), 1u);
    EXPECT_EQ(desktop.popupAt, (host::PhysicalPosition{10, 20}));
    ASSERT_EQ(desktop.popups[0].children.size(), 2u);
    EXPECT_EQ(desktop.popups[0].children[0].children[4].predefined, "Copy");
    // Logical positions are multiplied by the scale of the window: 10 and 20 at scale 2 give 20
    // and 40. The monitor's 1.5 would give 15 and 30.
    desktop.state.scaleFactor = 2;
    ok("menu|popup",
       {{"rid", menu[0]}, {"kind", "Menu"}, {"at", {{"Logical", {{"x", 10}, {"y", 20}}}}}});
    EXPECT_EQ(desktop.popupAt, (host::PhysicalPosition{20, 40}));
    EXPECT_EQ(error("menu|popup", json{{"rid", menu[0]}, {"kind", "Menu"}, {"window", "x"}}),
              "window not found");
    EXPECT_EQ(ok("menu|set_as_app_menu", {{"rid", menu[0]}}), nullptr);
}

TEST_F(CommandTest, TrayIcons) {
    const json image = ok("image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
    const json menu = ok("menu|new", {{"kind", "Menu"}});
    const json tray =
        ok("tray|new",
           {{"options",
             {{"id", "t1"}, {"icon", image}, {"tooltip", "tip"}, {"menu", {menu[0], "Menu"}}}}});
    EXPECT_EQ(tray[1], "t1");
    // The tray's resource id is also the key under which the desktop knows it.
    const auto key = tray[0].get<std::uint32_t>();
    ASSERT_TRUE(desktop.trays.contains(key));
    EXPECT_EQ(desktop.trays[key].tooltip, "tip");
    // The icon was passed as a resource id, and the desktop receives the image itself.
    EXPECT_EQ(desktop.trays[key].icon->width, 1u);
    EXPECT_EQ(error("tray|new", json{{"options", {{"id", "t1"}}}}),
              "a tray icon with id `t1` already exists");
    EXPECT_EQ(ok("tray|get_by_id", {{"id", "t1"}}), tray);
    EXPECT_EQ(ok("tray|get_by_id", {{"id", "t2"}}), nullptr);
    ok("tray|set_title", {{"rid", key}, {"title", "T"}});
    ok("tray|set_visible", {{"rid", key}, {"visible", false}});
    ok("tray|set_show_menu_on_left_click", {{"rid", key}, {"onLeft", false}});
    ok("tray|set_temp_dir_path", {{"rid", key}, {"path", "/tmp/x"}});
    ok("tray|set_icon_as_template", {{"rid", key}, {"asTemplate", true}});
    // Null clears a value here, as it does for the menu and the tooltip below. It differs from
    // leaving the key out, which set_visible refuses further down.
    ok("tray|set_icon_with_as_template", {{"rid", key}, {"icon", nullptr}, {"asTemplate", true}});
    ok("tray|set_menu", {{"rid", key}, {"menu", nullptr}});
    ok("tray|set_tooltip", {{"rid", key}, {"tooltip", nullptr}});
    // Read only after the changes above: each command shows the tray again under the same key, so
    // this entry holds their combined result.
    const host::TrayState& state = desktop.trays[key];
    EXPECT_EQ(state.title, "T");
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(state.menuOnLeftClick);
    EXPECT_EQ(state.tempDirPath, "/tmp/x");
    EXPECT_FALSE(state.icon);
    EXPECT_FALSE(state.menu);
    EXPECT_FALSE(state.tooltip);
    EXPECT_EQ(error("tray|set_visible", json{{"rid", key}}),
              "invalid args `visible` for command `set_visible`: command set_visible missing "
              "required key visible");
    // The image's id is valid, but it isn't a tray, so the tray command refuses it.
    EXPECT_EQ(error("tray|set_title", json{{"rid", image}, {"title", "x"}}),
              "The resource id " + image.dump() + " is invalid.");
    ok("tray|remove_by_id", {{"id", "t1"}});
    EXPECT_TRUE(desktop.trays.empty());
    EXPECT_EQ(error("tray|remove_by_id", json{{"id", "t1"}}), "no tray icon with id `t1`");

    desktop.trayHost = false;
    EXPECT_EQ(error("tray|new"), "no system tray is available: no StatusNotifier host is running");
    // Neither the removed tray nor the one that couldn't be shown leaves a resource behind. Taking
    // the menu off the tray didn't close the menu.
    EXPECT_EQ(bridge->resources().size(), 2u);  // the image and the menu only
}

}  // namespace
}  // namespace quill::bridge::testing
