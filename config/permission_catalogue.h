// The catalogue of every permission the build knows, by plug-in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quill::config {

struct PermissionDefinition {
    std::string identifier;
    std::vector<std::string> allowCommands;  // command names without the plug-in prefix
    std::vector<std::string> denyCommands;
    std::optional<std::string> description;
    std::optional<std::vector<nlohmann::json>> scopeAllow;
    std::optional<std::vector<nlohmann::json>> scopeDeny;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint32_t> version;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    // Identifiers of definitions of the same key, or "KEY:SET" references to
    // sets of other keys.
    std::vector<std::string> members;
};

struct PluginPermissions {
    PermissionSet defaultSet;
    std::map<std::string, PermissionDefinition> permissions;
    std::map<std::string, PermissionSet> permissionSets;
    std::optional<nlohmann::json> globalScopeSchema;
};

// Keyed by "core" (the set of all built-in defaults), "core:NAME" for the built-in
// plug-ins, and "log".
using PermissionCatalogue = std::map<std::string, PluginPermissions>;

// "allow-" or "deny-" + the command name with its underscores written as hyphens.
std::string permissionIdentifier(std::string_view action, std::string_view command);

// The plug-in name a catalogue key stands for: the key without its "core:" prefix.
std::string pluginNameOfKey(std::string_view key);

PermissionCatalogue buildPermissionCatalogue();

}  // namespace quill::config
