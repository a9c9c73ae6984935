#include "bridge/http_transport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "config/url.h"

namespace quill::bridge {
namespace {

using namespace std::string_literals;

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

SchemeRequest validRequest() {
    SchemeRequest request;
    request.webviewLabel = "main";
    request.method = "POST";
    request.path = "/plugin%3Aevent%7Clisten";
    request.headers = {{"Content-Type", "application/json"},
                       {"Quill-Invoke-Key", "key"},
                       {"Origin", "http://127.0.0.1:47801"},
                       {"Quill-Callback", "7"},
                       {"Quill-Error", "8"}};
    request.body = {'{', '}'};
    return request;
}

void setHeader(SchemeRequest& request, const std::string& name, std::optional<std::string> value) {
    std::erase_if(request.headers, [&](const auto& header) { return header.first == name; });
    if (value) request.headers.emplace_back(name, *value);
}

// The check keeps the last origin found to be a URL; whatever came before, it
// answers as parsing the text does.
TEST(HttpChecks, OriginCheckAnswersAsParsingWhateverCameBefore) {
    const char* sequence[] = {"http://127.0.0.1:47801",
                              "http://127.0.0.1:47801",
                              "not a url",
                              "http://127.0.0.1:47801",
                              "",
                              "http://127.0.0.1:47801x",
                              "http://127.0.0.1:4780",
                              "https://quill.localhost",
                              "not a url",
                              "https://quill.localhost"};
    OriginCheck check;
    for (const char* origin : sequence) {
        EXPECT_EQ(check.isUrl(origin), config::parseUrl(origin).has_value()) << origin;
    }
}

PageResponse refusal(const SchemeRequest& request) {
    OriginCheck origins;
    auto result = readHttpCall(SchemeRequest(request), "main", origins);
    EXPECT_FALSE(result.has_value());
    if (result) return {};
    return std::move(result).error();
}

Call accepted(const SchemeRequest& request) {
    OriginCheck origins;
    auto result = readHttpCall(SchemeRequest(request), "main", origins);
    if (!result) {
        ADD_FAILURE() << "refused: " << text(result.error().body);
        return {};
    }
    return std::move(*result);
}

void expectCors(const PageResponse& response) {
    EXPECT_EQ(findHeader(response.headers, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(findHeader(response.headers, "Access-Control-Expose-Headers"), "Quill-Response");
}

TEST(IdNumberRule, AcceptsDecimalU32WithOptionalPlus) {
    const struct {
        std::string text;
        std::optional<std::uint32_t> value;
    } cases[] = {{"7", 7},           {"+7", 7},  {"0", 0},    {"4294967295", 4294967295u},
                 {"", {}},           {"+", {}},  {"-7", {}},  {"7a", {}},
                 {"4294967296", {}}, {" 7", {}}, {"++7", {}}, {"99999999999999999999", {}}};
    for (const auto& c : cases) EXPECT_EQ(parseIdNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(HttpChecks, EachHeaderHasThreeFailureTexts) {
    const struct {
        std::string header;
        std::optional<std::string> value;
        std::string message;
    } cases[] = {
        {"Quill-Invoke-Key", {}, "missing Quill-Invoke-Key header"},
        {"Quill-Invoke-Key", "ke\x01y", "Quill invoke key header value must be a string"},
        {"Origin", {}, "missing Origin header"},
        {"Origin", "http://a\x7f", "Origin header value must be a string"},
        {"Origin", "not a url", "Origin header is not a valid URL"},
        {"Quill-Callback", {}, "missing Quill-Callback header"},
        {"Quill-Callback", "7\n", "Quill callback header value must be a string"},
        {"Quill-Callback", "", "Quill callback header value must be a numeric string"},
        {"Quill-Callback", "+", "Quill callback header value must be a numeric string"},
        {"Quill-Callback", "-7", "Quill callback header value must be a numeric string"},
        {"Quill-Callback", "7a", "Quill callback header value must be a numeric string"},
        {"Quill-Callback", "4294967296", "Quill callback header value must be a numeric string"},
        {"Quill-Error", {}, "missing Quill-Error header"},
        {"Quill-Error", "\x1b", "Quill error header value must be a string"},
        {"Quill-Error", "x", "Quill error header value must be a numeric string"},
    };
    for (const auto& c : cases) {
        SchemeRequest request = validRequest();
        setHeader(request, c.header, c.value);
        const PageResponse response = refusal(request);
        EXPECT_EQ(response.status, 500) << c.message;
        EXPECT_EQ(text(response.body), c.message);
        EXPECT_EQ(findHeader(response.headers, "Content-Type"), "text/plain");
        EXPECT_FALSE(findHeader(response.headers, "Quill-Response")) << c.message;
        expectCors(response);
    }
}

TEST(HttpChecks, TabIsAllowedInHeaderValues) {
    SchemeRequest request = validRequest();
    setHeader(request, "Quill-Invoke-Key", "a\tb");
    EXPECT_EQ(accepted(request).invokeKey, "a\tb");
}

TEST(HttpChecks, StopAtFirstFailureInOrder) {
    SchemeRequest request = validRequest();
    for (const char* name : {"Quill-Invoke-Key", "Origin", "Quill-Callback", "Quill-Error"}) {
        setHeader(request, name, std::nullopt);
    }
    EXPECT_EQ(text(refusal(request).body), "missing Quill-Invoke-Key header");
    setHeader(request, "Quill-Invoke-Key", "k");
    EXPECT_EQ(text(refusal(request).body), "missing Origin header");
    setHeader(request, "Origin", "http://x");
    EXPECT_EQ(text(refusal(request).body), "missing Quill-Callback header");
    setHeader(request, "Quill-Callback", "+7");
    EXPECT_EQ(text(refusal(request).body), "missing Quill-Error header");
    setHeader(request, "Quill-Error", "9");
    const Call call = accepted(request);
    EXPECT_EQ(call.callback, 7u);
    EXPECT_EQ(call.error, 9u);
}

// Header names are matched without letter case, and of a name given twice the
// first counts.
TEST(HttpChecks, TheFirstHeaderOfEachNameCounts) {
    SchemeRequest request = validRequest();
    request.headers.emplace_back("quill-callback", "9");
    request.headers.emplace_back("ORIGIN", "not a url");
    request.headers.emplace_back("content-type", "text/plain");
    request.headers.emplace_back("Quill-Invoke-Key", "other");
    Call call = accepted(request);
    EXPECT_EQ(call.callback, 7u);
    EXPECT_EQ(call.origin, "http://127.0.0.1:47801");
    EXPECT_EQ(call.invokeKey, "key");
    EXPECT_EQ(std::get<nlohmann::json>(call.body), nlohmann::json::object());

    SchemeRequest spelt = validRequest();
    for (auto& header : spelt.headers) {
        for (char& c : header.first)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    call = accepted(spelt);
    EXPECT_EQ(call.callback, 7u);
    EXPECT_EQ(call.error, 8u);
    EXPECT_EQ(call.invokeKey, "key");
    EXPECT_EQ(call.origin, "http://127.0.0.1:47801");
}

TEST(HttpChecks, MethodsAndPreflight) {
    for (const char* method : {"GET", "PUT", "DELETE", "HEAD"}) {
        SchemeRequest request = validRequest();
        request.method = method;
        const PageResponse response = refusal(request);
        EXPECT_EQ(response.status, 405) << method;
        EXPECT_EQ(text(response.body), "only POST and OPTIONS are allowed");
        EXPECT_EQ(findHeader(response.headers, "Content-Type"), "text/plain");
        expectCors(response);
    }
    SchemeRequest options;
    options.method = "OPTIONS";
    options.path = "/anything/at/all";
    const PageResponse response = refusal(options);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(findHeader(response.headers, "Access-Control-Allow-Headers"), "*");
    expectCors(response);
}

TEST(HttpChecks, ContentTypesAndBodies) {
    const struct {
        std::optional<std::string> contentType;
        std::string body;
        std::string refusalText;  // empty: accepted
        bool bytes;
        nlohmann::json json;
    } cases[] = {
        {"application/json", "", "", false, nlohmann::json::object()},
        {"application/json", R"({"a":[1,2]})", "", false, {{"a", {1, 2}}}},
        {"APPLICATION/JSON", "3", "", false, 3},
        {"application/json; charset=utf-8", "true", "", false, true},
        {std::nullopt, "raw\x00bytes"s, "", true, {}},
        {"application/octet-stream", "xyz", "", true, {}},
        {"Application/Octet-Stream", "", "", true, {}},
        {"text/plain", "hi", "content type text/plain is not implemented", false, {}},
        {"Text/Plain; charset=utf-8",
         "hi",
         "content type text/plain is not implemented",
         false,
         {}},
        {"application/x-www-form-urlencoded",
         "a=b",
         "content type application/x-www-form-urlencoded is not implemented",
         false,
         {}},
        {"json", "{}", "unknown content type", false, {}},
        {"", "{}", "unknown content type", false, {}},
        {"application/json;", "{}", "unknown content type", false, {}},
        {"a b/c", "{}", "unknown content type", false, {}},
    };
    for (const auto& c : cases) {
        SchemeRequest request = validRequest();
        setHeader(request, "Content-Type", c.contentType);
        request.body.assign(c.body.begin(), c.body.end());
        const std::string label = c.contentType.value_or("(none)");
        if (!c.refusalText.empty()) {
            EXPECT_EQ(text(refusal(request).body), c.refusalText) << label;
            continue;
        }
        const Call call = accepted(request);
        if (c.bytes) {
            ASSERT_TRUE(std::holds_alternative<Bytes>(call.body)) << label;
            EXPECT_EQ(text(std::get<Bytes>(call.body)), c.body) << label;
        } else {
            ASSERT_TRUE(std::holds_alternative<nlohmann::json>(call.body)) << label;
            EXPECT_EQ(std::get<nlohmann::json>(call.body), c.json) << label;
        }
    }
}

TEST(HttpChecks, BadJsonBodyGivesTheParserMessage) {
    SchemeRequest request = validRequest();
    request.body = {'{', 'x'};
    const std::string message = text(refusal(request).body);
    EXPECT_NE(message.find("parse error"), std::string::npos) << message;
}

TEST(HttpChecks, BuildsTheCallFromThePathAndHeaders) {
    SchemeRequest request = validRequest();
    request.path = "/plugin%3Awindow%7Cinner_size";
    request.headers.emplace_back("Quill-Channel-Id", "4");
    const Call call = accepted(request);
    EXPECT_EQ(call.command, "plugin:window|inner_size");
    EXPECT_EQ(call.origin, "http://127.0.0.1:47801");
    EXPECT_EQ(call.invokeKey, "key");
    EXPECT_EQ(call.windowLabel, "main");
    EXPECT_EQ(findHeader(call.headers, "quill-channel-id"), "4");

    request.path = "/%FF%3A";
    EXPECT_EQ(accepted(request).command, "\xEF\xBF\xBD:");
}

TEST(HttpReplies, StatusHeaderContentTypeAndBody) {
    const struct {
        CommandResult result;
        std::string status, contentType, body;
    } cases[] = {
        {CallResult::json({{"a", 1}}), "ok", "application/json", R"({"a":1})"},
        {CallResult::bytes({1, 2, 0}), "ok", "application/octet-stream", "\x01\x02\x00"s},
        {fail("no"), "error", "application/json", R"("no")"},
    };
    for (const auto& c : cases) {
        const PageResponse response = httpReply(c.result);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(findHeader(response.headers, "Quill-Response"), c.status);
        EXPECT_EQ(findHeader(response.headers, "Content-Type"), c.contentType);
        EXPECT_EQ(text(response.body), c.body);
        expectCors(response);
    }
}

}  // namespace
}  // namespace quill::bridge
