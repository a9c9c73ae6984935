// The menu plug-in: the page builds menus from items in the resource table, shows
// them as a window's menu bar or as a pop-up, and hears activations on each item's
// "handler" channel.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"
#include "bridge/commands/image_model.h"
#include "bridge/commands/menu_model.h"

namespace quill::bridge {
namespace {

using nlohmann::json;
using MenuPtr = std::shared_ptr<MenuObject>;

// Turns the page's menu commands into changes to the MenuObject trees in the resource table, and
// shows those trees natively. JSON goes through readItems and createObject, which call each other
// for nested items and register each new object. A command then finds its object by rid with
// target or menuTarget, changes it, and ends in changed, which redraws the window menu bars. The
// native side holds snapshots, so a change that skips changed stays invisible in a bar. Clicks
// come back as a rid through the callback activation builds, which finds the item in the live tree
// and sends its id on its channel.
AnswerJson describe(const MenuObject& object) {
    return {{"rid", object.rid}, {"kind", menuKindName(object.kind)}, {"id", object.id}};
}

// Tells the page which item was chosen; a check item flips first, as its native
// entry already did.
host::MenuActivated activation(CommandServices& services, std::weak_ptr<MenuObject> root) {
    // The menu is captured weakly, so a native menu still on screen does not keep the object
    // alive; services is captured by reference and must outlive the callback.
    return [&services, root](std::uint32_t rid) {
        const MenuPtr menu = root.lock();
        if (!menu) return;
        // The look-up runs in the tree as it is at the click, not as it was drawn: an item taken
        // out since then is not found and its click does nothing.
        const MenuPtr item = menu->findRid(rid);
        if (!item) return;
        // The flip comes before the message, so a page that asks is_checked from its handler gets
        // the new state.
        if (item->kind == MenuKind::Check) item->checked = !item->checked;
        // An item without a handler is still flipped above, but tells the page nothing. The
        // message is the item's id as a JSON string, and a failed send is ignored.
        if (item->handler)
            (void)services.sendOnChannel(*item->handler, toJsonText(AnswerJson(item->id)));
    };
}

// Menu bars show the menu as it is now: after every change they are drawn again.
void refreshWindowMenus(CommandServices& services) {
    // Without a desktop there is no bar to draw, and the change to the objects stands by itself.
    host::Desktop* desktop = services.desktop();
    if (!desktop) return;
    // A change may lie at any depth of a tree, so no attempt is made to find the bar it belongs
    // to: every menu with a window in windowMenuOf is drawn again from its root, with a new
    // callback.
    for (const auto& [rid, menu] : services.resources().all<MenuObject>()) {
        for (const auto& window : menu->windowMenuOf) {
            (void)desktop->setWindowMenu(window, menu->snapshot(), activation(services, menu));
        }
    }
}

// Declared early because it and readItems call each other: a submenu's "items" are created, and in
// the table, before the submenu itself is added.
Result<MenuPtr> createObject(CommandContext& context, MenuKind kind, const json& options);

// One entry of "items": [rid, kind] names an existing object, an object describes a
// new one.
Result<std::vector<MenuPtr>> readItems(CommandContext& context, const json& list) {
    // The list itself must be an array, even for one item; an empty array gives an empty result.
    if (!list.is_array())
        return fail("invalid type: " + jsonTypeName(list) + ", expected a sequence");
    std::vector<MenuPtr> items;
    for (const auto& entry : list) {
        // The number is checked before it is read and narrowed to 32 bits. An array of another
        // shape, such as [7] or ["7", "Check"], matches neither branch and ends in the error at
        // the bottom.
        if (entry.is_array() && entry.size() == 2 && isResourceNumber(entry[0]) &&
            entry[1].is_string()) {
            const auto rid = entry[0].get<std::uint64_t>();
            QUILL_TRY(kind, parseMenuKind(entry[1].get<std::string>()));
            QUILL_TRY(object, context.services().resources().get<MenuObject>(
                                  static_cast<std::uint32_t>(rid)));
            // The page states the kind it believes the rid has; if the two differ, the rid is
            // answered as invalid instead of being used as another kind of object.
            if (object->kind != kind)
                return ResourceTable::invalid(static_cast<std::uint32_t>(rid));
            items.push_back(object);
        } else if (entry.is_object()) {
            // The kind follows from which keys are present, and the first match wins: {"text":
            // "Edit", "items": []} is a Submenu, {"item": "Copy", "checked": true} is Predefined,
            // and {"text": "Wrap", "checked": false} is a Check, since only the key counts and not
            // its value. With none of these keys it is a plain MenuItem.
            MenuKind kind = MenuKind::MenuItem;
            if (entry.contains("items"))
                kind = MenuKind::Submenu;
            else if (entry.contains("item"))
                kind = MenuKind::Predefined;
            else if (entry.contains("checked"))
                kind = MenuKind::Check;
            else if (entry.contains("icon"))
                kind = MenuKind::Icon;
            QUILL_TRY(object, createObject(context, kind, entry));
            items.push_back(object);
        } else {
            return fail("a menu item is either [rid, kind] or an object of options");
        }
    }
    return items;
}

// Reads one optional key. A missing key and an explicit null both give an empty optional; a value
// of the wrong type is an error that starts with the key, so the page can tell which option it got
// wrong.
template <typename T>
Result<std::optional<T>> option(const json& options, const char* key) {
    const auto found = options.find(key);
    if (found == options.end() || found->is_null()) return std::optional<T>();
    auto value = convertArgument<T>(*found);
    if (!value) return fail(std::string(key) + ": " + value.error().message);
    return std::optional<T>(std::move(*value));
}

Result<MenuPtr> createObject(CommandContext& context, MenuKind kind, const json& options) {
    // Null stands for no options at all, which is what "new" passes when the page leaves them out.
    if (!options.is_null() && !options.is_object()) {
        return fail("invalid type: " + jsonTypeName(options) + ", expected menu options");
    }
    // Both arms give a temporary, a copy of the options or an empty object, and binding it to the
    // reference keeps it alive to the end of the function.
    const json& o = options.is_object() ? options : json::object();
    // The object must be owned by a shared_ptr from the start, as MenuObject derives from
    // enable_shared_from_this and is linked into trees by shared and weak pointers.
    auto object = std::make_shared<MenuObject>(kind);
    object->desktop = context.services().desktop();
    // These five are read for every kind, so a wrong type fails even where the value is not used,
    // such as a non-boolean "checked" on a Submenu.
    QUILL_TRY(id, option<std::string>(o, "id"));
    QUILL_TRY(text, option<std::string>(o, "text"));
    QUILL_TRY(enabled, option<bool>(o, "enabled"));
    QUILL_TRY(checked, option<bool>(o, "checked"));
    QUILL_TRY(accelerator, option<std::string>(o, "accelerator"));
    object->text = text.value_or("");
    object->enabled = enabled.value_or(true);
    // Only a check item can start checked; for other kinds a true here is dropped.
    object->checked = kind == MenuKind::Check && checked.value_or(false);
    if (accelerator) {
        // The accelerator is stored in its normalized form: "CmdOrCtrl+Shift+K" is kept as
        // "Ctrl+Shift+K". Text that cannot be normalized fails the whole creation.
        QUILL_TRY(normalized, normalizeAccelerator(*accelerator));
        object->accelerator = normalized;
    }
    if (kind == MenuKind::Predefined) {
        QUILL_TRY(item, option<std::string>(o, "item"));
        if (!item || !isPredefinedItem(*item)) {
            return fail("unknown predefined menu item `" + item.value_or("") + "`");
        }
        object->predefined = *item;
        // This tests whether "text" was given, not whether it is empty: a page that passes "" gets
        // an entry with empty text, and one that passes nothing gets the usual text.
        if (!text) object->text = predefinedText(*item);
    }
    if (const auto icon = o.find("icon"); icon != o.end() && !icon->is_null()) {
        QUILL_TRY(pixels, readImage(context, *icon));
        object->icon = std::move(pixels);
    }
    if (const auto handler = o.find("handler"); handler != o.end() && !handler->is_null()) {
        QUILL_TRY(callback, parseChannelValue(*handler));
        // The channel is tied to the webview that made this call, so activations go to the creator
        // of the item even when another webview shows the menu.
        object->handler = std::make_shared<Channel>(Channel::Kind::Ordered, callback,
                                                    context.call().webviewLabel);
    }
    if (const auto items = o.find("items"); items != o.end() && !items->is_null()) {
        // Refused before readItems runs, so that no children are created for an object that cannot
        // hold them.
        if (!object->hasItems()) return fail("only a Menu or a Submenu has items");
        QUILL_TRY(children, readItems(context, *items));
        // The menu is still empty, so inserting at 0 keeps the order of the list. insert also
        // applies the checks on kinds, parents and tree bounds.
        QUILL_TRY(object->insert(std::move(children), 0));
    }
    // The object enters the table only after its options, icon and children have been accepted, so
    // an error above leaves no rid for it.
    ResourceTable& table = context.services().resources();
    // The texts the page chose; an id made from the rid is short.
    QUILL_TRY(charge, table.charge(context.call().webviewLabel,
                                   object->text.size() + (id ? id->size() : 0)));
    object->textCharge = std::move(charge);
    QUILL_TRY(rid, table.add(context.call().webviewLabel, object));
    object->rid = rid;
    // The default id needs the rid, so it can be set only after the add: rid 12 without an "id"
    // gets the id "12". Its bytes are not in textCharge.
    object->id = id ? *id : std::to_string(object->rid);
    return object;
}

// The object under "rid" whose kind is "kind" (when the command takes one).
Result<MenuPtr> target(CommandContext& context, bool withKind = true) {
    QUILL_TRY(rid, context.args().required<std::uint32_t>("rid"));
    QUILL_TRY(object, context.services().resources().get<MenuObject>(rid));
    // Commands that work for one fixed kind pass false and test the kind themselves; the others
    // require the page to name it, and a mismatch is answered as an invalid rid.
    if (withKind) {
        QUILL_TRY(
            kind,
            context.args().required<MenuKind>("kind", [](const json& value) -> Result<MenuKind> {
                if (!value.is_string())
                    return fail("invalid type: " + jsonTypeName(value) + ", expected a string");
                return parseMenuKind(value.get<std::string>());
            }));
        if (object->kind != kind) return ResourceTable::invalid(rid);
    }
    return object;
}

// For commands that work on a list of items: adds to target the rule that the object can hold
// items, which of the kinds only Menu and Submenu can.
Result<MenuPtr> menuTarget(CommandContext& context) {
    QUILL_TRY(object, target(context));
    if (!object->hasItems()) return fail("only a Menu or a Submenu has items");
    return object;
}

// The common ending of commands that alter an object: it redraws the bars, then answers with the
// result, or null when there is none. Call it after the change is made, because the snapshots are
// taken here.
CommandResult changed(CommandContext& context, AnswerJson result = nullptr) {
    refreshWindowMenus(context.services());
    return jsonResult(result);
}

// Shared by append, prepend and insert; an empty `at` means after the last item.
CommandResult addItems(CommandContext& context, std::optional<std::size_t> at) {
    QUILL_TRY(menu, menuTarget(context));
    QUILL_TRY(list, context.args().required<json>("items"));
    std::size_t position = menu->items.size();
    if (at) position = *at;
    // Checked before readItems, so a bad position creates no items. A menu of 3 items takes
    // positions 0 to 3, where 3 appends; 4 is refused.
    if (position > menu->items.size()) {
        return fail("position " + std::to_string(position) + " is out of range for a menu of " +
                    std::to_string(menu->items.size()) + " items");
    }
    QUILL_TRY(items, readItems(context, list));
    QUILL_TRY(menu->insert(std::move(items), position));
    return changed(context);
}

// Builds the default menu through the same path as a page's own options, so its entries are
// ordinary objects in the table with rids and ids.
Result<MenuPtr> createDefault(CommandContext& context) {
    // The keys choose the kinds in readItems: "text" with "items" makes a Submenu, "item" a
    // Predefined entry. The result has two levels and 2 + 7 + 4 = 13 entries, well inside the
    // bounds on a tree.
    const json options = {
        {"items", json::array({
                      {{"text", "Edit"},
                       {"items", json::array({{{"item", "Undo"}},
                                              {{"item", "Redo"}},
                                              {{"item", "Separator"}},
                                              {{"item", "Cut"}},
                                              {{"item", "Copy"}},
                                              {{"item", "Paste"}},
                                              {{"item", "SelectAll"}}})}},
                      {{"text", "Window"},
                       {"items", json::array({{{"item", "Minimize"}},
                                              {{"item", "Maximize"}},
                                              {{"item", "Separator"}},
                                              {{"item", "CloseWindow"}}})}},
                  })},
    };
    return createObject(context, MenuKind::Menu, options);
}

Result<std::optional<host::PhysicalPosition>> readPosition(CommandContext& context) {
    QUILL_TRY(at, context.args().optional<json>("at"));
    // No position is not an error: the empty optional is handed on to popupMenu.
    if (!at) return std::optional<host::PhysicalPosition>();
    json point = *at;
    // {"x", "y"} in physical pixels, or tagged {"Physical": {...}} / {"Logical": {...}}.
    double scale = 1.0;
    // contains gives false on anything but an object, so an array or a number passes both tests
    // and is refused by the check below. Only a logical position needs the window's scale factor.
    if (point.contains("Logical")) {
        QUILL_TRY(window, windowLabelArgument(context, "window"));
        QUILL_TRY(desktop, desktopOf(context));
        QUILL_TRY(state, desktop->windowState(window));
        scale = state.scaleFactor;
        // The json assignment takes its argument by value, so the inner object is copied before
        // the outer one that holds it is replaced.
        point = point["Logical"];
    } else if (point.contains("Physical")) {
        point = point["Physical"];
    }
    if (!point.is_object() || !point.contains("x") || !point.contains("y") ||
        !point["x"].is_number() || !point["y"].is_number()) {
        return std::unexpected(context.args().invalid("at", "expected a position with x and y"));
    }
    // The scaled values are cut toward zero: at a scale of 1.25, a logical x of 33 is 41.25 and
    // becomes 41. Physical and untagged positions use a scale of 1.
    return std::optional<host::PhysicalPosition>(
        host::PhysicalPosition{static_cast<std::int64_t>(point["x"].get<double>() * scale),
                               static_cast<std::int64_t>(point["y"].get<double>() * scale)});
}

}  // namespace

void registerMenuPlugin(PluginRegistry& registry) {
    registry.plugin("menu")
        .command("new",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(kindText, context.args().required<std::string>("kind"));
                     QUILL_TRY(kind, parseMenuKind(kindText));
                     QUILL_TRY(options, context.args().optional<json>("options"));
                     // Missing options become a null json, which createObject reads as no options.
                     QUILL_TRY(object, createObject(context, kind, options.value_or(json())));
                     return jsonResult(json::array({object->rid, object->id}));
                 })
        .command("create_default",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, createDefault(context));
                     return jsonResult(json::array({menu->rid, menu->id}));
                 })
        .command("append", [](CommandContext& context) { return addItems(context, std::nullopt); })
        .command("prepend", [](CommandContext& context) { return addItems(context, 0); })
        .command("insert",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(position, context.args().required<std::uint32_t>("position"));
                     return addItems(context, position);
                 })
        .command("remove",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, menuTarget(context));
                     QUILL_TRY(item, context.args().required<json>("item"));
                     // Wrapping the item in a one-element array lets readItems parse it by the
                     // same rules as elsewhere, and guarantees that front() exists when the call
                     // succeeds.
                     QUILL_TRY(items, readItems(context, json::array({item})));
                     QUILL_TRY(menu->remove(*items.front()));
                     return changed(context);
                 })
        .command("remove_at",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, menuTarget(context));
                     QUILL_TRY(position, context.args().required<std::uint32_t>("position"));
                     // The returned pointer keeps the removed object alive until describe has read
                     // its rid, kind and id for the answer.
                     QUILL_TRY(removed, menu->removeAt(position));
                     return changed(context, describe(*removed));
                 })
        .command("items",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, menuTarget(context));
                     AnswerJson list = AnswerJson::array();
                     for (const auto& item : menu->items) list.push_back(describe(*item));
                     return jsonResult(list);
                 })
        .command("get",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, menuTarget(context));
                     QUILL_TRY(id, context.args().required<std::string>("id"));
                     // An id that is not in the tree answers null, not an error.
                     const MenuPtr found = menu->find(id);
                     return jsonResult(found ? describe(*found) : AnswerJson(nullptr));
                 })
        .command("popup",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, menuTarget(context));
                     QUILL_TRY(window, windowLabelArgument(context, "window"));
                     QUILL_TRY(at, readPosition(context));
                     QUILL_TRY(desktop, desktopOf(context));
                     // The pop-up shows the menu as it is at this moment; later changes redraw
                     // window bars only. A click still acts on the live tree.
                     QUILL_TRY(desktop->popupMenu(window, menu->snapshot(), at,
                                                  activation(context.services(), menu)));
                     return jsonResult(nullptr);
                 })
        .command(
            "set_as_window_menu",
            [](CommandContext& context) -> CommandResult {
                QUILL_TRY(menu, target(context, false));
                if (menu->kind != MenuKind::Menu) return ResourceTable::invalid(menu->rid);
                QUILL_TRY(window, windowLabelArgument(context, "window"));
                QUILL_TRY(desktop, desktopOf(context));
                // The native call comes first: if it fails, the command returns with windowMenuOf
                // unchanged, and the records still name the menu that was shown before.
                QUILL_TRY(desktop->setWindowMenu(window, menu->snapshot(),
                                                 activation(context.services(), menu)));
                // One bar per window: the menu shown before no longer owns it.
                for (const auto& [rid, other] : context.services().resources().all<MenuObject>())
                    other->windowMenuOf.erase(window);
                // Inserted after the erase loop, which also visits this menu; the other order
                // would remove the new entry and later changes would no longer redraw the bar.
                menu->windowMenuOf.insert(window);
                return jsonResult(nullptr);
            })
        // The application menu and the two commands named after the other system's
        // application object belong to a system whose menu bar is not in the window;
        // here they check their menu and change nothing.
        .command("set_as_app_menu",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, target(context, false));
                     if (menu->kind != MenuKind::Menu) return ResourceTable::invalid(menu->rid);
                     return jsonResult(nullptr);
                 })
        .command("set_as_windows_menu_for_nsapp",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, target(context, false));
                     if (menu->kind != MenuKind::Submenu) return ResourceTable::invalid(menu->rid);
                     return jsonResult(nullptr);
                 })
        .command("set_as_help_menu_for_nsapp",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(menu, target(context, false));
                     if (menu->kind != MenuKind::Submenu) return ResourceTable::invalid(menu->rid);
                     return jsonResult(nullptr);
                 })
        .command("text",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context));
                     return jsonResult(object->text);
                 })
        .command("set_text",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context));
                     QUILL_TRY(text, context.args().required<std::string>("text"));
                     // The charge is adjusted by the difference, not recomputed, as it may leave
                     // out an id made from the rid. With a charge of 8 and "Open" replaced by
                     // "Save as", it becomes 8 - 4 + 7 = 11. A refused resize returns before the
                     // text changes, so the two stay in step.
                     QUILL_TRY(object->textCharge.resize(object->textCharge.bytes() -
                                                         object->text.size() + text.size()));
                     object->text = text;
                     return changed(context);
                 })
        .command("is_enabled",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context));
                     return jsonResult(object->enabled);
                 })
        .command("set_enabled",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context));
                     QUILL_TRY(enabled, context.args().required<bool>("enabled"));
                     object->enabled = enabled;
                     return changed(context);
                 })
        .command("is_checked",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context, false));
                     // Only Check items have a state to report; the kind is fixed here, so the
                     // page need not send it.
                     if (object->kind != MenuKind::Check)
                         return ResourceTable::invalid(object->rid);
                     return jsonResult(object->checked);
                 })
        .command("set_checked",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context, false));
                     if (object->kind != MenuKind::Check)
                         return ResourceTable::invalid(object->rid);
                     QUILL_TRY(checked, context.args().required<bool>("checked"));
                     object->checked = checked;
                     return changed(context);
                 })
        .command("set_icon",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(object, target(context));
                     if (object->kind != MenuKind::Icon) return ResourceTable::invalid(object->rid);
                     QUILL_TRY(icon, context.args().optional<json>("icon"));
                     // Without an icon the current one is cleared. An image that cannot be read
                     // returns before the assignment and leaves the old icon in place.
                     if (icon) {
                         QUILL_TRY(pixels, readImage(context, *icon));
                         object->icon = std::move(pixels);
                     } else {
                         object->icon.reset();
                     }
                     return changed(context);
                 })
        .command("set_accelerator", [](CommandContext& context) -> CommandResult {
            QUILL_TRY(object, target(context));
            QUILL_TRY(accelerator, context.args().optional<std::string>("accelerator"));
            if (accelerator) {
                // Normalized into a local first, so a malformed accelerator fails with the old one
                // still set.
                QUILL_TRY(normalized, normalizeAccelerator(*accelerator));
                object->accelerator = normalized;
            } else {
                object->accelerator.reset();
            }
            return changed(context);
        });
}

}  // namespace quill::bridge
