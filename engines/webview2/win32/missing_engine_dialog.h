// What the user is told when no web view engine is installed.
#pragma once

#include <string>

namespace quill::host::win32 {

inline constexpr wchar_t kRuntimeDownloadPage[] =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
inline constexpr char kMissingEngineError[] =
    "Could not find the webview runtime, make sure it is installed";

// Start-up's error when the runtime found is older than the host works with.
std::string tooOldEngineError(const std::string& version, const std::string& minimum);

// A task dialog with no owner; returns once the user has dismissed it. Its link
// opens the download page in the default browser and leaves the dialog open.
void showMissingEngineDialog();

}  // namespace quill::host::win32
