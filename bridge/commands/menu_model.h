// The page's menu objects: menus, submenus and their items, held in the resource
// table. The native side draws snapshots of them (host::MenuNode).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/channels.h"
#include "bridge/resource_table.h"
#include "shell/engine.h"

namespace quill::bridge {

enum class MenuKind { Menu, Submenu, MenuItem, Predefined, Check, Icon };

Result<MenuKind> parseMenuKind(std::string_view text);
std::string_view menuKindName(MenuKind kind);

// "CmdOrCtrl+Shift+K" and the like, written back as "Ctrl+Shift+K": modifiers in
// the order Ctrl, Alt, Shift, Super, then one key.
Result<std::string> normalizeAccelerator(std::string_view text);

// The predefined items this host knows ("Copy", "Separator", ...).
bool isPredefinedItem(std::string_view name);
// The text a predefined item shows when the page gives none.
std::string predefinedText(std::string_view name);

// Bounds on one menu tree, from its root down. Nobody can use a native menu many
// levels deep or with thousands of entries; the bounds keep every walk of a tree
// (the snapshots drawn for window menus, pop-ups and trays, the look-ups) short,
// and its recursion shallow on the 1 MiB main-thread stack of Windows.
inline constexpr std::size_t kMaxMenuDepth = 16;      // levels of items below the root
inline constexpr std::size_t kMaxMenuEntries = 4096;  // items at every level together
inline constexpr std::string_view kSharedItemMessage =
    "a menu item can be in one menu only: remove it from its menu first";
inline constexpr std::string_view kTooDeepMessage = "menus nest at most 16 levels deep";
inline constexpr std::string_view kTooManyEntriesMessage =
    "a menu holds at most 4096 items, those of its submenus included";

// Each object is an item of at most one menu, so a menu's items form a tree and
// every walk of it visits each entry once.
class MenuObject final : public Resource, public std::enable_shared_from_this<MenuObject> {
  public:
    explicit MenuObject(MenuKind objectKind) : kind(objectKind) {}
    ~MenuObject() override;

    MenuKind kind;
    std::uint32_t rid = 0;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> accelerator;
    host::SharedRgbaImage icon;
    std::string predefined;
    std::shared_ptr<Channel> handler;  // activation goes here
    std::vector<std::shared_ptr<MenuObject>> items;
    std::weak_ptr<MenuObject> parent;  // the menu this object is an item of
    ByteCharge textCharge;             // for id and text, the texts a page sets

    // Windows that show this menu as their menu bar; the bar goes with the menu.
    std::set<std::string> windowMenuOf;
    host::Desktop* desktop = nullptr;

    bool hasItems() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }

    // Inserts at `position` (0 to the item count); checks kinds, parents, cycles
    // and the tree's bounds first.
    Result<void> insert(std::vector<std::shared_ptr<MenuObject>> added, std::size_t position);
    Result<void> remove(const MenuObject& item);
    Result<std::shared_ptr<MenuObject>> removeAt(std::size_t position);
    // The first object with `id` among the items and, depth first, their items.
    std::shared_ptr<MenuObject> find(std::string_view wanted) const;
    // The object with `wanted` rid in this menu's tree (this one included).
    std::shared_ptr<MenuObject> findRid(std::uint32_t wanted);

    std::uint64_t textBytes() const { return id.size() + text.size(); }

    // Levels of items below this object, and its items at every level.
    std::size_t height() const;
    std::size_t entries() const;

    host::MenuNode snapshot() const;
};

}  // namespace quill::bridge
