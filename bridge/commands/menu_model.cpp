/*
 * Models menus as a tree and translates the texts that describe them. A menu owns its items
 * through shared pointers and each item points back through a weak parent link, so insert, remove
 * and removeAt change both links together. The rules on depth, entry count and single parents are
 * enforced in insert, and the recursive walks rely on them to end. snapshot copies a tree into
 * host nodes.
 */
#include "bridge/commands/menu_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quill::bridge {
namespace {

// Read in both directions, by parseMenuKind and menuKindName, so a kind missing here can be
// neither parsed nor named correctly.
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKindNames{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
}};

// The item's name, matched exactly including case, then its label. The two can differ, as with
// SelectAll and "Select All".
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kPredefined{{
    {"Separator", ""},
    {"Copy", "Copy"},
    {"Cut", "Cut"},
    {"Paste", "Paste"},
    {"SelectAll", "Select All"},
    {"Undo", "Undo"},
    {"Redo", "Redo"},
    {"Minimize", "Minimize"},
    {"Maximize", "Maximize"},
    {"Fullscreen", "Toggle Full Screen"},
    {"CloseWindow", "Close Window"},
    {"Quit", "Quit"},
    {"About", "About"},
    {"Hide", "Hide"},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required: tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

host::MenuNode::Kind nodeKind(MenuKind kind) {
    switch (kind) {
        case MenuKind::Menu:
            return host::MenuNode::Kind::Menu;
        case MenuKind::Submenu:
            return host::MenuNode::Kind::Submenu;
        case MenuKind::MenuItem:
            return host::MenuNode::Kind::Item;
        case MenuKind::Predefined:
            return host::MenuNode::Kind::Predefined;
        case MenuKind::Check:
            return host::MenuNode::Kind::Check;
        case MenuKind::Icon:
            return host::MenuNode::Kind::Icon;
    }
    // Reached only for a value outside the listed kinds.
    return host::MenuNode::Kind::Item;
}

}  // namespace

Result<MenuKind> parseMenuKind(std::string_view text) {
    for (const auto& [kind, name] : kKindNames) {
        if (name == text) return kind;
    }
    return fail("unknown menu kind `" + std::string(text) +
                "`, expected one of Menu, MenuItem, Predefined, Submenu, Check, Icon");
}

std::string_view menuKindName(MenuKind kind) {
    for (const auto& [known, name] : kKindNames) {
        if (known == kind) return name;
    }
    return "MenuItem";
}

bool isPredefinedItem(std::string_view name) {
    return std::any_of(kPredefined.begin(), kPredefined.end(),
                       [&](const auto& entry) { return entry.first == name; });
}

std::string predefinedText(std::string_view name) {
    for (const auto& [known, text] : kPredefined) {
        if (known == name) return std::string(text);
    }
    // An unknown name comes back unchanged; callers that must tell the difference need
    // isPredefinedItem.
    return std::string(name);
}

// Splits the text at each plus sign, reads every token but the last as a modifier and the last as
// the key. Modifiers are written in a fixed order, so "shift+cmdorctrl+s" and "Ctrl+Shift+S" both
// give "Ctrl+Shift+S" and can be compared as text.
Result<std::string> normalizeAccelerator(std::string_view text) {
    const auto invalid = [&] { return fail("invalid accelerator `" + std::string(text) + "`"); };
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        std::string_view token =
            text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        // "Ctrl++" names the plus key.
        if (token.empty() && plus != std::string_view::npos && plus + 1 == text.size()) {
            tokens.emplace_back("Plus");
            break;
        }
        // Stops empty text, a missing key as in "Ctrl+", and a gap as in "Ctrl++S", where the
        // second plus is not the last character.
        if (token.empty()) return invalid();
        tokens.emplace_back(token);
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // Flags make repeats harmless: "Ctrl+Control+A" gives "Ctrl+A".
    bool ctrl = false, alt = false, shift = false, super = false;
    // Leaves out the last token, so a lone key needs no modifier, while a lone "Ctrl" is read as a
    // key and refused.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const std::string modifier = lower(tokens[i]);
        if (modifier == "cmdorctrl" || modifier == "commandorcontrol" || modifier == "ctrl" ||
            modifier == "control") {
            ctrl = true;
        } else if (modifier == "alt" || modifier == "option") {
            alt = true;
        } else if (modifier == "shift") {
            shift = true;
        } else if (modifier == "super" || modifier == "cmd" || modifier == "command" ||
                   modifier == "meta") {
            super = true;
        } else {
            return invalid();
        }
    }
    const std::string& key = tokens.back();
    std::string normalizedKey;
    const std::string keyLower = lower(key);
    static constexpr std::array<std::string_view, 22> kNamed{
        "Enter", "Space",  "Tab",      "Escape", "Backspace", "Delete", "Insert", "Home",
        "End",   "PageUp", "PageDown", "Up",     "Down",      "Left",   "Right",  "Plus",
        "Minus", "Comma",  "Period",   "Slash",  "Backslash", "Equal"};
    // Tested before the function keys so that a single "f" is the letter F.
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
        normalizedKey =
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    } else if (keyLower.size() >= 2 && keyLower[0] == 'f' &&
               std::all_of(keyLower.begin() + 1, keyLower.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
               keyLower.size() <= 3 && std::stoi(keyLower.substr(1)) >= 1 &&
               std::stoi(keyLower.substr(1)) <= 24) {
        // The length limit is tested before stoi, which therefore sees two digits at most. "f12"
        // gives "F12"; "f0" and "f25" go on to the named keys and match none.
        normalizedKey = "F" + keyLower.substr(1);
    } else {
        // Case is ignored in the comparison but the table's spelling is written out, so "pageup"
        // gives "PageUp". "return" and "esc" are extra spellings handled after the loop.
        for (const auto name : kNamed) {
            if (lower(name) == keyLower) normalizedKey = std::string(name);
        }
        if (keyLower == "return") normalizedKey = "Enter";
        if (keyLower == "esc") normalizedKey = "Escape";
    }
    if (normalizedKey.empty()) return invalid();
    std::string out;
    if (ctrl) out += "Ctrl+";
    if (alt) out += "Alt+";
    if (shift) out += "Shift+";
    if (super) out += "Super+";
    return out + normalizedKey;
}

// Takes the menu off the windows listed in windowMenuOf, so they don't keep a menu whose object is
// gone. The results are dropped because a destructor can't report them.
MenuObject::~MenuObject() {
    if (!desktop) return;
    for (const auto& window : windowMenuOf) (void)desktop->setWindowMenu(window, std::nullopt, {});
}

// Counts the levels below this object: 0 without items, 1 with plain items, 2 when one of them has
// items of its own.
std::size_t MenuObject::height() const {
    std::size_t levels = 0;
    for (const auto& item : items) levels = std::max(levels, 1 + item->height());
    return levels;
}

// Counts everything below this object but not the object itself: a menu holding one submenu of
// three items has 4 entries.
std::size_t MenuObject::entries() const {
    std::size_t count = items.size();
    for (const auto& item : items) count += item->entries();
    return count;
}

// All or nothing: every check runs before the first change, so a refused item leaves the tree and
// the other added items untouched.
Result<void> MenuObject::insert(std::vector<std::shared_ptr<MenuObject>> added,
                                std::size_t position) {
    if (!hasItems()) return fail("a " + std::string(menuKindName(kind)) + " has no items");
    // A position equal to the item count is allowed and appends.
    if (position > items.size()) {
        return fail("position " + std::to_string(position) + " is out of range for a menu of " +
                    std::to_string(items.size()) + " items");
    }
    // Where this menu sits: its depth below the root, and the root itself.
    std::size_t depth = 0;
    const MenuObject* root = this;
    for (auto up = parent.lock(); up; up = up->parent.lock()) {
        ++depth;
        root = up.get();
    }
    // The limit covers the whole tree, so counting starts at the root. The count grows with each
    // added item, which also catches a batch whose items fit singly but not together.
    std::size_t entryCount = root->entries();
    for (std::size_t i = 0; i < added.size(); ++i) {
        const auto& item = added[i];
        if (item->kind == MenuKind::Menu) return fail("a Menu cannot be an item of another menu");
        // Refuses an item that already sits in a living menu or appears earlier in the same batch.
        // An item that was removed, or whose menu is gone, may be inserted again.
        if (!item->parent.expired() ||
            std::find(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(i), item) !=
                added.begin() + static_cast<std::ptrdiff_t>(i)) {
            return fail(std::string(kSharedItemMessage));
        }
        // Without a parent, the item can be above this menu only as its root.
        if (item.get() == root) return fail("a submenu cannot contain itself");
        // The item itself sits at depth + 1 and its contents reach down from there: a submenu of
        // plain items added to the root needs 0 + 1 + 1 = 2 levels.
        if (depth + 1 + item->height() > kMaxMenuDepth) return fail(std::string(kTooDeepMessage));
        entryCount += 1 + item->entries();
        if (entryCount > kMaxMenuEntries) return fail(std::string(kTooManyEntriesMessage));
    }
    // weak_from_this gives a usable link only if a shared_ptr owns this menu, so menus must be
    // created that way.
    for (const auto& item : added) item->parent = weak_from_this();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), added.begin(), added.end());
    return {};
}

// Matches by address, not by id, so items with equal ids are not confused.
Result<void> MenuObject::remove(const MenuObject& item) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const auto& entry) { return entry.get() == &item; });
    if (found == items.end()) return fail("the item is not in this menu");
    (*found)->parent.reset();
    // The parent link is cleared before this because erase makes found invalid. If the menu was
    // the last owner, the item is destroyed here and the caller's reference with it.
    items.erase(found);
    return {};
}

Result<std::shared_ptr<MenuObject>> MenuObject::removeAt(std::size_t position) {
    if (!hasItems()) return fail("a " + std::string(menuKindName(kind)) + " has no items");
    // Unlike in insert, a position equal to the item count is out of range, since no item is
    // there.
    if (position >= items.size()) {
        return fail("position " + std::to_string(position) + " is out of range for a menu of " +
                    std::to_string(items.size()) + " items");
    }
    // This copy keeps the item alive through the erase and passes it to the caller.
    auto removed = items[position];
    removed->parent.reset();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    return removed;
}

// Searches depth first in item order, so the first of several equal ids wins. The object it is
// called on is not compared, unlike in findRid.
std::shared_ptr<MenuObject> MenuObject::find(std::string_view wanted) const {
    for (const auto& item : items) {
        if (item->id == wanted) return item;
        if (auto deeper = item->find(wanted)) return deeper;
    }
    return nullptr;
}

// Includes this object, which is returned through shared_from_this and so must be owned by a
// shared_ptr.
std::shared_ptr<MenuObject> MenuObject::findRid(std::uint32_t wanted) {
    if (rid == wanted) return shared_from_this();
    for (const auto& item : items) {
        if (auto found = item->findRid(wanted)) return found;
    }
    return nullptr;
}

// Copies the current state of the whole subtree, children in item order. Later changes to the
// text, flags or items don't reach a node taken earlier, so they need a new snapshot.
host::MenuNode MenuObject::snapshot() const {
    host::MenuNode node;
    node.kind = nodeKind(kind);
    node.rid = rid;
    node.text = text;
    node.enabled = enabled;
    node.checked = checked;
    node.accelerator = accelerator;
    node.icon = icon;
    node.predefined = predefined;
    for (const auto& item : items) node.children.push_back(item->snapshot());
    return node;
}

}  // namespace quill::bridge
