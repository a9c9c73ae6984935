// A small URL module: parsing of absolute URLs, reference resolution, origins and
// percent-decoding, after the generic syntax of RFC 3986.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::config {

struct Url {
    std::string scheme;                    // lower-cased
    std::optional<std::string> authority;  // raw authority when present ("//..." form)
    std::string userinfo, host;         // host lower-cased (registered names are case-insensitive)
    std::optional<std::uint16_t> port;  // explicit port only
    std::string path;
    std::optional<std::string> query, fragment;

    // Recomposes the URL from its components (scheme, userinfo, host, port, path,
    // query, fragment); `authority` only says whether the "//" part is present.
    std::string serialize() const;
};

// Parses an absolute URL (scheme required). http, https, ws and wss URLs also need
// a non-empty host. Spaces and control characters are refused.
Result<Url> parseUrl(std::string_view text);

// Resolves a reference against an absolute base by the strict algorithm of
// RFC 3986 section 5.2; fails when the reference is not a valid URI reference.
Result<Url> tryResolveReference(const Url& base, std::string_view reference);

// As tryResolveReference, for references known to be valid. A reference that does
// not parse resolves as the empty reference would: to the base without fragment.
Url resolveReference(const Url& base, std::string_view reference);

// The default port of a scheme: http 80, https 443, ws 80, wss 443.
std::optional<std::uint16_t> defaultPort(std::string_view scheme);

// The explicit port, or the scheme's default.
std::optional<std::uint16_t> effectivePort(const Url& url);

// Same scheme, host and port (default ports filled in). URLs without an authority
// have no comparable origin and are never the same origin as anything.
bool sameOrigin(const Url& a, const Url& b);

// Replaces each "%" followed by two hex digits with that byte; anything else,
// malformed escapes included, is kept as it is. The result is raw bytes.
std::string percentDecode(std::string_view text);

}  // namespace quill::config
