// The base-directory codes of resolve_directory and the folders they name. The
// application's own folders are the platform folder joined with the identifier.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/user_folders.h"
#include "bridge/commands/path_rules.h"

namespace quill::bridge {

// The codes the page sends (docs/commands.md lists them).
enum class BaseDirectory : std::uint32_t {
    Audio = 1,
    Cache = 2,
    Config = 3,
    Data = 4,
    LocalData = 5,
    Document = 6,
    Download = 7,
    Picture = 8,
    Public = 9,
    Video = 10,
    Resource = 11,
    Temp = 12,
    AppConfig = 13,
    AppData = 14,
    AppLocalData = 15,
    AppCache = 16,
    AppLog = 17,
    Desktop = 18,
    Executable = 19,
    Font = 20,
    Home = 21,
    Runtime = 22,
    Template = 23,
};

using FolderLookup = std::function<std::optional<std::string>(host::UserFolder)>;

// The folder of `code`; "unknown path" for a code that names nothing or a folder
// this system does not have.
Result<std::string> resolveBaseDirectory(std::uint32_t code, const std::string& identifier,
                                         const FolderLookup& lookup, PathStyle style);

}  // namespace quill::bridge
