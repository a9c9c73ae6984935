#include "config/label_pattern.h"

#include <gtest/gtest.h>

namespace quill::config {
namespace {

TEST(LabelPattern, Matches) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "MAIN", false},
        {"main", "main2", false},
        {"main", "xmain", false},
        {"main", "mai", false},
        {"main", "", false},
        {"", "", true},
        {"*", "", true},
        {"*", "anything/at:all", true},
        {"main*", "main", true},
        {"main*", "main-2", true},
        {"*-view", "main-view", true},
        {"*-view", "main-view2", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYc_", false},
        {"**", "x", true},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"?", "", false},
        {"ma[ij]n", "majn", true},
        {"ma[ij]n", "makn", false},
        {"w[0-9]", "w7", true},
        {"w[0-9]", "wx", false},
        {"w[!0-9]", "wx", true},
        {"w[^0-9]", "w7", false},
        {"[]]", "]", true},
        {"a[", "a[", true},
        {"a[b", "ab", false},
        {"a/b", "a\\b", true},
        {"a\\b", "a/b", true},
        {"a[/]b", "a\\b", true},
        {"a/*", "a\\x", true},
        {"a?b", "a/b", true},
    };
    for (const auto& [pattern, label, matches] : cases) {
        EXPECT_EQ(matchLabelPattern(pattern, label), matches)
            << "pattern \"" << pattern << "\" label \"" << label << '"';
    }
}

}  // namespace
}  // namespace quill::config
