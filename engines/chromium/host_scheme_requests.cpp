#include "engines/chromium/host_scheme_requests.h"

#include <algorithm>
#include <cstdio>

namespace quill::host {
namespace {

// A file's path as it stands in an address the browser has put in its own form:
// controls, spaces, bytes past ASCII and the characters that would end or
// change the path percent-encoded. A file whose address the page writes another
// way is not matched, and that request fails in the browser.
std::string addressPath(std::string_view file) {
    std::string path = "/";
    for (const char character : file) {
        const auto c = static_cast<unsigned char>(character);
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("\"#%<>?`{}").find(character) != std::string_view::npos) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            path += escaped;
        } else {
            path += character;
        }
    }
    return path;
}

// A Fetch pattern's wildcards are "*" and "?", escaped with a backslash.
std::string literalPattern(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

std::string hostResolverRules(std::string_view pageHost) {
    std::string rules = "MAP *.localhost ~NOTFOUND";
    if (pageHost.ends_with(".localhost")) {
        rules += ", EXCLUDE ";
        rules += pageHost;
    }
    return rules;
}

HostSchemeRequests::HostSchemeRequests(std::vector<std::string> schemes, std::string callScheme,
                                       std::string callMark,
                                       const std::vector<std::string>& servedFiles)
    : schemes_(std::move(schemes)),
      callScheme_(std::move(callScheme)),
      callMark_(std::move(callMark)) {
    for (const auto& file : servedFiles) servedPaths_.push_back(addressPath(file));
}

devtools::Json HostSchemeRequests::patterns() const {
    devtools::Json patterns = devtools::Json::array();
    const auto pause = [&patterns](std::string pattern) {
        patterns.push_back({{"urlPattern", std::move(pattern)}, {"requestStage", "Request"}});
    };
    for (const auto& scheme : schemes_) {
        const std::string origin = "http://" + scheme + ".localhost";
        if (scheme == callScheme_) {
            // The pattern's "?" stands for any one character, the query's "?" among them.
            pause(origin + "/*" + (callMark_.empty() ? "" : "?" + callMark_));
            continue;
        }
        for (const auto& path : servedPaths_) {
            pause(origin + literalPattern(path));
            pause(origin + literalPattern(path) + "\\?*");
        }
    }
    return patterns;
}

std::optional<HostSchemeRequest> HostSchemeRequests::match(std::string_view url) const {
    constexpr std::string_view kHttp = "http://";
    constexpr std::string_view kLocalhost = ".localhost/";
    if (!url.starts_with(kHttp)) return std::nullopt;
    const std::string_view rest = url.substr(kHttp.size());
    for (const auto& scheme : schemes_) {
        if (!rest.starts_with(scheme) || !rest.substr(scheme.size()).starts_with(kLocalhost)) {
            continue;
        }
        if (scheme != callScheme_) {
            // Only a served file, with or without a query.
            std::string_view path = rest.substr(scheme.size() + kLocalhost.size() - 1);
            path = path.substr(0, path.find_first_of("?#"));
            if (std::find(servedPaths_.begin(), servedPaths_.end(), path) == servedPaths_.end()) {
                return std::nullopt;
            }
            return HostSchemeRequest{scheme, std::string(url)};
        }
        if (callMark_.empty()) return HostSchemeRequest{scheme, std::string(url)};
        // A call's own query is the mark, and nothing else.
        const std::size_t query = url.find('?');
        if (query == std::string_view::npos || url.substr(query + 1) != callMark_) {
            return std::nullopt;
        }
        return HostSchemeRequest{scheme, std::string(url.substr(0, query))};
    }
    return std::nullopt;
}

}  // namespace quill::host
