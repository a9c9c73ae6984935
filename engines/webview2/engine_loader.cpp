#include "engines/webview2/engine_loader.h"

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

std::wstring executableFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            std::wstring full(path.data(), length);
            return full.substr(0, full.find_last_of(L"\\/"));
        }
        path.resize(path.size() * 2);
    }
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

struct InstalledRuntime {
    std::wstring version;  // the folder's last component
    std::wstring engineLibrary;
};

std::optional<std::wstring> readRuntimeFolder(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kRuntimeClientStateKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::wstring> folder;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
            ERROR_SUCCESS &&
        bytes > 0) {
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
        if (RegGetValueW(key, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, text.data(), &bytes) ==
            ERROR_SUCCESS) {
            folder = std::wstring(text.data());
        }
    }
    RegCloseKey(key);
    return folder;
}

std::optional<InstalledRuntime> findInstalledRuntime() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        auto folder = readRuntimeFolder(root);
        if (!folder) continue;
        while (!folder->empty() && (folder->back() == L'\\' || folder->back() == L'/')) {
            folder->pop_back();
        }
        if (folder->empty()) continue;
        InstalledRuntime runtime;
        runtime.version = folder->substr(folder->find_last_of(L"\\/") + 1);
        runtime.engineLibrary = *folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
        if (fileExists(runtime.engineLibrary)) return runtime;
    }
    return std::nullopt;
}

// The built-in lookup of the installed runtime.
class InstalledRuntimeLoader final : public EngineLoader {
  public:
    HRESULT availableBrowserVersion(std::wstring& version) override {
        auto runtime = findInstalledRuntime();
        if (!runtime) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        version = runtime->version;
        return S_OK;
    }

    HRESULT createEnvironment(
        const wchar_t* userDataFolder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) override {
        auto runtime = findInstalledRuntime();
        if (!runtime) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        // A full path, with its own folder searched for the library's dependencies.
        HMODULE engine =
            LoadLibraryExW(runtime->engineLibrary.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (engine == nullptr) return HRESULT_FROM_WIN32(GetLastError());
        auto create =
            exported<InternalCreateFunction>(engine, "CreateWebViewEnvironmentWithOptionsInternal");
        if (create == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        // The engine library stays loaded for the life of the process.
        return create(true, 0, userDataFolder, options, completed);
    }
};

}  // namespace

std::unique_ptr<EngineLoader> findEngineLoader() {
    if (auto beside = LoaderLibrary::open()) return beside;
    return std::make_unique<InstalledRuntimeLoader>();
}

}  // namespace quill::host::win32
