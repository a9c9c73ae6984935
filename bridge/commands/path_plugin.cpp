// The path plug-in: path operations under this system's rules, the usual folders,
// and the page-start script that tells the page the separator and delimiter.
#include "base/environment.h"
#include "bridge/commands/base_directory.h"
#include "bridge/commands/builtin_plugins.h"
#include "bridge/commands/command_support.h"
#include "bridge/commands/path_rules.h"
#include "bridge/script_template.h"
#include "bridge/script_texts.h"

namespace quill::bridge {
namespace {

// Answers the page's path commands by handing their arguments to the path rules, with one
// PathStyle chosen at registration for all of them. Most of the work is on text alone; only
// resolve asks the host for the working folder, and resolve_directory for the user's folders.
// Lists of paths come in through parseStrings, which refuses the whole list at the first element
// that is not a string. The same style fills the page-start script, so the separator and delimiter
// the page sees agree with the results of the commands.
Result<std::vector<std::string>> parseStrings(const nlohmann::json& value) {
    if (!value.is_array()) {
        return fail("invalid type: " + jsonTypeName(value) + ", expected a sequence");
    }
    std::vector<std::string> out;
    for (const auto& element : value) {
        if (!element.is_string()) {
            return fail("invalid type: " + jsonTypeName(element) + ", expected a string");
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

// Through the host rather than std::filesystem, whose narrow strings on Windows are
// in the ANSI code page and whose conversions bring the locale library into the
// executable.
Result<std::string> workingFolder() {
    auto folder = host::currentDirectory();
    // The prefix tells the page which step failed, since the host's message alone may not name it.
    if (!folder) return fail("failed to read current dir: " + folder.error().message);
    return folder;
}

std::string pathScript(PathStyle style) {
    // Dumping the character as JSON gives a quoted and escaped literal that can stand in the
    // script as it is: a backslash becomes "\\" with its quotes, a colon becomes ":".
    const auto text = [](char c) { return nlohmann::json(std::string(1, c)).dump(); };
    return fillTemplate(script_text::path_plugin, {{"sep", text(pathSeparator(style))},
                                                   {"delimiter", text(pathDelimiter(style))}});
}

}  // namespace

void registerPathPlugin(PluginRegistry& registry) {
    // The handlers capture the style by value because they run long after this function has
    // returned.
    const PathStyle style = nativePathStyle();
    registry.plugin("path")
        .command("resolve_directory",
                 [style](CommandContext& context) -> CommandResult {
                     const Arguments& args = context.args();
                     QUILL_TRY(code, args.required<std::uint32_t>("directory"));
                     QUILL_TRY(path, args.optional<std::string>("path"));
                     // The code from the page picks the folder; the application's identifier is
                     // passed along for folders that depend on it, and host::userFolder is the
                     // look-up used to find the user's own. An unresolved folder fails the command
                     // before any join.
                     QUILL_TRY(base, resolveBaseDirectory(
                                         code, context.services().configuration().app.identifier,
                                         host::userFolder, style));
                     // An empty path counts as none, so the base comes back as resolved, without
                     // passing through joinPaths.
                     if (!path || path->empty()) return jsonResult(base);
                     return jsonResult(joinPaths({base, *path}, style));
                 })
        .command("resolve",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(paths, context.args().required<std::vector<std::string>>(
                                          "paths", parseStrings));
                     // Read anew on each call, so a change of working folder takes effect at once.
                     // It is read even if the paths turn out to be absolute, so a failure here
                     // fails the command either way.
                     QUILL_TRY(cwd, workingFolder());
                     return jsonResult(resolvePaths(paths, cwd, style));
                 })
        .command("normalize",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(path, context.args().required<std::string>("path"));
                     return jsonResult(normalizePath(path, style));
                 })
        .command("join",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(paths, context.args().required<std::vector<std::string>>(
                                          "paths", parseStrings));
                     return jsonResult(joinPaths(paths, style));
                 })
        .command("dirname",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(path, context.args().required<std::string>("path"));
                     // Unlike normalize and join, this can fail, and the error goes to the page
                     // instead of an empty string; extname and basename do the same.
                     QUILL_TRY(parent, pathDirname(path, style));
                     return jsonResult(parent);
                 })
        .command("extname",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(path, context.args().required<std::string>("path"));
                     QUILL_TRY(extension, pathExtname(path, style));
                     return jsonResult(extension);
                 })
        .command("basename",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(path, context.args().required<std::string>("path"));
                     QUILL_TRY(ext, context.args().optional<std::string>("ext"));
                     // A missing "ext" is passed as the empty string, so pathBasename sees no
                     // difference between the two.
                     QUILL_TRY(name, pathBasename(path, ext.value_or(""), style));
                     return jsonResult(name);
                 })
        .command("is_absolute",
                 [style](CommandContext& context) -> CommandResult {
                     QUILL_TRY(path, context.args().required<std::string>("path"));
                     return jsonResult(isAbsolutePath(path, style));
                 })
        .pageStartScript(pathScript(style));
}

}  // namespace quill::bridge
