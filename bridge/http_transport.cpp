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

// The three checks every id header gets; `role` is "callback" or "error".
std::expected<std::uint32_t, PageResponse> readIdHeader(const HeaderList& headers,
                                                        std::string_view name,
                                                        std::string_view role) {
    const auto value = findHeader(headers, name);
    if (!value) return refused("missing "s + std::string(name) + " header");
    const std::string prefix = std::string(names::kPrefix) + " " + std::string(role);
    if (!isHeaderString(*value)) return refused(prefix + " header value must be a string");
    const auto number = parseIdNumber(*value);
    if (!number) return refused(prefix + " header value must be a numeric string");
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
    return lowerAscii(essence);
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

std::expected<Call, PageResponse> readHttpCall(SchemeRequest request, std::string windowLabel,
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
    const std::string_view path = request.path;
    call.command = utf8Lossy(config::percentDecode(path.empty() ? path : path.substr(1)));

    std::string mediaType = "application/octet-stream";
    if (const auto contentType = findHeader(request.headers, "Content-Type")) {
        auto parsed = parseMediaType(*contentType);
        if (!parsed) return refused("unknown content type");
        mediaType = std::move(*parsed);
    }

    const auto key = findHeader(request.headers, names::kInvokeKeyHeader);
    if (!key) return refused("missing "s + std::string(names::kInvokeKeyHeader) + " header");
    if (!isHeaderString(*key)) {
        return refused(std::string(names::kPrefix) + " invoke key header value must be a string");
    }
    call.invokeKey = std::string(*key);

    const auto origin = findHeader(request.headers, "Origin");
    if (!origin) return refused("missing Origin header");
    if (!isHeaderString(*origin)) return refused("Origin header value must be a string");
    if (!origins.isUrl(*origin)) return refused("Origin header is not a valid URL");
    call.origin = std::string(*origin);

    auto callback = readIdHeader(request.headers, names::kCallbackHeader, "callback");
    if (!callback) return std::unexpected(std::move(callback).error());
    call.callback = *callback;
    auto error = readIdHeader(request.headers, names::kErrorHeader, "error");
    if (!error) return std::unexpected(std::move(error).error());
    call.error = *error;

    if (request.body.size() > kMaxCallBytes) return refused(kRequestTooLargeMessage);
    if (mediaType == "application/octet-stream") {
        call.body = std::move(request.body);
    } else if (mediaType == "application/json") {
        if (request.body.empty()) {
            call.body = nlohmann::json::object();
        } else {
            auto parsed = parsePageJson(std::string_view(
                reinterpret_cast<const char*>(request.body.data()), request.body.size()));
            if (!parsed) return refused(parsed.error().message);
            call.body = std::move(*parsed);
        }
    } else {
        return refused("content type " + mediaType + " is not implemented");
    }
    call.headers = std::move(request.headers);
    return call;
}

PageResponse httpReply(CommandResult result) {
    PageResponse response;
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
