// The page's grant resolved into a per-command allow-list, and the check that the
// bridge makes before it runs a plug-in command.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/permission_catalogue.h"

namespace quill::config {

struct GrantEntry {
    enum class Context { Local, Remote } context = Context::Local;
    std::string remoteUrlPattern;  // only for Remote: "*" matches any run of characters
    std::vector<std::string> windowPatterns, webviewPatterns;
    std::optional<std::size_t> scopeId;  // index into AccessControl::commandScopes

    bool operator==(const GrantEntry&) const = default;
};

// Fully qualified command name ("plugin:window|inner_size") to the entries under
// which it is granted.
using CommandAllowList = std::map<std::string, std::vector<GrantEntry>>;

// A grant of permissions to windows and web views by label.
struct PageCapability {
    std::vector<std::string> windowPatterns, webviewPatterns;
    // Empty: local pages only. Otherwise remote pages whose URL matches one of these.
    std::vector<std::string> remoteUrlPatterns;
    // "KEY:SET" references into the catalogue, for example "core:default".
    std::vector<std::string> permissions;
};

struct AccessControl {
    PermissionCatalogue catalogue;
    CommandAllowList allowList;
    CommandAllowList deniedCommands;
    std::vector<nlohmann::json> commandScopes, globalScopes;
    bool guardAppCommands = false;
};

struct ResolvedGrant {
    CommandAllowList allowed;
    CommandAllowList denied;
    std::vector<std::string> unresolved;  // references the catalogue does not know
};

// Expands each granted set through the catalogue down to its definitions and gives
// every command they allow (or deny) one entry with the capability's conditions.
ResolvedGrant resolveCapability(const PermissionCatalogue& catalogue,
                                const PageCapability& capability);

// The allowed part of resolveCapability.
CommandAllowList resolveGrant(const PermissionCatalogue& catalogue,
                              const PageCapability& capability);

// The program's one grant: the built-in default sets, to the window "main", for
// local pages.
PageCapability mainWindowCapability();

// Catalogue, resolved grant, empty deny list and scopes.
Result<AccessControl> buildAccessControl();

// The entries that hold for a call; empty means the call is refused.
std::vector<const GrantEntry*> resolveAccess(const AccessControl& access, std::string_view command,
                                             std::string_view windowLabel,
                                             std::string_view webviewLabel, bool isLocal,
                                             std::string_view pageUrl);

}  // namespace quill::config
