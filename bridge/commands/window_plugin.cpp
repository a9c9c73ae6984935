// The window plug-in: the window and monitor getters, the maximize toggle of the
// drag regions, and the page-start script that turns clicks on marked elements into
// window commands.
#include <algorithm>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"
#include "bridge/script_texts.h"

namespace quill::bridge {
namespace {

// A getter: reads the window's state and picks one value from it.
template <typename Pick>
CommandHandler getter(Pick pick) {
    return [pick](CommandContext& context) -> CommandResult {
        QUILL_TRY(label, windowLabelArgument(context));
        QUILL_TRY(desktop, desktopOf(context));
        QUILL_TRY(state, desktop->windowState(label));
        return jsonResult(pick(state));
    };
}

// A getter of one field, answered as that field's own JSON value.
template <typename Field>
CommandHandler fieldGetter(Field host::WindowState::*field) {
    return getter([field](const host::WindowState& s) { return AnswerJson(s.*field); });
}

// Commands of systems that have activities or scenes: the label is still checked,
// then the answer says that this system has no such thing. The text is copied only
// when a call fails: built where the handler is made, the compiler may write it as
// overlapping pieces of immediate data, and lintian then reads a misspelt word
// where two pieces meet.
CommandHandler otherSystemsOnly(std::string_view message) {
    return [message](CommandContext& context) -> CommandResult {
        QUILL_TRY(label, windowLabelArgument(context));
        QUILL_TRY(desktop, desktopOf(context));
        QUILL_TRY(state, desktop->windowState(label));
        (void)state;
        return std::unexpected(Error{std::string(message)});
    };
}

AnswerJson optionalMonitor(const std::optional<host::MonitorInfo>& monitor) {
    return monitor ? monitorJson(*monitor) : AnswerJson(nullptr);
}

}  // namespace

void registerWindowPlugin(PluginRegistry& registry) {
    using State = host::WindowState;
    registry.plugin("window")
        .command("scale_factor", fieldGetter(&State::scaleFactor))
        .command("inner_position",
                 getter([](const State& s) { return positionJson(s.innerPosition); }))
        .command("outer_position",
                 getter([](const State& s) { return positionJson(s.outerPosition); }))
        .command("inner_size", getter([](const State& s) { return sizeJson(s.innerSize); }))
        .command("outer_size", getter([](const State& s) { return sizeJson(s.outerSize); }))
        .command("is_focused", fieldGetter(&State::focused))
        .command("is_resizable", fieldGetter(&State::resizable))
        .command("is_visible", fieldGetter(&State::visible))
        .command("is_enabled", fieldGetter(&State::enabled))
        .command("is_fullscreen", fieldGetter(&State::fullscreen))
        .command("is_minimized", fieldGetter(&State::minimized))
        .command("is_maximized", fieldGetter(&State::maximized))
        .command("is_decorated", fieldGetter(&State::decorated))
        .command("is_maximizable", fieldGetter(&State::maximizable))
        .command("is_minimizable", fieldGetter(&State::minimizable))
        .command("is_closable", fieldGetter(&State::closable))
        .command("is_always_on_top", fieldGetter(&State::alwaysOnTop))
        .command("title", fieldGetter(&State::title))
        .command("theme", getter([](const State& s) {
                     return AnswerJson(s.theme == host::WindowTheme::Dark ? "dark" : "light");
                 }))
        .command("current_monitor",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     QUILL_TRY(desktop, desktopOf(context));
                     QUILL_TRY(monitor, desktop->currentMonitor(label));
                     return jsonResult(optionalMonitor(monitor));
                 })
        .command("primary_monitor",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     QUILL_TRY(desktop, desktopOf(context));
                     QUILL_TRY(state, desktop->windowState(label));
                     (void)state;
                     return jsonResult(optionalMonitor(desktop->primaryMonitor()));
                 })
        .command("monitor_from_point",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     QUILL_TRY(x, context.args().required<double>("x"));
                     QUILL_TRY(y, context.args().required<double>("y"));
                     QUILL_TRY(desktop, desktopOf(context));
                     QUILL_TRY(state, desktop->windowState(label));
                     (void)state;
                     return jsonResult(optionalMonitor(desktop->monitorFromPoint(x, y)));
                 })
        .command("available_monitors",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     QUILL_TRY(desktop, desktopOf(context));
                     QUILL_TRY(state, desktop->windowState(label));
                     (void)state;
                     AnswerJson list = AnswerJson::array();
                     for (const auto& monitor : desktop->monitors())
                         list.push_back(monitorJson(monitor));
                     return jsonResult(list);
                 })
        .command("cursor_position",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     QUILL_TRY(desktop, desktopOf(context));
                     QUILL_TRY(state, desktop->windowState(label));
                     (void)state;
                     QUILL_TRY(position, desktop->cursorPosition());
                     return jsonResult(positionJson(position));
                 })
        .command("get_all_windows",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     const auto labels = context.services().windows().labels();
                     if (std::ranges::find(labels, label) == labels.end()) {
                         return fail("window not found");
                     }
                     return jsonResult(labels);
                 })
        .command("internal_toggle_maximize",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(label, windowLabelArgument(context));
                     QUILL_TRY(desktop, desktopOf(context));
                     QUILL_TRY(desktop->toggleMaximize(label));
                     return jsonResult(nullptr);
                 })
        .command("activity_name", otherSystemsOnly("activity_name is only available on Android"))
        .command("scene_identifier", otherSystemsOnly("scene_identifier is only available on iOS"))
        .pageStartScript(std::string(script_text::window_drag_region));
}

}  // namespace quill::bridge
