#include "config/bundle_kind.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using quill::config::bundleKindFromMarkerEnding;
using quill::config::bundleKindInImage;

const std::string kPrefix = "__QUILLVANE_BUNDLE_KIND_";

TEST(BundleKind, MarkerEndingsMapToPackageKinds) {
    const struct {
        const char* ending;
        std::optional<std::string> kind;
    } cases[] = {
        {"DEB", "deb"},       {"RPM", "rpm"},         {"APP", "appimage"},   {"MSI", "msi"},
        {"NSS", "nsis"},      {"___", std::nullopt},  {"nss", std::nullopt}, {"NSI", std::nullopt},
        {"NS", std::nullopt}, {"NSSS", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundleKindFromMarkerEnding(c.ending), c.kind) << c.ending;
    }
}

TEST(BundleKind, AnUnmarkedBuildAnswersNothing) {
    EXPECT_EQ(quill::config::bundleKind(), std::nullopt);
    EXPECT_EQ(kPrefix.size() + 3, quill::config::kBundleMarkerSize);
}

TEST(BundleKind, FindsTheMarkerInAnImage) {
    const std::string junk("MZ\0\x90\x01__QUILLVANE_", 18);
    const struct {
        std::string image;
        std::optional<std::string> kind;
    } cases[] = {
        {junk + kPrefix + "NSS" + junk, "nsis"},
        {kPrefix + "DEB", "deb"},
        {junk + kPrefix + "___" + junk, std::nullopt},
        {junk, std::nullopt},
        {junk + kPrefix + "NS", std::nullopt},                     // cut short
        {kPrefix + "DEB" + junk + kPrefix + "DEB", std::nullopt},  // ambiguous
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundleKindInImage(c.image), c.kind) << c.image;
    }
}

}  // namespace
