#include "engines/webview2/stream_reading.h"

#include <windows.h>
// windows.h first: these need its types.
#include <objidl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/win/com_ptr.h"
#include "tests/engine_double/stream_stub.h"

namespace quill::host::win32 {
namespace {

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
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
        ASSERT_TRUE(body);
        const std::size_t expected = std::min(c.size, c.limit);
        ASSERT_EQ(body->size(), expected);
        EXPECT_TRUE(std::equal(body->begin(), body->end(), source.begin()));
        // Nothing past the limit was taken from the stream.
        ULARGE_INTEGER position{};
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
        EXPECT_EQ(position.QuadPart, expected);
    }
}

TEST(StreamReading, NullStreamIsAnEmptyBody) {
    const auto body = readStream(nullptr, 100);
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->empty());
}

// A stream over `bytes` that reports `reported` as its size and fails every read
// after `failAfter` bytes (never, when absent).
QUILL_COM_CLASSES_BEGIN
class FaultyStream final : public test_support::ReadOnlyStreamStub, private RefCounted {
  public:
    FaultyStream(std::vector<std::uint8_t> bytes, ULONGLONG reported,
                 std::optional<std::size_t> failAfter)
        : bytes_(std::move(bytes)), reported_(reported), failAfter_(failAfter) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG want, ULONG* got) override {
        if (failAfter_ && position_ >= *failAfter_) return E_FAIL;
        const std::size_t count = std::min<std::size_t>(want, bytes_.size() - position_);
        std::memcpy(into, bytes_.data() + position_, count);
        position_ += count;
        *got = static_cast<ULONG>(count);
        return count < want ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override {
        *status = STATSTG{};
        status->cbSize.QuadPart = reported_;
        return S_OK;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    ULONGLONG reported_;
    std::optional<std::size_t> failAfter_;
    std::size_t position_ = 0;
};
QUILL_COM_CLASSES_END

TEST(StreamReading, AFailedOrShortReadIsNoBody) {
    struct Case {
        const char* name;
        std::size_t size;
        ULONGLONG reported;
        std::optional<std::size_t> failAfter;
        std::size_t limit;
        bool readable;
    };
    const Case cases[] = {
        {"fails at once", 100, 100, 0, 1000, false},
        {"fails past the first chunk", 40000, 40000, 16384, 100000, false},
        {"ends before its reported size", 100, 500, std::nullopt, 1000, false},
        {"short, but past the limit anyway", 100, 500, std::nullopt, 50, true},
        {"whole", 100, 100, std::nullopt, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream =
            ComPtr<IStream>::adopt(new FaultyStream(pattern(c.size), c.reported, c.failAfter));
        const auto body = readStream(stream.get(), c.limit);
        EXPECT_EQ(body.has_value(), c.readable);
        if (body) {
            EXPECT_EQ(body->size(), std::min(c.size, c.limit));
        }
    }
}

}  // namespace
}  // namespace quill::host::win32
