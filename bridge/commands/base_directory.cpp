/*
 * Turns a folder code from the page into a path in three steps: a switch picks a platform folder
 * and what to add below it, the caller's lookup gives that folder's location, and joinPaths puts
 * the pieces together. Nothing is stored between calls, and the system is reached through the
 * lookup alone. A code without a case and a folder the lookup can't supply end in the same error.
 */
#include "bridge/commands/base_directory.h"

namespace quill::bridge {

// Example with the identifier "demo" and "/data" as the Data folder: code 4 gives that folder
// alone, code 14 joins "/data" and "demo", and code 17 in a non-Windows style joins "/data",
// "demo" and "logs".
Result<std::string> resolveBaseDirectory(std::uint32_t code, const std::string& identifier,
                                         const FolderLookup& lookup, PathStyle style) {
    using host::UserFolder;
    struct Mapping {
        UserFolder folder;
        bool ownFolder;    // joined with the identifier
        const char* tail;  // then joined with this, when set
    };
    // Stays empty when no case matches: the switch has no default, so a code such as 0 or 24
    // passes through it and is refused below.
    std::optional<Mapping> mapping;
    switch (static_cast<BaseDirectory>(code)) {
        case BaseDirectory::Audio:
            mapping = {UserFolder::Audio, false, nullptr};
            break;
        case BaseDirectory::Cache:
            mapping = {UserFolder::Cache, false, nullptr};
            break;
        case BaseDirectory::Config:
            mapping = {UserFolder::Config, false, nullptr};
            break;
        case BaseDirectory::Data:
            mapping = {UserFolder::Data, false, nullptr};
            break;
        case BaseDirectory::LocalData:
            mapping = {UserFolder::LocalData, false, nullptr};
            break;
        case BaseDirectory::Document:
            mapping = {UserFolder::Document, false, nullptr};
            break;
        case BaseDirectory::Download:
            mapping = {UserFolder::Download, false, nullptr};
            break;
        case BaseDirectory::Picture:
            mapping = {UserFolder::Picture, false, nullptr};
            break;
        case BaseDirectory::Public:
            mapping = {UserFolder::Public, false, nullptr};
            break;
        case BaseDirectory::Video:
            mapping = {UserFolder::Video, false, nullptr};
            break;
        case BaseDirectory::Resource:
            mapping = {UserFolder::Resource, false, nullptr};
            break;
        case BaseDirectory::Temp:
            mapping = {UserFolder::Temp, false, nullptr};
            break;
        case BaseDirectory::AppConfig:
            mapping = {UserFolder::Config, true, nullptr};
            break;
        case BaseDirectory::AppData:
            mapping = {UserFolder::Data, true, nullptr};
            break;
        case BaseDirectory::AppLocalData:
            mapping = {UserFolder::LocalData, true, nullptr};
            break;
        case BaseDirectory::AppCache:
            mapping = {UserFolder::Cache, true, nullptr};
            break;
        case BaseDirectory::AppLog:
            // The one case that depends on the path style, and the one with a tail.
            mapping = {style == PathStyle::Windows ? UserFolder::LocalData : UserFolder::Data, true,
                       "logs"};
            break;
        case BaseDirectory::Desktop:
            mapping = {UserFolder::Desktop, false, nullptr};
            break;
        case BaseDirectory::Executable:
            mapping = {UserFolder::Executable, false, nullptr};
            break;
        case BaseDirectory::Font:
            mapping = {UserFolder::Font, false, nullptr};
            break;
        case BaseDirectory::Home:
            mapping = {UserFolder::Home, false, nullptr};
            break;
        case BaseDirectory::Runtime:
            mapping = {UserFolder::Runtime, false, nullptr};
            break;
        case BaseDirectory::Template:
            mapping = {UserFolder::Template, false, nullptr};
            break;
    }
    if (!mapping) return fail("unknown path");
    const auto base = lookup(mapping->folder);
    // An empty location counts as missing, so the parts never start with an empty base.
    if (!base || base->empty()) return fail("unknown path");
    std::vector<std::string> parts{*base};
    // The identifier goes in before the tail, which puts the logs inside the application's own
    // folder.
    if (mapping->ownFolder) parts.push_back(identifier);
    if (mapping->tail) parts.emplace_back(mapping->tail);
    return joinPaths(parts, style);
}

}  // namespace quill::bridge
