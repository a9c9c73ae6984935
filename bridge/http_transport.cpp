#include "bridge/http_transport.h"

#include <algorithm>

#include "base/unicode.h"
#include "bridge/call_limits.h"
#include "bridge/names.h"
#include "bridge/page_json.h"
#include "config/url.h"

namespace quill::bridge {
namespace {

using namespace std::string_literals;

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

void addCorsHeaders(HeaderList& headers) {
    headers.emplace_back("Access-Control-Allow-Origin", "*");
    headers.emplace_back("Access-Control-Expose-Headers", std::string(names::kResponseHeader));
}

Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::unexpected<PageResponse> refused(std::string_view text) {
    return std::unexpected(plainTextResponse(500, text));
}

// The headers a call is read from, each the first of its name in the request (as
// findHeader finds it), found in one pass over the request's list.
struct CallHeaders {
    std::optional<std::string_view> contentType, key, origin, callback, error;

    explicit CallHeaders(const HeaderList& headers) {
        for (const auto& [name, value] : headers) {
            std::optional<std::string_view>* slot = nullptr;
            if (equalsIgnoringAsciiCase(name, "Content-Type")) {
                slot = &contentType;
            } else if (equalsIgnoringAsciiCase(name, names::kInvokeKeyHeader)) {
                slot = &key;
            } else if (equalsIgnoringAsciiCase(name, "Origin")) {
                slot = &origin;
            } else if (equalsIgnoringAsciiCase(name, names::kCallbackHeader)) {
                slot = &callback;
            } else if (equalsIgnoringAsciiCase(name, names::kErrorHeader)) {
                slot = &error;
            }
            if (slot && !*slot) *slot = value;
        }
    }
};

// The media type of a Content-Type value as written, without parameters; nullopt
// when the value is not a media type.
std::optional<std::string_view> mediaTypeAsWritten(std::string_view value) {
    const std::size_t semicolon = value.find(';');
    const std::string_view essence = trim(value.substr(0, semicolon));
    const std::size_t slash = essence.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    if (!isToken(essence.substr(0, slash)) || !isToken(essence.substr(slash + 1))) {
        return std::nullopt;
    }
    if (semicolon != std::string_view::npos) {
        // Each parameter is name=value; the value may be a token or a quoted string.
        std::string_view rest = value.substr(semicolon + 1);
        while (true) {
            const std::size_t next = rest.find(';');
            const std::string_view parameter = trim(rest.substr(0, next));
            const std::size_t equals = parameter.find('=');
            if (equals == std::string_view::npos || !isToken(parameter.substr(0, equals)) ||
                equals + 1 == parameter.size()) {
                return std::nullopt;
            }
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 1);
        }
    }
    return essence;
}

// The command a request's path names: percent-decoded, with invalid UTF-8
// replaced. ASCII, which nearly every name is, is valid as it stands.
std::string commandOfPath(std::string_view path) {
    std::string decoded = config::percentDecode(path.empty() ? path : path.substr(1));
    const bool ascii = std::all_of(decoded.begin(), decoded.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? decoded : utf8Lossy(decoded);
}

// The three checks every id header gets; `role` is "callback" or "error".
std::expected<std::uint32_t, PageResponse> readIdHeader(std::optional<std::string_view> value,
                                                        std::string_view name,
                                                        std::string_view role) {
    if (!value) return refused("missing "s + std::string(name) + " header");
    // The texts of a refusal are made only for one.
    const auto prefix = [role] { return std::string(names::kPrefix) + " " + std::string(role); };
    if (!isHeaderString(*value)) return refused(prefix() + " header value must be a string");
    const auto number = parseIdNumber(*value);
    if (!number) return refused(prefix() + " header value must be a numeric string");
    return *number;
}

}  // namespace

std::optional<std::uint32_t> parseIdNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool isHeaderString(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
    });
}

std::optional<std::string> parseMediaType(std::string_view value) {
    const auto essence = mediaTypeAsWritten(value);
    if (!essence) return std::nullopt;
    return lowerAscii(*essence);
}

PageResponse plainTextResponse(int status, std::string_view text) {
    PageResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain");
    addCorsHeaders(response.headers);
    response.body = toBytes(text);
    return response;
}

bool OriginCheck::isUrl(std::string_view origin) {
    if (!lastUrl_.empty() && origin == lastUrl_) return true;
    if (!config::parseUrl(origin)) return false;
    lastUrl_.assign(origin);
    return true;
}

std::expected<Call, PageResponse> readHttpCall(SchemeRequest&& request, std::string windowLabel,
                                               OriginCheck& origins) {
    if (request.method == "OPTIONS") {
        PageResponse response;
        response.headers.emplace_back("Access-Control-Allow-Headers", "*");
        addCorsHeaders(response.headers);
        return std::unexpected(std::move(response));
    }
    if (request.method != "POST") {
        return std::unexpected(plainTextResponse(405, "only POST and OPTIONS are allowed"));
    }

    Call call;
    call.windowLabel = std::move(windowLabel);
    call.webviewLabel = std::move(request.webviewLabel);
    call.command = commandOfPath(request.path);

    // Views into the request's header list, which moves into the call at the end.
    const CallHeaders headers(request.headers);
    // Without a Content-Type the body is raw bytes. The media type is compared as
    // written, letter case aside, and copied only into a refusal's text.
    std::string_view mediaType = "application/octet-stream";
    if (headers.contentType) {
        const auto written = mediaTypeAsWritten(*headers.contentType);
        if (!written) return refused("unknown content type");
        mediaType = *written;
    }

    const auto key = headers.key;
    if (!key) return refused("missing "s + std::string(names::kInvokeKeyHeader) + " header");
    if (!isHeaderString(*key)) {
        return refused(std::string(names::kPrefix) + " invoke key header value must be a string");
    }
    call.invokeKey.assign(*key);

    const auto origin = headers.origin;
    if (!origin) return refused("missing Origin header");
    if (!isHeaderString(*origin)) return refused("Origin header value must be a string");
    if (!origins.isUrl(*origin)) return refused("Origin header is not a valid URL");
    call.origin.assign(*origin);

    auto callback = readIdHeader(headers.callback, names::kCallbackHeader, "callback");
    if (!callback) return std::unexpected(std::move(callback).error());
    call.callback = *callback;
    auto error = readIdHeader(headers.error, names::kErrorHeader, "error");
    if (!error) return std::unexpected(std::move(error).error());
    call.error = *error;

    if (request.body.size() > kMaxCallBytes) return refused(kRequestTooLargeMessage);
    if (equalsIgnoringAsciiCase(mediaType, "application/octet-stream")) {
        call.body = std::move(request.body);
    } else if (equalsIgnoringAsciiCase(mediaType, "application/json")) {
        if (request.body.empty()) {
            call.body = nlohmann::json::object();
        } else {
            auto parsed = parsePageJson(std::string_view(
                reinterpret_cast<const char*>(request.body.data()), request.body.size()));
            if (!parsed) return refused(parsed.error().message);
            call.body = std::move(*parsed);
        }
    } else {
        return refused("content type " + lowerAscii(mediaType) + " is not implemented");
    }
    call.headers = std::move(request.headers);
    return call;
}

PageResponse httpReply(CommandResult result) {
    PageResponse response;
    response.headers.reserve(4);  // the status, the content type and the two CORS headers
    response.headers.emplace_back(std::string(names::kResponseHeader), result ? "ok" : "error");
    if (!result) {
        response.headers.emplace_back("Content-Type", "application/json");
        response.body = toBytes(errorJsonText(result.error()));
    } else if (result->isBytes()) {
        response.headers.emplace_back("Content-Type", "application/octet-stream");
        response.body = std::move(std::get<Bytes>(result->body));
    } else {
        response.headers.emplace_back("Content-Type", "application/json");
        response.body = toBytes(result->text());
    }
    addCorsHeaders(response.headers);
    return response;
}

}  // namespace quill::bridge
