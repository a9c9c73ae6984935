#include "config/bundle_kind.h"

#include <array>

namespace quill::config {

namespace {

constexpr std::size_t kEndingSize = 3;
constexpr std::size_t kPrefixSize = kBundleMarkerSize - kEndingSize;

std::string markerText() {
    std::string text(kBundleMarkerSize, '\0');
    for (std::size_t i = 0; i < kBundleMarkerSize; ++i) text[i] = detail::kBundleMarker[i];
    return text;
}

}  // namespace

std::optional<std::string> bundleKindFromMarkerEnding(std::string_view ending) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKinds{{
        {"DEB", "deb"},
        {"RPM", "rpm"},
        {"APP", "appimage"},
        {"MSI", "msi"},
        {"NSS", "nsis"},
    }};
    for (const auto& [marked, kind] : kKinds) {
        if (ending == marked) return std::string(kind);
    }
    return std::nullopt;
}

std::optional<std::string> bundleKind() {
    return bundleKindFromMarkerEnding(std::string_view(markerText()).substr(kPrefixSize));
}

std::optional<std::string> bundleKindInImage(std::string_view image) {
    // The prefix is taken from this program's own marker, so no second copy of it
    // exists in any binary for the packaging step to trip over.
    const std::string prefix = markerText().substr(0, kPrefixSize);
    const std::size_t at = image.find(prefix);
    if (at == std::string_view::npos || image.size() - at < kBundleMarkerSize) return std::nullopt;
    if (image.find(prefix, at + 1) != std::string_view::npos) return std::nullopt;
    return bundleKindFromMarkerEnding(image.substr(at + kPrefixSize, kEndingSize));
}

}  // namespace quill::config
