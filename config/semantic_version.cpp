/*
 * Turns version text into a SemanticVersion and back. parseSemanticVersion() cuts the optional
 * parts off the right end first, then splits what remains at its dots, and stops at the first part
 * that fails. The helpers report a short reason, to which the parser adds the full input text.
 * Because non-canonical numbers are refused and identifiers are kept as text, formatting a parsed
 * version gives the input back.
 */
#include "config/semantic_version.h"

#include <charconv>

namespace quill::config {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text, so callers have to rule that out themselves.
bool isNumeric(std::string_view text) {
    for (const char c : text) {
        if (!isDigit(c)) return false;
    }
    return true;
}

Result<std::uint64_t> parseNumber(std::string_view text, const char* what) {
    if (text.empty() || !isNumeric(text)) {
        return fail(std::string(what) + " version is not a number");
    }
    // "0" passes and "01" does not.
    if (text.size() > 1 && text.front() == '0') {
        return fail(std::string(what) + " version has a leading zero");
    }
    std::uint64_t value = 0;
    // The text is known to be all digits here, so the remaining way to fail is overflow:
    // 18446744073709551615 is the largest value accepted.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return fail(std::string(what) + " version is too large");
    }
    return value;
}

Result<std::vector<std::string>> parseIdentifiers(std::string_view text, bool preRelease) {
    const char* what = preRelease ? "pre-release" : "build metadata";
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        // Without a further dot the count is huge and substr() cuts it to the end of the text. A
        // trailing dot, as in "rc.", leaves an empty last identifier, which is refused.
        const std::string_view identifier = text.substr(start, dot - start);
        if (identifier.empty()) return fail(std::string("empty ") + what + " identifier");
        for (const char c : identifier) {
            if (!isIdentifierChar(c)) return fail(std::string("invalid character in ") + what);
        }
        // Build metadata may hold "007", but a pre-release may not. "0a" is fine in both, since it
        // is not purely numeric.
        if (preRelease && identifier.size() > 1 && identifier.front() == '0' &&
            isNumeric(identifier)) {
            return fail("numeric pre-release identifier has a leading zero");
        }
        identifiers.emplace_back(identifier);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return identifiers;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        // This test relies on the first part being non-empty, which parseIdentifiers() ensures.
        if (!out.empty()) out += '.';
        out += part;
    }
    return out;
}

}  // namespace

Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
    const auto wrap = [&](const Error& error) {
        return fail("invalid semantic version `" + std::string(text) + "`: " + error.message);
    };
    std::string_view rest = text;
    SemanticVersion version;

    // Build metadata may contain '-', so it is split off first.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = parseIdentifiers(rest.substr(plus + 1), false);
        if (!build) return wrap(build.error());
        version.buildMetadata = std::move(*build);
        rest = rest.substr(0, plus);
    }
    // The first '-' ends the numbers; later ones belong to the identifiers, so "1.0.0-rc-1" has
    // the single identifier "rc-1".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        auto pre = parseIdentifiers(rest.substr(dash + 1), true);
        if (!pre) return wrap(pre.error());
        version.preRelease = std::move(*pre);
        rest = rest.substr(0, dash);
    }

    const auto firstDot = rest.find('.');
    const auto secondDot =
        firstDot == std::string_view::npos ? firstDot : rest.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos) {
        return wrap(Error{"expected MAJOR.MINOR.PATCH"});
    }
    auto major = parseNumber(rest.substr(0, firstDot), "major");
    if (!major) return wrap(major.error());
    auto minor = parseNumber(rest.substr(firstDot + 1, secondDot - firstDot - 1), "minor");
    if (!minor) return wrap(minor.error());
    auto patch = parseNumber(rest.substr(secondDot + 1), "patch");
    if (!patch) return wrap(patch.error());
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string formatSemanticVersion(const SemanticVersion& version) {
    std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.patch);
    if (!version.preRelease.empty()) out += "-" + joined(version.preRelease);
    if (!version.buildMetadata.empty()) out += "+" + joined(version.buildMetadata);
    return out;
}

}  // namespace quill::config
