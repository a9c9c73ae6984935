#include "base/secure_random.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/win/random_source.h"

namespace quill::host {
namespace win32 {
namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

struct ModuleRelease {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using ModuleHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

RandomFill findSystemProcessPrng() {
    // System32 only: never a copy planted beside the executable or in the current folder.
    ModuleHandle module(
        LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module) return {};
    auto* address = GetProcAddress(module.get(), "ProcessPrng");
    if (address == nullptr) return {};
    const auto function = reinterpret_cast<ProcessPrngFunction>(reinterpret_cast<void*>(address));
    // The module stays loaded for as long as the returned function lives.
    std::shared_ptr<std::remove_pointer_t<HMODULE>> keep(module.release(), ModuleRelease{});
    return [function, keep](std::span<std::uint8_t> out) {
        return function(out.data(), out.size()) != FALSE;
    };
}

long systemPreferredRng(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ULONG chunk =
            static_cast<ULONG>(std::min<std::size_t>(out.size() - filled, 1u << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, out.data() + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) return status;
        filled += chunk;
    }
    return 0;
}

}  // namespace

RandomSources systemRandomSources() {
    return RandomSources{findSystemProcessPrng, systemPreferredRng};
}

Result<void> fillFromSources(const RandomSources& sources, std::span<std::uint8_t> out) {
    if (RandomFill processPrng = sources.findProcessPrng ? sources.findProcessPrng() : RandomFill{};
        processPrng && processPrng(out)) {
        return {};
    }
    const long status = sources.systemPreferredRng ? sources.systemPreferredRng(out) : -1;
    if (status >= 0) return {};
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return fail(std::string("failed to read the system random source: ProcessPrng gave no bytes "
                            "and BCryptGenRandom failed with status ") +
                code);
}

}  // namespace win32

Result<void> fillSecureRandom(std::span<std::uint8_t> out) {
    return win32::fillFromSources(win32::systemRandomSources(), out);
}

}  // namespace quill::host
