// The environment options object handed to the engine: the host implements every
// options interface and answers each getter from these values.
#pragma once

#include <string>

#include "base/win/com_ptr.h"
#include "engines/webview2/webview2_abi.h"

namespace quill::host::win32 {

struct EnvironmentOptionValues {
    std::wstring additionalBrowserArguments;
    std::wstring language;
    std::wstring targetCompatibleBrowserVersion;
    bool allowSingleSignOnUsingOSPrimaryAccount = false;
    bool exclusiveUserDataFolderAccess = false;
    bool isCustomCrashReportingEnabled = false;
    bool enableTrackingPrevention = true;
    bool areBrowserExtensionsEnabled = false;
    COREWEBVIEW2_CHANNEL_SEARCH_KIND channelSearchKind =
        COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
    COREWEBVIEW2_RELEASE_CHANNELS releaseChannels = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(0xF);
    COREWEBVIEW2_SCROLLBAR_STYLE scrollBarStyle = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
};

inline constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"143.0.3650.58";

ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentOptionValues values);

}  // namespace quill::host::win32
