// Where the Windows build takes its secure random bytes from: ProcessPrng when the
// system has it (looked up at run time: Wine and older Windows lack it), otherwise
// BCryptGenRandom with the system-preferred generator. Both are behind this record
// so that tests can take either away.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/result.h"

namespace quill::host::win32 {

// Fills the whole span and reports success, or reports failure.
using RandomFill = std::function<bool(std::span<std::uint8_t>)>;

struct RandomSources {
    // Finds ProcessPrng; an empty function when the system does not export it.
    std::function<RandomFill()> findProcessPrng;
    // BCryptGenRandom(nullptr, ..., BCRYPT_USE_SYSTEM_PREFERRED_RNG); returns its NTSTATUS.
    std::function<long(std::span<std::uint8_t>)> systemPreferredRng;
};

// The sources of the running system.
RandomSources systemRandomSources();

// Takes the bytes from ProcessPrng, else from the fallback. Fails with
// "failed to read the system random source: ..." when neither delivers.
Result<void> fillFromSources(const RandomSources& sources, std::span<std::uint8_t> out);

}  // namespace quill::host::win32
