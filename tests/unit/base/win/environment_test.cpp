#include "base/environment.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "config/app_configuration.h"
#include "src/lib/server_address.h"

namespace quill::host {
namespace {

constexpr char kName[] = "QUILLVANE_WIN32_TEST_VARIABLE";

class WideEnvironment : public ::testing::Test {
  protected:
    void TearDown() override { SetEnvironmentVariableW(L"QUILLVANE_WIN32_TEST_VARIABLE", nullptr); }
};

TEST_F(WideEnvironment, RoundTripsNonAsciiThroughTheWideApi) {
    // "São Paulo ✓ 𝄞": two-, three- and four-byte UTF-8 sequences.
    const std::string value = "S\xC3\xA3o Paulo \xE2\x9C\x93 \xF0\x9D\x84\x9E";
    ASSERT_TRUE(setEnvironmentVariable(kName, value));
    EXPECT_EQ(readEnvironmentVariable(kName), value);

    // What the wide API sees is the UTF-16 form, surrogate pair included.
    wchar_t buffer[64] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUILLVANE_WIN32_TEST_VARIABLE", buffer, 64);
    EXPECT_EQ(std::wstring(buffer, length), L"S\u00E3o Paulo \u2713 \U0001D11E");
}

TEST_F(WideEnvironment, ReplacesAnInheritedValue) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLVANE_WIN32_TEST_VARIABLE", L"inherited"));
    ASSERT_TRUE(setEnvironmentVariable(kName, "--autoplay-policy=no-user-gesture-required"));
    EXPECT_EQ(readEnvironmentVariable(kName), "--autoplay-policy=no-user-gesture-required");
}

TEST_F(WideEnvironment, TellsAbsentFromEmptyAndRejectsUnpairedSurrogates) {
    struct Case {
        const wchar_t* raw;  // null: the variable is absent
        std::optional<std::string> expected;
    };
    const std::wstring loneHigh = std::wstring(L"https://a") + wchar_t(0xD800) + L"b";
    const std::wstring loneLow = std::wstring(1, wchar_t(0xDC00));
    const std::wstring reversedPair = std::wstring{wchar_t(0xDD1E), wchar_t(0xD834)};
    const Case cases[] = {
        {nullptr, std::nullopt},         {L"", std::string{}},
        {L" ", std::string(" ")},        {loneHigh.c_str(), std::nullopt},
        {loneLow.c_str(), std::nullopt}, {reversedPair.c_str(), std::nullopt},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableW(L"QUILLVANE_WIN32_TEST_VARIABLE", c.raw);
        EXPECT_EQ(readEnvironmentVariable(kName), c.expected)
            << "case " << (c.raw ? std::wstring(c.raw).size() : 0) << " units";
    }
}

TEST_F(WideEnvironment, ReadsValuesLongerThanTheFirstBuffer) {
    const std::string value(5000, 'x');
    ASSERT_TRUE(setEnvironmentVariable(kName, value));
    EXPECT_EQ(readEnvironmentVariable(kName), value);
}

TEST_F(WideEnvironment, RefusesTextThatIsNotUtf8) {
    auto result = setEnvironmentVariable(kName, "bad \xFF");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message.starts_with(
        "failed to set environment variable `\"QUILLVANE_WIN32_TEST_VARIABLE\"` to `\"bad "))
        << result.error().message;
}

TEST(ServerAddressOnWindows, UnpairedSurrogateFallsBackToTheDefault) {
    const std::wstring broken = std::wstring(L"https://room") + wchar_t(0xDBFF);
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLVANE_SERVER", broken.c_str()));
    EXPECT_EQ(startup::resolveServerAddress(), config::defaultServerOrigin());

    ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLVANE_SERVER", L"https://sala.example/\u00E7"));
    EXPECT_EQ(startup::resolveServerAddress(), "https://sala.example/\xC3\xA7");
    SetEnvironmentVariableW(L"QUILLVANE_SERVER", nullptr);
    EXPECT_EQ(startup::resolveServerAddress(), config::defaultServerOrigin());
}

}  // namespace
}  // namespace quill::host
