// The compiled-in settings record and what is carried beside it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/allow_list.h"
#include "config/semantic_version.h"

namespace quill::config {

struct PackageRecord {
    std::string name;
    SemanticVersion version;
    std::vector<std::string> authors;
    std::string description;
    std::string packageName;
};

struct AppConfiguration {
    std::string productName;
    std::string version;
    std::string identifier;
    // Absolute URL whose path is "/"; always present in this program.
    std::optional<std::string> frontendOrigin;
    std::optional<std::string> contentSecurityPolicy;
    bool freezePrototype = false;
    std::vector<std::string> bundleIcons;
};

inline constexpr int kDefaultIconSize = 32;

// 32x32 straight-alpha RGBA, rows top to bottom.
struct WindowIcon {
    int width = kDefaultIconSize;
    int height = kDefaultIconSize;
    std::vector<std::uint8_t> rgba;
};

// Page files carried inside the executable, by path. Empty in this program.
using PageFileTable = std::map<std::string, std::vector<std::uint8_t>>;

struct ConfigurationBundle {
    AppConfiguration app;
    PackageRecord package;
    WindowIcon defaultWindowIcon;
    PageFileTable pageFiles;
    AccessControl access;
};

// Builds the record and the allow-list from the compiled-in values. The inputs are
// fixed texts that parse, so an error here means the build itself is broken.
Result<ConfigurationBundle> buildConfiguration();

// The origin the page is loaded from, as compiled in (ends with "/").
const char* compiledFrontendOrigin();

// The application's identifier: names its data folder.
inline constexpr char kAppIdentifier[] = "org.quillvane.desktop";

// The default server origin: the frontend origin without its trailing "/".
std::string defaultServerOrigin();

// The base that page paths resolve against: the frontend origin, or the built-in
// local origin when none is configured.
std::string pageBase(const AppConfiguration& app);

// Resolves an application-relative page path against the configuration's base.
// "index.html" gives the base itself; anything else is RFC 3986 resolution.
Result<std::string> resolvePagePath(const AppConfiguration& app, const std::string& path);

}  // namespace quill::config
