/*
 * Copies a COM stream into memory in chunks of at most 16 KiB, then checks the total against the
 * size learned beforehand.
 */
#include "engines/webview2/stream_reading.h"

#include <windows.h>
// windows.h first: objidl.h needs its types.
#include <objidl.h>

#include <algorithm>

namespace quill::host::win32 {

std::optional<std::vector<std::uint8_t>> readStream(IStream* stream, std::size_t limit) {
    std::vector<std::uint8_t> bytes;
    if (stream == nullptr) return bytes;
    // The size the stream reports, when it reports one, is what must arrive.
    std::optional<std::size_t> expected;
    STATSTG status{};
    if (SUCCEEDED(stream->Stat(&status, STATFLAG_NONAME))) {
        // Capped, so a 100-byte stream read with limit 40 expects 40 and does not count as cut.
        expected = static_cast<std::size_t>(std::min<ULONGLONG>(status.cbSize.QuadPart, limit));
    }
    std::uint8_t chunk[16 * 1024];
    while (bytes.size() < limit) {
        const auto want = static_cast<ULONG>(std::min(sizeof chunk, limit - bytes.size()));
        ULONG got = 0;
        const HRESULT result = stream->Read(chunk, want, &got);
        if (FAILED(result)) return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + std::min(got, want));
        // A short read with S_OK goes on to another read.
        if (got == 0 || result == S_FALSE) break;
    }
    // Without a reported size, whatever arrived is accepted.
    if (expected && bytes.size() < *expected) return std::nullopt;
    return bytes;
}

}  // namespace quill::host::win32
