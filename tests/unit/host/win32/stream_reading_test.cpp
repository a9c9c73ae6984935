/*
 * Checks that readStream copies a stream's bytes up to a limit and leaves the stream just behind
 * the last byte taken. Each case fills a memory stream with a known pattern, then compares length,
 * content and final position.
 */
#include "host/win32/stream_reading.h"

#include <windows.h>
// windows.h first: these need its types.
#include <objidl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/win32/com_ptr.h"

namespace quill::host::win32 {
namespace {

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The second term keeps the pattern from repeating every 256 bytes, so a misplaced chunk
    // shows: byte 0 is 0, byte 16384 is 65.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(StreamReading, ReadsWholeBodiesAndStopsAtTheLimit) {
    struct Case {
        std::size_t size;
        std::size_t limit;
    };
    // Sizes around the 16 KiB read chunk, and limits inside, at and past the body.
    const Case cases[] = {{0, 10},        {100, 1000},    {16384, 16384}, {50000, 50000},
                          {50000, 20001}, {50000, 16385}, {50000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", limit " << c.limit);
        const auto source = pattern(c.size);
        auto stream = ComPtr<IStream>::adopt(
            SHCreateMemStream(source.data(), static_cast<UINT>(source.size())));
        ASSERT_TRUE(stream);
        const auto body = readStream(stream.get(), c.limit);
        const std::size_t expected = std::min(c.size, c.limit);
        ASSERT_EQ(body.size(), expected);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), source.begin()));
        // Nothing past the limit was taken from the stream.
        ULARGE_INTEGER position{};
        // Seeking by zero only reports the position. With limit 20001, reading two full chunks
        // would leave it at 32768.
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
        EXPECT_EQ(position.QuadPart, expected);
    }
}

TEST(StreamReading, NullStreamIsAnEmptyBody) {
    EXPECT_TRUE(readStream(nullptr, 100).empty());
}

}  // namespace
}  // namespace quill::host::win32
