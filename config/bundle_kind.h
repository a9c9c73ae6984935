// The kind of installer package the executable was shipped in.
//
// The executable carries a 27-byte marker whose last three letters the packaging step
// rewrites in the built file (scripts/mark_package_kind.sh): "DEB", "RPM", "APP", "MSI"
// or "NSS". A build that no packaging step has marked keeps its original ending.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quill::config {

inline constexpr std::size_t kBundleMarkerSize = 27;

namespace detail {
// Defined in config/bundle_marker.cpp, an object the executable links directly so the
// marker is in the file even where nothing calls bundleKind().
extern volatile const char kBundleMarker[kBundleMarkerSize + 1];
}  // namespace detail

// "deb", "rpm", "appimage", "msi" or "nsis" for the endings above; nothing otherwise.
std::optional<std::string> bundleKindFromMarkerEnding(std::string_view ending);

// The kind this executable was marked with, read from its own marker.
std::optional<std::string> bundleKind();

// The kind marked in an executable's bytes: nothing when the marker is missing, appears
// more than once, or carries no known ending.
std::optional<std::string> bundleKindInImage(std::string_view image);

}  // namespace quill::config
