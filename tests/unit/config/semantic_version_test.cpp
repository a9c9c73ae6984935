#include "config/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::config {
namespace {

TEST(SemanticVersion, ParsesValidVersions) {
    struct Case {
        const char* text;
        SemanticVersion expected;
    };
    const Case cases[] = {
        {"0.1.1", {0, 1, 1, {}, {}}},
        {"0.0.0", {0, 0, 0, {}, {}}},
        {"10.20.30", {10, 20, 30, {}, {}}},
        {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
        {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
        {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
        {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
        {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
        {"1.0.0-0alpha.01a", {1, 0, 0, {"0alpha", "01a"}, {}}},
        {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        {"1.0.0+001.exp-sha.5114f85", {1, 0, 0, {}, {"001", "exp-sha", "5114f85"}}},
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
        {"1.0.0-rc.1+build-1", {1, 0, 0, {"rc", "1"}, {"build-1"}}},
        {"18446744073709551615.0.1", {18446744073709551615ull, 0, 1, {}, {}}},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = parseSemanticVersion(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error().message;
        EXPECT_EQ(*parsed, expected) << text;
        EXPECT_EQ(formatSemanticVersion(*parsed), text);
    }
}

TEST(SemanticVersion, RefusesInvalidVersions) {
    for (const char* text : {"",
                             "1",
                             "1.2",
                             "1.2.3.4",
                             "01.1.1",
                             "1.01.1",
                             "1.1.01",
                             "a.b.c",
                             "1.2.c",
                             " 1.2.3",
                             "1.2.3 ",
                             "v1.2.3",
                             "-1.2.3",
                             "+1.2.3",
                             "1..3",
                             "1.2.",
                             "1.2.3-",
                             "1.2.3+",
                             "1.2.3-a..b",
                             "1.2.3-01",
                             "1.2.3-a.00",
                             "1.2.3-a_b",
                             "1.2.3+a..b",
                             "1.2.3+a+b",
                             "1.2.3-\xC3\xA9",
                             "18446744073709551616.0.0",
                             "1.2.3-+x"}) {
        const auto parsed = parseSemanticVersion(text);
        EXPECT_FALSE(parsed.has_value()) << '"' << text << '"';
    }
}

TEST(SemanticVersion, ErrorNamesTheTextAndTheFault) {
    const auto parsed = parseSemanticVersion("1.02.3");
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message,
              "invalid semantic version `1.02.3`: minor version has a leading zero");
}

}  // namespace
}  // namespace quill::config
