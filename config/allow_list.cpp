#include "config/allow_list.h"

#include <set>

#include "config/label_pattern.h"

namespace quill::config {
namespace {

// Nesting of sets in the catalogue is shallow; anything deeper is a cycle.
constexpr int kMaxSetDepth = 16;

struct Expansion {
    const PermissionCatalogue& catalogue;
    std::set<std::string> allowed, denied;
    std::vector<std::string> unresolved;

    static std::string qualified(std::string_view key, std::string_view command) {
        return "plugin:" + pluginNameOfKey(key) + "|" + std::string(command);
    }

    void expandMembers(const std::string& key, const PermissionSet& set, int depth) {
        for (const auto& member : set.members) expand(key, member, depth + 1);
    }

    // `reference` is "KEY:NAME", or a bare NAME of the key `currentKey`.
    void expand(const std::string& currentKey, const std::string& reference, int depth) {
        const auto colon = reference.rfind(':');
        const std::string key =
            colon == std::string::npos ? currentKey : reference.substr(0, colon);
        const std::string name =
            colon == std::string::npos ? reference : reference.substr(colon + 1);
        const auto plugin = catalogue.find(key);
        if (depth > kMaxSetDepth || plugin == catalogue.end()) {
            unresolved.push_back(reference);
            return;
        }
        const PluginPermissions& permissions = plugin->second;
        if (name == "default") {
            expandMembers(key, permissions.defaultSet, depth);
        } else if (const auto set = permissions.permissionSets.find(name);
                   set != permissions.permissionSets.end()) {
            expandMembers(key, set->second, depth);
        } else if (const auto definition = permissions.permissions.find(name);
                   definition != permissions.permissions.end()) {
            for (const auto& command : definition->second.allowCommands) {
                allowed.insert(qualified(key, command));
            }
            for (const auto& command : definition->second.denyCommands) {
                denied.insert(qualified(key, command));
            }
        } else {
            unresolved.push_back(reference);
        }
    }
};

std::vector<GrantEntry> entriesOf(const PageCapability& capability) {
    GrantEntry entry;
    entry.windowPatterns = capability.windowPatterns;
    entry.webviewPatterns = capability.webviewPatterns;
    if (capability.remoteUrlPatterns.empty()) return {entry};
    std::vector<GrantEntry> entries;
    entry.context = GrantEntry::Context::Remote;
    for (const auto& pattern : capability.remoteUrlPatterns) {
        entry.remoteUrlPattern = pattern;
        entries.push_back(entry);
    }
    return entries;
}

// URL patterns know only "*": URLs carry "?" and "[" literally.
bool matchUrlPattern(std::string_view pattern, std::string_view url) {
    const auto star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == url;
    const std::string_view head = pattern.substr(0, star);
    if (!url.starts_with(head)) return false;
    std::string_view rest = pattern.substr(star + 1);
    for (std::size_t i = head.size(); i <= url.size(); ++i) {
        if (matchUrlPattern(rest, url.substr(i))) return true;
    }
    return false;
}

bool contextHolds(const GrantEntry& entry, bool isLocal, std::string_view pageUrl) {
    if (entry.context == GrantEntry::Context::Local) return isLocal;
    return !isLocal && matchUrlPattern(entry.remoteUrlPattern, pageUrl);
}

bool anyMatches(const std::vector<std::string>& patterns, std::string_view label) {
    for (const auto& pattern : patterns) {
        if (matchLabelPattern(pattern, label)) return true;
    }
    return false;
}

}  // namespace

ResolvedGrant resolveCapability(const PermissionCatalogue& catalogue,
                                const PageCapability& capability) {
    Expansion expansion{catalogue, {}, {}, {}};
    for (const auto& reference : capability.permissions) expansion.expand("", reference, 0);
    const std::vector<GrantEntry> entries = entriesOf(capability);
    ResolvedGrant grant;
    for (const auto& command : expansion.allowed) grant.allowed[command] = entries;
    for (const auto& command : expansion.denied) grant.denied[command] = entries;
    grant.unresolved = std::move(expansion.unresolved);
    return grant;
}

CommandAllowList resolveGrant(const PermissionCatalogue& catalogue,
                              const PageCapability& capability) {
    return resolveCapability(catalogue, capability).allowed;
}

PageCapability mainWindowCapability() {
    PageCapability capability;
    capability.windowPatterns = {"main"};
    capability.permissions = {"core:default"};
    return capability;
}

Result<AccessControl> buildAccessControl() {
    AccessControl access;
    access.catalogue = buildPermissionCatalogue();
    ResolvedGrant grant = resolveCapability(access.catalogue, mainWindowCapability());
    if (!grant.unresolved.empty()) {
        return fail("unknown permission `" + grant.unresolved.front() + "` in the page capability");
    }
    access.allowList = std::move(grant.allowed);
    access.deniedCommands = std::move(grant.denied);
    return access;
}

std::vector<const GrantEntry*> resolveAccess(const AccessControl& access, std::string_view command,
                                             std::string_view windowLabel,
                                             std::string_view webviewLabel, bool isLocal,
                                             std::string_view pageUrl) {
    const std::string name(command);
    if (access.deniedCommands.contains(name)) return {};
    const auto found = access.allowList.find(name);
    if (found == access.allowList.end()) return {};
    std::vector<const GrantEntry*> held;
    for (const auto& entry : found->second) {
        if (!contextHolds(entry, isLocal, pageUrl)) continue;
        if (anyMatches(entry.webviewPatterns, webviewLabel) ||
            anyMatches(entry.windowPatterns, windowLabel)) {
            held.push_back(&entry);
        }
    }
    return held;
}

}  // namespace quill::config
