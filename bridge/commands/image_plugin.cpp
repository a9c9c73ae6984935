// The image plug-in: RGBA images in the resource table. Image files are not decoded
// by this build.
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"
#include "bridge/commands/image_model.h"

namespace quill::bridge {
namespace {

// Shared by from_bytes and from_path, which fail with it without reading their arguments.
inline constexpr const char* kNoDecoding =
    "decoding image files is not supported by this build: send RGBA pixels to image new";

// RGBA data as a JSON array of byte values.
Result<std::vector<std::uint8_t>> parseBytes(const nlohmann::json& value) {
    if (!value.is_array())
        return fail("invalid type: " + jsonTypeName(value) + ", expected a byte array");
    std::vector<std::uint8_t> bytes;
    // One array element becomes one byte, so this single reservation covers the whole loop.
    bytes.reserve(value.size());
    for (const auto& element : value) {
        // The order of the two tests matters: isResourceNumber rules out text, fractions and
        // negative numbers, for which get would throw or convert wrongly. So -1 and 1.5 stop at
        // the first test, 256 at the second, and 255 passes.
        if (!isResourceNumber(element) || element.get<std::uint64_t>() > 255) {
            return fail("invalid value: " + element.dump() + ", expected a byte (0 to 255)");
        }
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    return bytes;
}

}  // namespace

void registerImagePlugin(PluginRegistry& registry) {
    registry.plugin("image")
        .command("new",
                 [](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     QUILL_TRY(rgba, args.required<std::vector<std::uint8_t>>("rgba", parseBytes));
                     QUILL_TRY(width, args.required<std::uint32_t>("width"));
                     QUILL_TRY(height, args.required<std::uint32_t>("height"));
                     // The size is checked before anything is charged, so a mismatched image takes
                     // nothing from the page's allowance.
                     QUILL_TRY(image, Image::fromRgba(std::move(rgba), width, height));
                     ResourceTable& table = context.services().resources();
                     // The charge is taken before the image enters the table, so a page over its
                     // allowance gets an error and no resource id.
                     QUILL_TRY(charge, table.charge(context.call().webviewLabel, image.byteSize()));
                     // Must come before the image is moved into the table. From here the charge
                     // lives with the pixels, so if add fails, dropping the image gives the charge
                     // back too.
                     image.keepCharge(std::move(charge));
                     QUILL_TRY(rid, table.add(context.call().webviewLabel,
                                              std::make_shared<Image>(std::move(image))));
                     return jsonResult(rid);
                 })
        .command("rgba",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(rid, context.args().required<std::uint32_t>("rid"));
                     QUILL_TRY(image, context.services().resources().get<Image>(rid));
                     // Answered as raw bytes, not as the JSON number array that "new" takes: a
                     // 100x100 image gives 40000 bytes.
                     return CallResult::bytes(image->pixels()->rgba);
                 })
        .command("size",
                 [](CommandContext& context) -> CommandResult {
                     QUILL_TRY(rid, context.args().required<std::uint32_t>("rid"));
                     QUILL_TRY(image, context.services().resources().get<Image>(rid));
                     const auto pixels = image->pixels();
                     // The answer has the same width and height shape as the sizes in monitorJson.
                     return jsonResult(sizeJson({pixels->width, pixels->height}));
                 })
        .command("from_bytes", [](CommandContext&) -> CommandResult { return fail(kNoDecoding); })
        .command("from_path", [](CommandContext&) -> CommandResult { return fail(kNoDecoding); });
}

}  // namespace quill::bridge
