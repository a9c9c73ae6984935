#include "engines/chromium/host_scheme_requests.h"

namespace quill::host {

std::string hostResolverRules(std::string_view pageHost) {
    std::string rules = "MAP *.localhost ~NOTFOUND";
    if (pageHost.ends_with(".localhost")) {
        rules += ", EXCLUDE ";
        rules += pageHost;
    }
    return rules;
}

HostSchemeRequests::HostSchemeRequests(std::vector<std::string> schemes, std::string callScheme,
                                       std::string callMark)
    : schemes_(std::move(schemes)),
      callScheme_(std::move(callScheme)),
      callMark_(std::move(callMark)) {}

devtools::Json HostSchemeRequests::patterns() const {
    devtools::Json patterns = devtools::Json::array();
    for (const auto& scheme : schemes_) {
        std::string pattern = "http://" + scheme + ".localhost/*";
        // The pattern's "?" stands for any one character, the query's "?" among them.
        if (scheme == callScheme_ && !callMark_.empty()) pattern += "?" + callMark_;
        patterns.push_back({{"urlPattern", std::move(pattern)}, {"requestStage", "Request"}});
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
        if (scheme != callScheme_ || callMark_.empty()) {
            return HostSchemeRequest{scheme, std::string(url)};
        }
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
