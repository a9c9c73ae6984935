// Which paused requests are the host's, by address alone.
#include "engines/chromium/host_scheme_requests.h"

#include "engines/chromium/call_mark.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace quill::host::test {
namespace {

// Stands for the call mark, fixed here so that the expected addresses can be written out.
constexpr char kMark[] = "5f0c9d2e";

TEST(HostSchemeRequests, TakesCallsOnlyWithTheMarkAndOtherSchemesOnlyForServedFiles) {
    // `ipc` is the call scheme and goes by the mark, while `app` goes by the served files. The
    // names are given unescaped, so `a b.js` is found under `/a%20b.js`.
    const HostSchemeRequests requests({"ipc", "app"}, "ipc", kMark, {"index.html", "a b.js"});
    struct Case {
        std::string url;
        std::optional<std::string> scheme;  // nothing: not the host's
        std::string url_taken;
    };
    // For a call the mark must be the whole query: one wrong digit, another parameter before it,
    // the mark twice or the mark in the path all fail. It is cut from the address that is handed
    // on. The addresses of served files keep their query and fragment.
    const Case cases[] = {
        {"http://ipc.localhost/plugin%3Aapp%7Cversion?5f0c9d2e", "ipc",
         "http://ipc.localhost/plugin%3Aapp%7Cversion"},
        {"http://ipc.localhost/plugin%3Aapp%7Cversion", std::nullopt, ""},
        {"http://ipc.localhost/cmd?5f0c9d2f", std::nullopt, ""},
        {"http://ipc.localhost/cmd?x=1&5f0c9d2e", std::nullopt, ""},
        {"http://ipc.localhost/cmd?5f0c9d2e5f0c9d2e", std::nullopt, ""},
        {"http://ipc.localhost/5f0c9d2e", std::nullopt, ""},
        {"http://app.localhost/index.html?v=2", "app", "http://app.localhost/index.html?v=2"},
        {"http://app.localhost/index.html", "app", "http://app.localhost/index.html"},
        {"http://app.localhost/a%20b.js#top", "app", "http://app.localhost/a%20b.js#top"},
        // Nothing is served there: "not found" needs no pause, and no body.
        {"http://app.localhost/", std::nullopt, ""},
        {"http://app.localhost/index.htm", std::nullopt, ""},
        {"http://app.localhost/index.html/x", std::nullopt, ""},
        {"http://ipc.localhost.test/cmd?5f0c9d2e", std::nullopt, ""},
        {"http://ipcx.localhost/cmd?5f0c9d2e", std::nullopt, ""},
        {"https://ipc.localhost/cmd?5f0c9d2e", std::nullopt, ""},
        {"http://127.0.0.1:47801/room.js", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto taken = requests.match(c.url);
        // Has to be an ASSERT, since the checks below read both optionals.
        ASSERT_EQ(taken.has_value(), c.scheme.has_value()) << c.url;
        if (!taken) continue;
        EXPECT_EQ(taken->scheme, *c.scheme) << c.url;
        EXPECT_EQ(taken->url, c.url_taken) << c.url;
    }
}

TEST(HostSchemeRequests, PatternsPauseCallsOnlyByTheirMarkAndOtherSchemesOnlyForServedFiles) {
    const auto patterns =
        HostSchemeRequests({"ipc", "app"}, "ipc", kMark, {"index.html", "what?*.js"}).patterns();
    // The stage `Request` pauses a request before it is sent, not when its response arrives.
    const auto paused = [](const char* pattern) {
        return devtools::Json{{"urlPattern", pattern}, {"requestStage", "Request"}};
    };
    // Each file gives two patterns, one exact and one for any query. In a pattern `?` and `*` are
    // wildcards, so literal ones need a backslash. The `?` in the file name is written `%3F`, as
    // it would otherwise start the query of the address.
    EXPECT_EQ(patterns, (devtools::Json{paused("http://ipc.localhost/*?5f0c9d2e"),
                                        paused("http://app.localhost/index.html"),
                                        paused("http://app.localhost/index.html\\?*"),
                                        paused("http://app.localhost/what%3F\\*.js"),
                                        paused("http://app.localhost/what%3F\\*.js\\?*")}));
    // Serving nothing, the other schemes pause nothing.
    EXPECT_EQ(HostSchemeRequests({"ipc", "app"}, "ipc", kMark, {}).patterns(),
              devtools::Json{paused("http://ipc.localhost/*?5f0c9d2e")});
    // Without a mark every request to the call scheme is the host's.
    const HostSchemeRequests unmarked({"ipc"}, "ipc", "", {});
    // With an empty mark the pattern ends at the path, and `match` agrees with it by taking a
    // plain address.
    EXPECT_EQ(unmarked.patterns()[0].at("urlPattern"), "http://ipc.localhost/*");
    EXPECT_TRUE(unmarked.match("http://ipc.localhost/cmd"));
}

TEST(HostSchemeRequests, ResolverKnowsNoLocalhostNameButThePagesOwn) {
    // Names under `.localhost` do not resolve, so a host-scheme request that is not paused fails
    // and reaches no local server. The numeric address is not covered by the wildcard and needs no
    // exception.
    EXPECT_EQ(hostResolverRules("127.0.0.1"), "MAP *.localhost ~NOTFOUND");
    EXPECT_EQ(hostResolverRules(""), "MAP *.localhost ~NOTFOUND");
    // Here the wildcard would cover the page's own host as well, so it is excluded by name.
    EXPECT_EQ(hostResolverRules("room.localhost"),
              "MAP *.localhost ~NOTFOUND, EXCLUDE room.localhost");
}

TEST(HostSchemeRequests, CallMarksAreFreshHexadecimal) {
    // A set keeps equal marks once, so the final size of 8 proves that all of them differ.
    std::set<std::string> marks;
    for (int i = 0; i < 8; ++i) {
        auto mark = makeCallMark();
        ASSERT_TRUE(mark) << mark.error().message;
        // 32 hexadecimal digits carry 128 bits. None of them needs escaping in a query or a
        // pattern.
        EXPECT_EQ(mark->size(), 32u);
        EXPECT_EQ(mark->find_first_not_of("0123456789abcdef"), std::string::npos) << *mark;
        marks.insert(*mark);
    }
    EXPECT_EQ(marks.size(), 8u);
}

}  // namespace
}  // namespace quill::host::test
