// The tray plug-in: tray icons in the resource table, drawn by the host's tray.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"
#include "bridge/commands/image_model.h"
#include "bridge/commands/menu_model.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

class TrayIcon final : public Resource {
  public:
    TrayIcon(host::Desktop& desktop, CommandServices& services)
        : desktop_(desktop), services_(services) {}
    ~TrayIcon() override {
        if (shown_) desktop_.removeTray(rid);
    }

    // Draws the icon as it is now.
    Result<void> show() {
        host::TrayState drawn = state;
        if (menu) drawn.menu = menu->snapshot();
        std::weak_ptr<MenuObject> root = menu;
        CommandServices& services = services_;
        QUILL_TRY(desktop_.showTray(rid, drawn, [&services, root](std::uint32_t item) {
            const auto shown = root.lock();
            if (!shown) return;
            const auto chosen = shown->findRid(item);
            if (!chosen) return;
            if (chosen->kind == MenuKind::Check) chosen->checked = !chosen->checked;
            if (chosen->handler)
                (void)services.sendOnChannel(*chosen->handler, toJsonText(AnswerJson(chosen->id)));
        }));
        shown_ = true;
        return {};
    }

    std::uint32_t rid = 0;
    host::TrayState state;
    std::shared_ptr<MenuObject> menu;
    ByteCharge textCharge;  // for the texts in `state`

  private:
    host::Desktop& desktop_;
    CommandServices& services_;
    bool shown_ = false;
};

AnswerJson describe(const TrayIcon& tray) {
    return AnswerJson::array({tray.rid, tray.state.id});
}

// Sets one of the texts the page keeps on the icon, charged to the page.
Result<void> keepText(TrayIcon& tray, std::optional<std::string>& field,
                      std::optional<std::string> value) {
    const std::uint64_t before = field ? field->size() : 0;
    const std::uint64_t after = value ? value->size() : 0;
    QUILL_TRY(tray.textCharge.resize(tray.textCharge.bytes() - before + after));
    field = std::move(value);
    return {};
}

// A menu as [rid, kind] or a bare rid.
Result<std::shared_ptr<MenuObject>> readMenu(CommandContext& context, const json& value) {
    json rid = value;
    if (value.is_array() && value.size() == 2) rid = value[0];
    if (!isResourceNumber(rid)) {
        return fail("invalid type: " + jsonTypeName(value) + ", expected a menu as [rid, kind]");
    }
    QUILL_TRY(menu, context.services().resources().get<MenuObject>(rid.get<std::uint32_t>()));
    if (!menu->hasItems()) return ResourceTable::invalid(menu->rid);
    return menu;
}

Result<std::shared_ptr<TrayIcon>> target(CommandContext& context) {
    QUILL_TRY(rid, context.args().required<std::uint32_t>("rid"));
    return context.services().resources().get<TrayIcon>(rid);
}

std::shared_ptr<TrayIcon> byId(CommandContext& context, const std::string& id) {
    for (const auto& [rid, tray] : context.services().resources().all<TrayIcon>()) {
        if (tray->state.id == id) return tray;
    }
    return nullptr;
}

// Reads one setting, applies it and draws the icon again.
template <typename Apply>
CommandHandler setter(Apply apply) {
    return [apply](CommandContext& context) -> CommandResult {
        QUILL_TRY(tray, target(context));
        QUILL_TRY(apply(context, *tray));
        QUILL_TRY(tray->show());
        return jsonResult(nullptr);
    };
}

Result<void> setIcon(CommandContext& context, TrayIcon& tray) {
    QUILL_TRY(icon, context.args().optional<json>("icon"));
    if (!icon) {
        tray.state.icon.reset();
        return {};
    }
    QUILL_TRY(pixels, readImage(context, *icon));
    tray.state.icon = std::move(pixels);
    return {};
}

}  // namespace

void registerTrayPlugin(PluginRegistry& registry) {
    registry.plugin("tray")
        .command(
            "new",
            [](CommandContext& context) -> CommandResult {
                QUILL_TRY(options, context.args().optional<json>("options"));
                const json o = options && options->is_object() ? *options : json::object();
                QUILL_TRY(desktop, desktopOf(context));
                auto tray = std::make_shared<TrayIcon>(*desktop, context.services());
                if (o.contains("id") && !o["id"].is_null()) {
                    if (!o["id"].is_string()) {
                        return std::unexpected(
                            context.args().invalid("options", "id must be a string"));
                    }
                    tray->state.id = o["id"].get<std::string>();
                    if (byId(context, tray->state.id)) {
                        return fail("a tray icon with id `" + tray->state.id + "` already exists");
                    }
                }
                if (o.contains("icon") && !o["icon"].is_null()) {
                    QUILL_TRY(pixels, readImage(context, o["icon"]));
                    tray->state.icon = std::move(pixels);
                }
                if (o.contains("menu") && !o["menu"].is_null()) {
                    QUILL_TRY(menu, readMenu(context, o["menu"]));
                    tray->menu = menu;
                }
                for (const char* key : {"tooltip", "title", "tempDirPath"}) {
                    if (!o.contains(key) || o[key].is_null()) continue;
                    if (!o[key].is_string()) {
                        return std::unexpected(context.args().invalid(
                            "options", std::string(key) + " must be a string"));
                    }
                    const std::string value = o[key].get<std::string>();
                    if (std::string_view(key) == "tooltip")
                        tray->state.tooltip = value;
                    else if (std::string_view(key) == "title")
                        tray->state.title = value;
                    else
                        tray->state.tempDirPath = value;
                }
                if (o.contains("showMenuOnLeftClick") && o["showMenuOnLeftClick"].is_boolean()) {
                    tray->state.menuOnLeftClick = o["showMenuOnLeftClick"].get<bool>();
                }
                ResourceTable& table = context.services().resources();
                const auto size = [](const std::optional<std::string>& text) {
                    return text ? text->size() : 0;
                };
                QUILL_TRY(charge, table.charge(context.call().webviewLabel,
                                               tray->state.id.size() + size(tray->state.tooltip) +
                                                   size(tray->state.title) +
                                                   size(tray->state.tempDirPath)));
                tray->textCharge = std::move(charge);
                QUILL_TRY(rid, table.add(context.call().webviewLabel, tray));
                tray->rid = rid;
                if (tray->state.id.empty()) tray->state.id = std::to_string(tray->rid);
                if (auto shown = tray->show(); !shown) {
                    (void)table.close(tray->rid);
                    return std::unexpected(shown.error());
                }
                return jsonResult(describe(*tray));
            })
        .command("get_by_id",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(id, context.args().required<std::string>("id"));
                     const auto tray = byId(context, id);
                     return jsonResult(tray ? describe(*tray) : AnswerJson(nullptr));
                 })
        .command("remove_by_id",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(id, context.args().required<std::string>("id"));
                     const auto tray = byId(context, id);
                     if (!tray) return fail("no tray icon with id `" + id + "`");
                     QUILL_TRY(context.services().resources().close(tray->rid));
                     return jsonResult(nullptr);
                 })
        .command("set_icon", setter(setIcon))
        .command("set_menu", setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(menu, context.args().optional<json>("menu"));
                     if (!menu) {
                         tray.menu.reset();
                         return {};
                     }
                     QUILL_TRY(found, readMenu(context, *menu));
                     tray.menu = found;
                     return {};
                 }))
        .command("set_tooltip", setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(tooltip, context.args().optional<std::string>("tooltip"));
                     return keepText(tray, tray.state.tooltip, std::move(tooltip));
                 }))
        .command("set_title", setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(title, context.args().optional<std::string>("title"));
                     return keepText(tray, tray.state.title, std::move(title));
                 }))
        .command("set_visible", setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(visible, context.args().required<bool>("visible"));
                     tray.state.visible = visible;
                     return {};
                 }))
        .command("set_temp_dir_path",
                 setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(path, context.args().optional<std::string>("path"));
                     return keepText(tray, tray.state.tempDirPath, std::move(path));
                 }))
        // Template icons (drawn in the menu bar's own colour) exist on another system
        // only: the flag is checked and has no effect here; the icon itself is set.
        .command("set_icon_as_template",
                 setter([](CommandContext& context, TrayIcon&) -> Result<void> {
                     QUILL_TRY(asTemplate, context.args().required<bool>("asTemplate"));
                     (void)asTemplate;
                     return {};
                 }))
        .command("set_icon_with_as_template",
                 setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(asTemplate, context.args().required<bool>("asTemplate"));
                     (void)asTemplate;
                     return setIcon(context, tray);
                 }))
        .command("set_show_menu_on_left_click",
                 setter([](CommandContext& context, TrayIcon& tray) -> Result<void> {
                     QUILL_TRY(onLeft, context.args().required<bool>("onLeft"));
                     tray.state.menuOnLeftClick = onLeft;
                     return {};
                 }));
}

}  // namespace quill::bridge
