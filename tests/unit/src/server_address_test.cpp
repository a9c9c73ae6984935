/*
 * Checks how the server address is chosen: resolveServerAddress returns the environment's value as
 * it stands, and falls back to the default origin when that value is absent or empty. A second
 * test ties the default to the compiled frontend origin, so the two cannot drift apart.
 */
#include "src/lib/server_address.h"

#include <gtest/gtest.h>

#include "config/app_configuration.h"

namespace quill::startup {
namespace {

TEST(ServerAddress, FallsBackToTheDefaultOriginOnlyWhenUnusable) {
    const std::string fallback = config::defaultServerOrigin();
    ASSERT_FALSE(fallback.empty());
    EXPECT_NE(fallback.back(), '/');

    struct Case {
        const char* name;
        std::optional<std::string> environment;
        std::string expected;
    };
    // Values are neither trimmed nor checked as URLs: a single space counts as set and comes back
    // unchanged.
    const Case cases[] = {
        {"absent or not Unicode", std::nullopt, fallback},
        {"empty", std::string(), fallback},
        {"single space", std::string(" "), " "},
        {"trailing slash kept", std::string("https://x.test/"), "https://x.test/"},
        {"not a URL", std::string("sala 12"), "sala 12"},
        {"non-ASCII", std::string("https://s\xC3\xA3o.test"), "https://s\xC3\xA3o.test"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveServerAddress(c.environment), c.expected) << c.name;
}

TEST(ServerAddress, DefaultIsTheFrontendOriginWithoutItsSlash) {
    const std::string origin = config::compiledFrontendOrigin();
    EXPECT_EQ(config::defaultServerOrigin() + "/", origin);
}

}  // namespace
}  // namespace quill::startup
