#include "base/win/random_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/secure_random.h"
#include "bridge/invocation_key.h"

namespace quill::host::win32 {
namespace {

using ::testing::HasSubstr;

struct Calls {
    int processPrng = 0;
    int fallback = 0;
};

RandomSources fakeSources(Calls& calls, bool hasProcessPrng, bool processPrngWorks,
                          long fallbackStatus) {
    RandomSources sources;
    sources.findProcessPrng = [&calls, hasProcessPrng, processPrngWorks]() -> RandomFill {
        if (!hasProcessPrng) return {};
        return [&calls, processPrngWorks](std::span<std::uint8_t> out) {
            ++calls.processPrng;
            std::fill(out.begin(), out.end(), std::uint8_t{0xAA});
            return processPrngWorks;
        };
    };
    sources.systemPreferredRng = [&calls, fallbackStatus](std::span<std::uint8_t> out) {
        ++calls.fallback;
        std::fill(out.begin(), out.end(), std::uint8_t{0xBB});
        return fallbackStatus;
    };
    return sources;
}

TEST(RandomSource, ChoosesProcessPrngThenTheFallback) {
    struct Case {
        bool hasProcessPrng;
        bool processPrngWorks;
        long fallbackStatus;
        bool succeeds;
        int processPrngCalls;
        int fallbackCalls;
        std::uint8_t byte;
    };
    const long kUnsuccessful = static_cast<long>(0xC0000001);
    const Case cases[] = {
        {true, true, 0, true, 1, 0, 0xAA},
        {false, false, 0, true, 0, 1, 0xBB},
        {true, false, 0, true, 1, 1, 0xBB},
        {false, false, kUnsuccessful, false, 0, 1, 0},
    };
    for (const auto& c : cases) {
        Calls calls;
        std::array<std::uint8_t, 16> bytes{};
        auto result = fillFromSources(
            fakeSources(calls, c.hasProcessPrng, c.processPrngWorks, c.fallbackStatus), bytes);
        EXPECT_EQ(result.has_value(), c.succeeds);
        EXPECT_EQ(calls.processPrng, c.processPrngCalls);
        EXPECT_EQ(calls.fallback, c.fallbackCalls);
        if (c.succeeds) {
            EXPECT_EQ(bytes[15], c.byte);
        }
    }
}

TEST(RandomSource, BothFailingGivesAMessage) {
    Calls calls;
    std::array<std::uint8_t, 16> bytes{};
    auto result =
        fillFromSources(fakeSources(calls, false, false, static_cast<long>(0xC0000001)), bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "failed to read the system random source: ProcessPrng gave no bytes and "
              "BCryptGenRandom failed with status 0xC0000001");
}

TEST(RandomSource, RealFallbackDeliversBytesWithoutProcessPrng) {
    // The system's BCryptGenRandom alone, as on Wine and older Windows.
    RandomSources sources = systemRandomSources();
    sources.findProcessPrng = [] { return RandomFill{}; };
    std::array<std::uint8_t, 64> first{}, second{};
    ASSERT_TRUE(fillFromSources(sources, first));
    ASSERT_TRUE(fillFromSources(sources, second));
    EXPECT_NE(first, second);
    EXPECT_FALSE(std::all_of(first.begin(), first.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(RandomSource, SystemSourceMakesDistinctInvocationKeys) {
    auto first = bridge::InvocationKey::generate();
    auto second = bridge::InvocationKey::generate();
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(first->text().size(), 20u);
    EXPECT_NE(first->text(), second->text());
}

}  // namespace
}  // namespace quill::host::win32
