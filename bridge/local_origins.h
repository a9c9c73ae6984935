// The origins whose documents the bridge serves as the client's own: the frontend
// origin, and the host schemes at the one address where this host serves them.
// Every other origin is remote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_configuration.h"
#include "config/url.h"

namespace quill::bridge {

// Where the engine serves a host scheme NAME.
enum class SchemeAddress {
    // NAME://localhost: the engine registers NAME as a scheme of its own (WebKitGTK).
    OwnScheme,
    // PROTOCOL://NAME.localhost on the protocol's default port: the engine hands
    // the host requests for that name (WebView2). Any other port, or the other of
    // http and https, goes to the network.
    LocalhostName,
};

class LocalOrigins {
  public:
    // `protocolScheme` ("http" or "https") matters for LocalhostName only.
    LocalOrigins(const config::AppConfiguration& app, const std::vector<std::string>& schemes,
                 SchemeAddress address, std::string_view protocolScheme);

    bool contains(std::string_view origin) const;

    // Each origin as a document's location.origin shows it: "scheme://host",
    // then ":port" unless it is the scheme's default.
    std::vector<std::string> serialized() const;

    // URL patterns of the engine's user-script allow-lists ("scheme://host/*")
    // for documents of these origins. Such a pattern leaves out the port, so a
    // script given them must check the document's origin itself as well.
    std::vector<std::string> documentPatterns() const;

  private:
    bool containsParsed(std::string_view origin) const;

    std::vector<config::Url> origins_;
    // Texts known to read as one of origins_, answered without reading them again.
    std::vector<std::string> exactTexts_;
};

}  // namespace quill::bridge
