// The webview plug-in: the web views with their windows, a web view's bounds, and
// the developer-tools toggle, which changes nothing because this build creates its
// web views with developer tools disabled.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"

namespace quill::bridge {
namespace {

Result<host::PhysicalRect> boundsOf(CommandContext& context) {
    QUILL_TRY(label, windowLabelArgument(context));
    QUILL_TRY(desktop, desktopOf(context));
    return desktop->webviewBounds(label);
}

}  // namespace

void registerWebviewPlugin(PluginRegistry& registry) {
    registry.plugin("webview")
        .command(
            "get_all_webviews",
            [](CommandContext& context) -> CommandResult {
                AnswerJson list = AnswerJson::array();
                for (const auto& record : context.services().windows().webviews()) {
                    list.push_back({{"label", record.label}, {"window_label", record.windowLabel}});
                }
                return jsonResult(list);
            })
        .command("webview_position",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(bounds, boundsOf(context));
                     return jsonResult(positionJson(bounds.position));
                 })
        .command("webview_size",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(bounds, boundsOf(context));
                     return jsonResult(sizeJson(bounds.size));
                 })
        .command("internal_toggle_devtools", [](CommandContext& context) -> CommandResult {
            // The web view must still exist: an unknown label is reported as such.
            // The tools are off and stay off, so the toggle settles as done.
            QUILL_TRY(bounds, boundsOf(context));
            (void)bounds;
            return jsonResult(nullptr);
        });
}

}  // namespace quill::bridge
