// Finds the web view engine: WebView2Loader.dll beside the executable when one is
// there, otherwise the runtime located the way that loader documents its own
// search, so that the executable needs nothing beside it. Both routes offer the
// same two calls.
#pragma once

#include <windows.h>

#include <array>
#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A runtime version: four numbers compared in order.
struct RuntimeVersion {
    std::array<unsigned, 4> parts{};
    // The first four dot-separated numbers in the text: "143.0.3650.58", also with a
    // channel name after it ("144.0.3719.11 beta") or inside a folder's name
    // ("Microsoft.WebView2.FixedVersionRuntime.143.0.3650.58.x64").
    static std::optional<RuntimeVersion> find(std::wstring_view text);
    std::string text() const;
    friend auto operator<=>(const RuntimeVersion&, const RuntimeVersion&) = default;
};

// The oldest runtime that has every interface the host uses without a fallback
// (environment, controller, web view and settings of the first release SDK); the
// newer interfaces it asks for are optional and skipped when missing.
inline constexpr RuntimeVersion kMinimumRuntimeVersion{{86, 0, 616, 0}};

// The release channels, most stable first, as COREWEBVIEW2_RELEASE_CHANNELS bits.
enum class ReleaseChannel : unsigned { stable = 0x1, beta = 0x2, dev = 0x4, canary = 0x8 };

// "0,1,2" (0 stable .. 3 canary), the form of the environment variable and policy;
// nothing for a text that names no channel or a number out of range.
std::optional<unsigned> parseReleaseChannels(std::wstring_view text);

// The channels to search, in order: those in the mask (all when it holds none).
std::vector<ReleaseChannel> channelSearchOrder(unsigned mask, bool leastStableFirst);

// Registry key (under HKLM, then HKCU) whose EBWebView value names the folder of
// each channel's installed runtime.
inline constexpr wchar_t kRuntimeClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
// The group policies' keys; each value is named by the application's user model
// id, its executable's file name, or "*".
inline constexpr wchar_t kLoaderPolicyKey[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

}  // namespace quill::host::win32
