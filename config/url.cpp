/*
 * Parses, resolves, compares and writes URLs. parseReference() splits any reference, absolute or
 * relative, into components; parseUrl() adds the checks for a standalone URL, and
 * tryResolveReference() combines a parsed reference with a base. Scheme and host are lowered while
 * parsing, which lets defaultPort() and sameOrigin() compare them exactly. Percent escapes stay as
 * written in every component until a caller uses percentDecode().
 */
#include "config/url.h"

#include <charconv>

namespace quill::config {
namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char toLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toLower(c);
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSchemeChar(char c) {
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

// The schemes with a default port are also the ones that need a host, so adding one to
// defaultPort() makes parseUrl() stricter for it too.
bool needsHost(std::string_view scheme) {
    return defaultPort(scheme).has_value();
}

// Fills userinfo, host and port from the text between "//" and the path. On failure some of these
// may already be set, so the Url should then be dropped.
Result<void> parseAuthority(std::string_view authority, Url& url) {
    std::string_view hostPort = authority;
    // The last '@' is the divider: "a@b@host" has the userinfo "a@b".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        url.userinfo = std::string(authority.substr(0, at));
        hostPort = authority.substr(at + 1);
    }
    std::string_view host = hostPort;
    std::optional<std::string_view> portText;
    // An IP literal contains colons, so the port is looked for after the bracket. "[::1]:8080"
    // gives the host "[::1]", brackets included, and port 8080.
    if (hostPort.starts_with('[')) {
        const auto close = hostPort.find(']');
        if (close == std::string_view::npos) return fail("unterminated IP literal");
        host = hostPort.substr(0, close + 1);
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return fail("invalid character after IP literal");
            portText = rest.substr(1);
        }
    } else if (const auto colon = hostPort.find(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        portText = hostPort.substr(colon + 1);
    }
    url.host = lowered(host);
    url.port.reset();
    // An empty port ("host:") is allowed by the grammar and means no port.
    if (portText && !portText->empty()) {
        std::uint16_t port = 0;
        const char* first = portText->data();
        const char* last = first + portText->size();
        if (!isDigit(portText->front())) return fail("invalid port number");
        // The 16-bit target makes 65536 an error, and the check on the end pointer refuses
        // trailing text such as "80x".
        const auto [end, error] = std::from_chars(first, last, port);
        if (error != std::errc{} || end != last) return fail("invalid port number");
        url.port = port;
    }
    // Keeps the original spelling. Its presence, even when empty, is what marks a URL as having an
    // authority.
    url.authority = std::string(authority);
    return {};
}

// Splits a URI reference into its components (RFC 3986 appendix B) and checks the
// parts that the rest of the program relies on: scheme syntax, port, characters.
Result<Url> parseReference(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the
        // control-character test without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return fail("invalid character in URL");
    }
    Url url;
    std::string_view rest = text;
    const auto delimiter = rest.find_first_of(":/?#");
    // A colon counts as the scheme's end only if it comes before any '/', '?' or '#'. "a/b:c" is a
    // path, but "localhost:8080" has the scheme "localhost".
    if (delimiter != std::string_view::npos && rest[delimiter] == ':') {
        const std::string_view scheme = rest.substr(0, delimiter);
        if (scheme.empty() || !isAlpha(scheme.front())) return fail("invalid scheme");
        for (const char c : scheme) {
            if (!isSchemeChar(c)) return fail("invalid scheme");
        }
        url.scheme = lowered(scheme);
        rest.remove_prefix(delimiter + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        const std::string_view authority = rest.substr(0, end);
        QUILL_TRY(parseAuthority(authority, url));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    const auto pathEnd = rest.find_first_of("?#");
    url.path = std::string(rest.substr(0, pathEnd));
    rest = pathEnd == std::string_view::npos ? std::string_view{} : rest.substr(pathEnd);
    // Query and fragment are optionals, so "x?" has an empty query while "x" has none; resolution
    // and serialize() both keep that difference.
    if (rest.starts_with('?')) {
        const auto hash = rest.find('#');
        url.query = std::string(rest.substr(1, hash == std::string_view::npos ? hash : hash - 1));
        rest = hash == std::string_view::npos ? std::string_view{} : rest.substr(hash);
    }
    if (rest.starts_with('#')) url.fragment = std::string(rest.substr(1));
    return url;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // "/a/b/../c" has "/a/b" in the output here; the input becomes "/c" and the output is
            // cut to "/a", giving "/a/c". At the root there is nothing left to cut, so extra ".."
            // segments vanish.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const auto slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Searching from 1 skips the segment's own leading slash, so each pass consumes at
            // least one character.
            const auto next = input.find('/', 1);
            const std::string_view segment = input.substr(0, next);
            output += segment;
            input.remove_prefix(segment.size());
        }
    }
    return output;
}

// RFC 3986 section 5.2.3.
std::string merge(const Url& base, std::string_view relativePath) {
    if (base.authority && base.path.empty()) return "/" + std::string(relativePath);
    const auto slash = base.path.rfind('/');
    if (slash == std::string::npos) return std::string(relativePath);
    // Replaces what follows the last slash: "/a/b" with "c" gives "/a/c".
    return base.path.substr(0, slash + 1) + std::string(relativePath);
}

// The four fields describe one authority and have to be copied together, because serialize()
// rebuilds the text from the last three.
void copyAuthority(const Url& from, Url& to) {
    to.authority = from.authority;
    to.userinfo = from.userinfo;
    to.host = from.host;
    to.port = from.port;
}

}  // namespace

std::string Url::serialize() const {
    std::string out;
    if (!scheme.empty()) out += scheme + ":";
    if (authority) {
        out += "//";
        if (!userinfo.empty()) out += userinfo + "@";
        out += host;
        if (port) out += ":" + std::to_string(*port);
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

Result<Url> parseUrl(std::string_view text) {
    auto url = parseReference(text);
    if (!url) return url;
    if (url->scheme.empty()) return fail("relative URL without a base");
    if (needsHost(url->scheme) && url->host.empty()) return fail("empty host");
    return url;
}

Result<Url> tryResolveReference(const Url& base, std::string_view reference) {
    auto parsed = parseReference(reference);
    if (!parsed) return parsed;
    const Url& r = *parsed;
    Url t;
    if (!r.scheme.empty()) {
        t = r;
        t.path = removeDotSegments(r.path);
    } else {
        if (r.authority) {
            copyAuthority(r, t);
            t.path = removeDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = base.path;
                // The base query survives only when the reference has neither a path nor a query
                // of its own, as with "#f".
                t.query = r.query ? r.query : base.query;
            } else {
                const std::string target = r.path.starts_with('/') ? r.path : merge(base, r.path);
                t.path = removeDotSegments(target);
                t.query = r.query;
            }
            copyAuthority(base, t);
        }
        t.scheme = base.scheme;
    }
    // The base's fragment is never inherited.
    t.fragment = r.fragment;
    return t;
}

// Cannot report failure: a reference that does not parse gives the same result as an empty one.
// Use tryResolveReference() where the difference matters.
Url resolveReference(const Url& base, std::string_view reference) {
    if (auto resolved = tryResolveReference(base, reference)) return std::move(*resolved);
    Url withoutFragment = base;
    withoutFragment.fragment.reset();
    return withoutFragment;
}

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return std::nullopt;
}

std::optional<std::uint16_t> effectivePort(const Url& url) {
    return url.port ? url.port : defaultPort(url.scheme);
}

bool sameOrigin(const Url& a, const Url& b) {
    // A URL without an authority has no origin to share, not even with itself.
    if (!a.authority || !b.authority) return false;
    return a.scheme == b.scheme && a.host == b.host && effectivePort(a) == effectivePort(b);
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Malformed or cut-off escapes such as "%zz" or a final "%4" are copied literally. "%2F"
        // becomes 2 * 16 + 15 = 47, a '/'.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Together with the loop's own step this passes the whole escape. Output is not
            // decoded again, so "%2541" gives "%41".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace quill::config
