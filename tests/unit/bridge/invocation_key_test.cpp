#include "bridge/invocation_key.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "bridge/z85.h"

namespace quill::bridge {
namespace {

TEST(Z85, MatchesTheReferenceVector) {
    const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85Encode(hello), "HelloWorld");
    const std::array<std::uint8_t, 4> zeros{};
    EXPECT_EQ(z85Encode(zeros), "00000");
    const std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85Encode(ones), "%nSc0");
    const std::array<std::uint8_t, 3> odd{1, 2, 3};
    EXPECT_EQ(z85Encode(odd), std::nullopt);
}

TEST(InvocationKey, IsTwentyZ85CharactersAndFreshEachRun) {
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        auto key = InvocationKey::generate();
        ASSERT_TRUE(key) << key.error().message;
        ASSERT_EQ(key->text().size(), 20u);
        EXPECT_EQ(key->text().find_first_not_of(alphabet), std::string::npos);
        seen.insert(key->text());
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(InvocationKey, MatchesOnlyTheSameText) {
    const auto key = InvocationKey::fromText("abcdefghijABCDEFGHIJ");
    EXPECT_TRUE(key.matches("abcdefghijABCDEFGHIJ"));
    EXPECT_FALSE(key.matches("abcdefghijABCDEFGHIj"));
    EXPECT_FALSE(key.matches("Abcdefghijabcdefghij"));
    EXPECT_FALSE(key.matches("abcdefghijABCDEFGHI"));
    EXPECT_FALSE(key.matches(""));
}

}  // namespace
}  // namespace quill::bridge
