#include "engines/webview2/win32/process_setup.h"

#include <windows.h>

namespace quill::host::win32 {
namespace {

// GetProcAddress hands back a generic function pointer; this names the real type.
template <typename Function>
Function lookUp(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HMODULE systemModule(const wchar_t* name) {
    if (HMODULE loaded = GetModuleHandleW(name)) return loaded;
    // Loaded for the life of the process; these are system libraries only.
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

unsigned long windowsBuildNumber() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    static const unsigned long build = [] {
        auto getVersion =
            lookUp<RtlGetVersionFunction>(systemModule(L"ntdll.dll"), "RtlGetVersion");
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof info;
        if (getVersion == nullptr || getVersion(&info) != 0) return 0ul;
        if (info.dwMajorVersion != 10 || info.dwMinorVersion != 0) {
            return info.dwMajorVersion > 10 ? 0xFFFFFFFFul : 0ul;
        }
        return static_cast<unsigned long>(info.dwBuildNumber);
    }();
    return build;
}

bool supportsDarkTitleBar() {
    return windowsBuildNumber() >= 17763;
}

void declareDpiAwareness() {
    HMODULE user32 = systemModule(L"user32.dll");
    using ContextFunction = BOOL(WINAPI*)(HANDLE);
    if (auto setContext = lookUp<ContextFunction>(user32, "SetProcessDpiAwarenessContext")) {
        // -4: per monitor, version 2; -3: per monitor.
        if (!setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) {
            setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)));
        }
        return;
    }
    using AwarenessFunction = HRESULT(WINAPI*)(int);
    if (auto setAwareness =
            lookUp<AwarenessFunction>(systemModule(L"shcore.dll"), "SetProcessDpiAwareness")) {
        setAwareness(2);  // per-monitor DPI aware
        return;
    }
    using AwareFunction = BOOL(WINAPI*)();
    if (auto setAware = lookUp<AwareFunction>(user32, "SetProcessDPIAware")) setAware();
}

void optIntoDarkMode() {
    if (!supportsDarkTitleBar()) return;
    HMODULE uxtheme = systemModule(L"uxtheme.dll");
    if (uxtheme == nullptr) return;
    // Exported by ordinal only: 135 is AllowDarkModeForApp(bool) before build 18362 and
    // SetPreferredAppMode(mode) from then on; 104 refreshes the colour policy.
    auto* allow = GetProcAddress(uxtheme, MAKEINTRESOURCEA(135));
    if (allow != nullptr) {
        if (windowsBuildNumber() < 18362) {
            reinterpret_cast<BOOL(WINAPI*)(BOOL)>(reinterpret_cast<void*>(allow))(TRUE);
        } else {
            reinterpret_cast<int(WINAPI*)(int)>(reinterpret_cast<void*>(allow))(1);  // allow dark
        }
    }
    if (auto* refresh = GetProcAddress(uxtheme, MAKEINTRESOURCEA(104))) {
        reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(refresh))();
    }
}

}  // namespace quill::host::win32
