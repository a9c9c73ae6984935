#include "engines/webview2/engine_loader.h"

#include <shlwapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <vector>

namespace quill::host::win32 {
namespace {

using GetVersionFunction = HRESULT(WINAPI*)(PCWSTR browserFolder, LPWSTR* version);
using CreateEnvironmentFunction = HRESULT(WINAPI*)(
    PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);
// The runtime's own entry point, which the loader DLL calls in turn.
using InternalCreateFunction = HRESULT(WINAPI*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

template <typename Function>
Function exported(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The executable's full path; empty when it cannot be read.
std::wstring executablePath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

std::wstring executableFolder() {
    const std::wstring full = executablePath();
    return full.substr(0, full.find_last_of(L"\\/"));
}

bool fileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// WebView2Loader.dll from the executable's folder, never from the current directory.
class LoaderLibrary final : public EngineLoader {
  public:
    static std::unique_ptr<EngineLoader> open() {
        const std::wstring folder = executableFolder();
        if (folder.empty() || !fileExists(folder + L"\\WebView2Loader.dll")) return nullptr;
        HMODULE module =
            LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                           LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return nullptr;
        auto version =
            exported<GetVersionFunction>(module, "GetAvailableCoreWebView2BrowserVersionString");
        auto create =
            exported<CreateEnvironmentFunction>(module, "CreateCoreWebView2EnvironmentWithOptions");
        if (version == nullptr || create == nullptr) {
            FreeLibrary(module);
            return nullptr;
        }
        // Stays loaded for the process: the engine's objects come from it.
        return std::unique_ptr<EngineLoader>(new LoaderLibrary(version, create));
    }

    HRESULT availableBrowserVersion(std::wstring& version) override {
        LPWSTR text = nullptr;
        const HRESULT result = version_(nullptr, &text);
        if (text != nullptr) {
            version = text;
            CoTaskMemFree(text);
        }
        return result;
    }

    HRESULT createEnvironment(
        const wchar_t* userDataFolder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) override {
        return create_(nullptr, userDataFolder, options, completed);
    }

  private:
    LoaderLibrary(GetVersionFunction version, CreateEnvironmentFunction create)
        : version_(version), create_(create) {}
    GetVersionFunction version_;
    CreateEnvironmentFunction create_;
};

std::optional<std::wstring> environmentValue(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length <= 1) return std::nullopt;  // absent or empty
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    return value;
}

std::optional<std::wstring> registryValue(HKEY root, const std::wstring& key, const wchar_t* name,
                                          DWORD view) {
    DWORD type = 0;
    DWORD bytes = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_DWORD | view;
    if (RegGetValueW(root, key.c_str(), name, flags, &type, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type == REG_DWORD) {
        DWORD number = 0;
        bytes = sizeof(number);
        if (RegGetValueW(root, key.c_str(), name, flags, nullptr, &number, &bytes) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::to_wstring(number);
    }
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
    if (RegGetValueW(root, key.c_str(), name, flags, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(text.data());
}

std::wstring executableFileName() {
    const std::wstring full = executablePath();
    return full.substr(full.find_last_of(L"\\/") + 1);
}

std::vector<std::wstring> policyValueNames() {
    std::vector<std::wstring> names;
    PWSTR modelId = nullptr;
    if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&modelId)) && modelId != nullptr) {
        names.emplace_back(modelId);
    }
    CoTaskMemFree(modelId);
    if (auto file = executableFileName(); !file.empty()) names.push_back(std::move(file));
    names.emplace_back(L"*");
    return names;
}

// A setting of the loader's own: its environment variable first, then its group
// policy under HKLM, then HKCU, each read for the application's user model id,
// then its executable's file name, then "*".
std::optional<std::wstring> loaderSetting(const wchar_t* variable, const wchar_t* policy) {
    if (auto value = environmentValue(variable)) return value;
    const std::wstring key = std::wstring(kLoaderPolicyKey) + policy;
    const auto names = policyValueNames();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const auto& name : names) {
            if (auto value = registryValue(root, key, name.c_str(), 0)) return value;
        }
    }
    return std::nullopt;
}

struct FoundRuntime {
    std::wstring version;  // as the folder names it
    std::wstring engineLibrary;
    int runtimeType = 0;  // 0 installed, 1 a fixed version in a folder of its own
};

std::wstring withoutTrailingSeparators(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

std::wstring engineLibraryIn(const std::wstring& folder) {
    return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

std::wstring lastComponent(const std::wstring& folder) {
    return folder.substr(folder.find_last_of(L"\\/") + 1);
}

// The channels' application ids in the update service's registry.
const wchar_t* channelClientId(ReleaseChannel channel) {
    switch (channel) {
        case ReleaseChannel::stable:
            return L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
        case ReleaseChannel::beta:
            return L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
        case ReleaseChannel::dev:
            return L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
        case ReleaseChannel::canary:
            return L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
    }
    return L"";
}

// What the options ask for, before the loader's own settings override it.
struct ChannelRequest {
    unsigned mask = 0xF;
    bool leastStableFirst = false;
};

ChannelRequest requestedChannels(ICoreWebView2EnvironmentOptions* options) {
    ChannelRequest request;
    if (options != nullptr) {
        ICoreWebView2EnvironmentOptions7* options7 = nullptr;
        if (SUCCEEDED(options->QueryInterface(__uuidof(ICoreWebView2EnvironmentOptions7),
                                              reinterpret_cast<void**>(&options7)))) {
            COREWEBVIEW2_RELEASE_CHANNELS channels{};
            if (SUCCEEDED(options7->get_ReleaseChannels(&channels))) {
                request.mask = static_cast<unsigned>(channels);
            }
            COREWEBVIEW2_CHANNEL_SEARCH_KIND kind{};
            if (SUCCEEDED(options7->get_ChannelSearchKind(&kind))) {
                request.leastStableFirst = kind == COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE;
            }
            options7->Release();
        }
    }
    if (auto channels = loaderSetting(L"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels")) {
        if (auto mask = parseReleaseChannels(*channels)) request.mask = *mask;
    }
    if (auto kind = loaderSetting(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind")) {
        request.leastStableFirst = *kind == L"1";
    } else if (auto preference = loaderSetting(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
                                               L"ReleaseChannelPreference")) {
        // The older setting: 1 reverses the search.
        request.leastStableFirst = *preference == L"1";
    }
    return request;
}

std::optional<std::wstring> installedFolder(HKEY root, ReleaseChannel channel) {
    const std::wstring key = std::wstring(kRuntimeClientStateKey) + channelClientId(channel);
    auto folder = registryValue(root, key, L"EBWebView", RRF_SUBKEY_WOW6432KEY);
    if (!folder) return std::nullopt;
    *folder = withoutTrailingSeparators(std::move(*folder));
    if (folder->empty()) return std::nullopt;
    return folder;
}

// A folder the loader's settings pin, then the installed channels in the order
// asked for, each machine-wide first, then for this user.
HRESULT findRuntime(ICoreWebView2EnvironmentOptions* options, FoundRuntime& found) {
    if (auto pinned =
            loaderSetting(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder")) {
        std::wstring folder = withoutTrailingSeparators(*pinned);
        if (PathIsRelativeW(folder.c_str())) folder = executableFolder() + L"\\" + folder;
        // A browser's own folder is not a runtime; the loader refuses it the same way.
        std::wstring lower = folder + L"\\";
        for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
        if (lower.find(L"\\edge\\application\\") != std::wstring::npos) {
            return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
        }
        found = {lastComponent(folder), engineLibraryIn(folder), 1};
        return fileExists(found.engineLibrary) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    const ChannelRequest request = requestedChannels(options);
    for (ReleaseChannel channel : channelSearchOrder(request.mask, request.leastStableFirst)) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            auto folder = installedFolder(root, channel);
            if (!folder) continue;
            FoundRuntime runtime{lastComponent(*folder), engineLibraryIn(*folder), 0};
            if (fileExists(runtime.engineLibrary)) {
                found = std::move(runtime);
                return S_OK;
            }
        }
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// The built-in lookup of the runtime.
class InstalledRuntimeLoader final : public EngineLoader {
  public:
    HRESULT availableBrowserVersion(std::wstring& version) override {
        FoundRuntime runtime;
        const HRESULT found = findRuntime(nullptr, runtime);
        if (FAILED(found)) return found;
        version = runtime.version;
        return S_OK;
    }

    HRESULT createEnvironment(
        const wchar_t* userDataFolder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) override {
        FoundRuntime runtime;
        const HRESULT found = findRuntime(options, runtime);
        if (FAILED(found)) return found;
        // A full path, with its own folder searched for the library's dependencies.
        HMODULE engine =
            LoadLibraryExW(runtime.engineLibrary.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (engine == nullptr) return HRESULT_FROM_WIN32(GetLastError());
        auto create =
            exported<InternalCreateFunction>(engine, "CreateWebViewEnvironmentWithOptionsInternal");
        if (create == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        // The engine library stays loaded for the life of the process.
        return create(true, runtime.runtimeType, userDataFolder, options, completed);
    }
};

}  // namespace

std::unique_ptr<EngineLoader> findEngineLoader() {
    if (auto beside = LoaderLibrary::open()) return beside;
    return std::make_unique<InstalledRuntimeLoader>();
}

}  // namespace quill::host::win32

namespace quill::host::win32 {

std::optional<RuntimeVersion> RuntimeVersion::find(std::wstring_view text) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!iswdigit(text[start]) || (start > 0 && iswdigit(text[start - 1]))) continue;
        RuntimeVersion version;
        std::size_t at = start;
        bool whole = true;
        for (std::size_t part = 0; part < 4 && whole; ++part) {
            if (part > 0) {
                if (at >= text.size() || text[at] != L'.') {
                    whole = false;
                    break;
                }
                ++at;
            }
            const std::size_t digits = at;
            unsigned long long number = 0;
            while (at < text.size() && iswdigit(text[at]) && number <= 0xFFFFFFFFull) {
                number = number * 10 + static_cast<unsigned>(text[at] - L'0');
                ++at;
            }
            if (at == digits || number > 0xFFFFFFFFull) whole = false;
            version.parts[part] = static_cast<unsigned>(number);
        }
        if (whole) return version;
    }
    return std::nullopt;
}

std::string RuntimeVersion::text() const {
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

std::optional<unsigned> parseReleaseChannels(std::wstring_view text) {
    unsigned mask = 0;
    bool any = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(L',', at), text.size());
        std::wstring_view item = text.substr(at, comma - at);
        while (!item.empty() && iswspace(item.front())) item.remove_prefix(1);
        while (!item.empty() && iswspace(item.back())) item.remove_suffix(1);
        if (item.size() != 1 || item[0] < L'0' || item[0] > L'3') return std::nullopt;
        mask |= 1u << (item[0] - L'0');
        any = true;
        at = comma + 1;
    }
    return any ? std::optional<unsigned>(mask) : std::nullopt;
}

std::vector<ReleaseChannel> channelSearchOrder(unsigned mask, bool leastStableFirst) {
    std::vector<ReleaseChannel> order;
    // A mask naming no channel is no restriction.
    if ((mask & 0xF) == 0) mask = 0xF;
    for (unsigned bit : {0x1u, 0x2u, 0x4u, 0x8u}) {
        if (mask & bit) order.push_back(static_cast<ReleaseChannel>(bit));
    }
    if (leastStableFirst) std::reverse(order.begin(), order.end());
    return order;
}

}  // namespace quill::host::win32
