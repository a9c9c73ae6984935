// Finds the web view engine: WebView2Loader.dll beside the executable when one is
// there, otherwise the installed Evergreen runtime located through the registry,
// so that the executable needs nothing beside it. Both routes offer the same two
// calls.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "engines/webview2/webview2_abi.h"

namespace quill::host::win32 {

class EngineLoader {
  public:
    virtual ~EngineLoader() = default;
    // GetAvailableCoreWebView2BrowserVersionString with no browser folder.
    virtual HRESULT availableBrowserVersion(std::wstring& version) = 0;
    // CreateCoreWebView2EnvironmentWithOptions with no browser folder.
    virtual HRESULT createEnvironment(
        const wchar_t* userDataFolder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) = 0;
};

// The loader of this machine: the DLL beside the executable, else the built-in lookup.
std::unique_ptr<EngineLoader> findEngineLoader();

// Registry key (under HKLM, then HKCU) whose EBWebView value names the runtime folder.
inline constexpr wchar_t kRuntimeClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

}  // namespace quill::host::win32
