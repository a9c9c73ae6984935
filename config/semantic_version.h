// Semantic versions (SemVer 2.0.0): parsing and formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quill::config {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::vector<std::string> buildMetadata;

    bool operator==(const SemanticVersion&) const = default;
};

// Parses "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" strictly: no leading zeros in
// numbers or numeric pre-release identifiers, no empty identifiers, each number
// within 64 bits.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

// The canonical text form, for example "1.0.0-rc.1+build.5".
std::string formatSemanticVersion(const SemanticVersion& version);

}  // namespace quill::config
