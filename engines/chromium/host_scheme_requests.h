// Which requests the browser pauses for the host, and which of the paused ones
// the host takes: picked out by address alone, because the browser puts a
// request's whole body into the event that pauses it. Requests to the call
// scheme are paused only when their address carries the call mark, which only
// the client's own top-level documents hold; requests to the other host schemes
// only when they ask for a file those schemes serve (anything else there is "not
// found" whatever it carries). Every other request to a NAME.localhost host
// fails inside the browser, whose resolver knows no such names
// (hostResolverRules).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/chromium/devtools/devtools_protocol.h"

namespace quill::host {

// The browser's resolver rules: every NAME.localhost name resolves nowhere, so
// that a request the host does not take (a worker's, another frame's) fails in
// the browser instead of reaching a local port. `pageHost` (the configured page's
// host) is left to resolve when it is such a name itself.
std::string hostResolverRules(std::string_view pageHost);

struct HostSchemeRequest {
    std::string scheme;
    std::string url;  // as the page asked for it, the mark taken off
};

class HostSchemeRequests {
  public:
    HostSchemeRequests() = default;
    // `callScheme` is one of `schemes`, or empty; `callMark` is the mark its
    // requests carry, or empty when they carry none. `servedFiles` are the paths
    // (without the leading "/", as the files are named) that the other schemes
    // answer with content.
    HostSchemeRequests(std::vector<std::string> schemes, std::string callScheme,
                       std::string callMark, const std::vector<std::string>& servedFiles);

    // Fetch.enable patterns, paused at the request stage.
    devtools::Json patterns() const;
    // The scheme a paused request is for and its address as the bridge reads it;
    // nothing when the host does not take it.
    std::optional<HostSchemeRequest> match(std::string_view url) const;

  private:
    std::vector<std::string> schemes_;
    std::string callScheme_;
    std::string callMark_;
    // The served files' paths as the browser writes them in an address ("/a%20b.js").
    std::vector<std::string> servedPaths_;
};

}  // namespace quill::host
