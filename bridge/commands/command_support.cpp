/*
 * Reads shared kinds of command arguments and builds shared JSON answers for the plug-ins. The
 * readers return a Result, so a handler can pass a failure on with QUILL_TRY before it goes
 * further. The JSON builders have no error path and nest: monitorJson is put together from
 * sizeJson and positionJson.
 */
#include "bridge/commands/command_support.h"

#include "bridge/channels.h"
#include "bridge/commands/image_model.h"

namespace quill::bridge {

Result<host::SharedRgbaImage> readImage(CommandContext& context, const nlohmann::json& value) {
    // The range is checked first because get converts numbers without checking them: 4294967297
    // would become 1 and name a different resource.
    if (!isResourceNumber(value)) {
        return fail("invalid type: " + jsonTypeName(value) + ", expected an image resource id");
    }
    QUILL_TRY(image, context.services().resources().get<Image>(value.get<std::uint32_t>()));
    // The handle shares ownership, so the pixels stay valid for the caller even after the image is
    // closed.
    return image->pixels();
}

Result<host::Desktop*> desktopOf(CommandContext& context) {
    host::Desktop* desktop = context.services().desktop();
    if (!desktop) return fail(kNoDesktopMessage);
    return desktop;
}

Result<std::string> windowLabelArgument(CommandContext& context, const char* key) {
    QUILL_TRY(label, context.args().optional<std::string>(key));
    if (label) return *label;
    return context.call().windowLabel;
}

Result<std::uint32_t> parseChannelValue(const nlohmann::json& value) {
    if (!value.is_string()) return fail("invalid channel string");
    return parseChannelArgument(value.get<std::string>());
}

AnswerJson positionJson(const host::PhysicalPosition& position) {
    return {{"x", position.x}, {"y", position.y}};
}

AnswerJson sizeJson(const host::PhysicalSize& size) {
    return {{"width", size.width}, {"height", size.height}};
}

AnswerJson monitorJson(const host::MonitorInfo& monitor) {
    return {
        {"name", monitor.name ? AnswerJson(*monitor.name) : AnswerJson(nullptr)},
        {"size", sizeJson(monitor.bounds.size)},
        {"position", positionJson(monitor.bounds.position)},
        {"workArea",
         {{"position", positionJson(monitor.workArea.position)},
          {"size", sizeJson(monitor.workArea.size)}}},
        {"scaleFactor", monitor.scaleFactor},
    };
}

}  // namespace quill::bridge
