/*
 * Reads a COM stream into memory in chunks, up to a byte limit.
 */
#include "host/win32/stream_reading.h"

#include <windows.h>
// windows.h first: objidl.h needs its types.
#include <objidl.h>

#include <algorithm>

namespace quill::host::win32 {

std::vector<std::uint8_t> readStream(IStream* stream, std::size_t limit) {
    std::vector<std::uint8_t> bytes;
    if (stream == nullptr) return bytes;
    std::uint8_t chunk[16 * 1024];
    while (bytes.size() < limit) {
        // Caps the last chunk at the limit: for 20000 bytes the requests are 16384, then 3616.
        const auto want = static_cast<ULONG>(std::min(sizeof chunk, limit - bytes.size()));
        ULONG got = 0;
        const HRESULT result = stream->Read(chunk, want, &got);
        // Appended before the result is checked, so bytes delivered with an error or S_FALSE are
        // kept.
        bytes.insert(bytes.end(), chunk, chunk + std::min(got, want));
        if (FAILED(result) || got == 0 || result == S_FALSE) break;
    }
    return bytes;
}

}  // namespace quill::host::win32
