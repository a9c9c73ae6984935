#include "config/url.h"

#include <gtest/gtest.h>

#include <string>

namespace quill::config {
namespace {

struct ResolutionCase {
    const char* reference;
    const char* expected;
};

// RFC 3986 section 5.4.1 (normal examples) and 5.4.2 (abnormal examples), against
// the base the RFC uses. The parser is strict, so "http:g" stays as it is.
const ResolutionCase kRfcExamples[] = {
    // 5.4.1
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    // 5.4.2
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(UrlResolution, Rfc3986Examples) {
    const auto base = parseUrl("http://a/b/c/d;p?q");
    ASSERT_TRUE(base.has_value()) << base.error().message;
    for (const auto& [reference, expected] : kRfcExamples) {
        const auto checked = tryResolveReference(*base, reference);
        ASSERT_TRUE(checked.has_value()) << reference;
        EXPECT_EQ(checked->serialize(), expected) << "reference \"" << reference << "\"";
        EXPECT_EQ(resolveReference(*base, reference).serialize(), expected) << reference;
    }
}

TEST(UrlResolution, ResultKeepsComponentsAndOriginOfBase) {
    const auto base = parseUrl("https://user@Example.COM:8443/app/index.html?x#top");
    ASSERT_TRUE(base.has_value());
    const Url resolved = resolveReference(*base, "../img/a.png?size=2");
    EXPECT_EQ(resolved.serialize(), "https://user@example.com:8443/img/a.png?size=2");
    EXPECT_TRUE(sameOrigin(resolved, *base));
    EXPECT_FALSE(resolved.fragment.has_value());
}

TEST(UrlResolution, BaseWithAuthorityAndEmptyPath) {
    const auto base = parseUrl("http://a?q");
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(resolveReference(*base, "g").serialize(), "http://a/g");
    EXPECT_EQ(resolveReference(*base, "").serialize(), "http://a?q");
    EXPECT_EQ(resolveReference(*base, "#f").serialize(), "http://a?q#f");

    const auto opaque = parseUrl("urn:a:b");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(resolveReference(*opaque, "c").serialize(), "urn:c");
}

TEST(UrlResolution, InvalidReferenceIsReported) {
    const auto base = parseUrl("http://a/b/c/d;p?q#f");
    ASSERT_TRUE(base.has_value());
    for (const char* reference : {"//a:99999/", "//a:8x/", "g h", "1a:b", "g\n"}) {
        EXPECT_FALSE(tryResolveReference(*base, reference).has_value()) << reference;
        // The unchecked form falls back to the base without its fragment.
        EXPECT_EQ(resolveReference(*base, reference).serialize(), "http://a/b/c/d;p?q")
            << reference;
    }
}

TEST(UrlParse, Components) {
    const auto url = parseUrl("HTTPS://me:pw@Sala.Example.com:8443/a/B%20c?q=1&r#Frag");
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->authority, "me:pw@Sala.Example.com:8443");
    EXPECT_EQ(url->userinfo, "me:pw");
    EXPECT_EQ(url->host, "sala.example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/B%20c");
    EXPECT_EQ(url->query, "q=1&r");
    EXPECT_EQ(url->fragment, "Frag");
    EXPECT_EQ(url->serialize(), "https://me:pw@sala.example.com:8443/a/B%20c?q=1&r#Frag");
}

TEST(UrlParse, ShapesWithoutOptionalParts) {
    const auto origin = parseUrl("http://127.0.0.1:47801/");
    ASSERT_TRUE(origin.has_value());
    EXPECT_EQ(origin->host, "127.0.0.1");
    EXPECT_EQ(origin->port, 47801);
    EXPECT_EQ(origin->path, "/");
    EXPECT_FALSE(origin->query.has_value());

    const auto ipv6 = parseUrl("http://[::1]:8080/x");
    ASSERT_TRUE(ipv6.has_value());
    EXPECT_EQ(ipv6->host, "[::1]");
    EXPECT_EQ(ipv6->port, 8080);

    const auto emptyPort = parseUrl("http://a:/");
    ASSERT_TRUE(emptyPort.has_value());
    EXPECT_FALSE(emptyPort->port.has_value());

    const auto opaque = parseUrl("about:blank");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_FALSE(opaque->authority.has_value());
    EXPECT_EQ(opaque->path, "blank");

    const auto emptyQuery = parseUrl("quill://localhost/?#");
    ASSERT_TRUE(emptyQuery.has_value());
    EXPECT_EQ(emptyQuery->query, "");
    EXPECT_EQ(emptyQuery->fragment, "");
    EXPECT_EQ(emptyQuery->serialize(), "quill://localhost/?#");
}

TEST(UrlParse, Refusals) {
    for (const char* text :
         {"", "/relative/path", "index.html", "1http://a/", "ht tp://a/", "http://a b/",
          "http://a/\x7F", "http://a:65536/", "http://a:-1/", "http://[::1/", "http://[::1]x/",
          "http:///path", "https:no-host", "ws://", "://a"}) {
        EXPECT_FALSE(parseUrl(text).has_value()) << '"' << text << '"';
    }
}

TEST(UrlOrigin, DefaultPortsAndComparison) {
    EXPECT_EQ(defaultPort("http"), 80);
    EXPECT_EQ(defaultPort("https"), 443);
    EXPECT_EQ(defaultPort("ws"), 80);
    EXPECT_EQ(defaultPort("wss"), 443);
    EXPECT_FALSE(defaultPort("ftp").has_value());

    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"https://sala.quillvane.com.br/", "https://sala.quillvane.com.br:443/room?x", true},
        {"http://127.0.0.1:47801/", "http://127.0.0.1:47801/a/b#c", true},
        {"http://a/", "http://a:80/", true},
        {"HTTP://A/", "http://a/", true},
        {"http://a/", "https://a/", false},
        {"http://a/", "http://a:443/", false},
        {"https://a/", "https://a:8443/", false},
        {"http://a/", "http://b/", false},
        {"http://a.localhost/", "http://a.localhost.evil/", false},
        {"quill://localhost/", "quill://localhost/x", true},
        {"quill://localhost/", "quill://localhost:1/", false},
        {"about:blank", "about:blank", false},
    };
    for (const auto& [a, b, same] : cases) {
        const auto left = parseUrl(a);
        const auto right = parseUrl(b);
        ASSERT_TRUE(left && right) << a << " " << b;
        EXPECT_EQ(sameOrigin(*left, *right), same) << a << " vs " << b;
        EXPECT_EQ(sameOrigin(*right, *left), same) << b << " vs " << a;
    }
    const auto explicitPort = parseUrl("wss://a:9/");
    ASSERT_TRUE(explicitPort.has_value());
    EXPECT_EQ(effectivePort(*explicitPort), 9);
}

TEST(UrlPercentDecode, Cases) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a%20b", "a b"},
        {"%2f%2F", "//"},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"%00x", std::string("\0x", 2)},
        {"%FF", "\xFF"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"},
        {"a+b", "a+b"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(percentDecode(input), expected) << input;
    }
}

}  // namespace
}  // namespace quill::config
