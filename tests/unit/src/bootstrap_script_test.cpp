/*
 * Pins down the exact text of the start-up script: how jsonStringLiteral quotes and escapes a
 * string, and the one-line assignment composeBootstrapScript makes from a value.
 */
#include "src/lib/bootstrap_script.h"

#include <gtest/gtest.h>

namespace quill::startup {
namespace {

TEST(JsonStringLiteral, EscapesEveryClass) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // The explicit length 4 keeps the leading NUL byte, which would otherwise end the string. The
    // slash, byte 0x7f and non-ASCII text pass through unescaped.
    const Case cases[] = {
        {"", R"("")"},
        {"\"", R"("\"")"},
        {"\\", R"("\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"/\x7f", "\"/\x7f\""},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
        {"S\xC3\xA3o Paulo", "\"S\xC3\xA3o Paulo\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonStringLiteral(c.input), c.expected) << c.input;
}

TEST(BootstrapScript, HasTheExactShape) {
    const std::string script = composeBootstrapScript("abc");
    EXPECT_EQ(script, "window.QUILLVANE_SERVER = \"abc\";");
    EXPECT_EQ(script.size(), 32u);
    EXPECT_EQ(composeBootstrapScript(" "), "window.QUILLVANE_SERVER = \" \";");
}

}  // namespace
}  // namespace quill::startup
