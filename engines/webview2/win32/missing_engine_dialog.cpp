#include "engines/webview2/win32/missing_engine_dialog.h"

#include <windows.h>
// windows.h first: these need its types.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace quill::host::win32 {
namespace {

HRESULT CALLBACK onDialogNotification(HWND, UINT notification, WPARAM, LPARAM lParam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lParam), nullptr, nullptr,
                      SW_SHOWNORMAL);
    }
    return S_OK;
}

}  // namespace

void showMissingEngineDialog() {
    const std::wstring link = std::wstring(L"<A href=\"") + kRuntimeDownloadPage + L"\">" +
                              kRuntimeDownloadPage + L"</A>";
    const std::wstring content =
        L"Could not find the WebView2 Runtime.\n\n"
        L"Make sure it is installed or download it from " +
        link +
        L"\n\n"
        L"You may have it installed on another user account, but it is not available for this "
        L"one.";
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = content.c_str();
    config.pfCallback = onDialogNotification;
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace quill::host::win32

namespace quill::host::win32 {

std::string tooOldEngineError(const std::string& version, const std::string& minimum) {
    std::string page;
    for (const wchar_t* c = kRuntimeDownloadPage; *c != L'\0'; ++c) page += static_cast<char>(*c);
    return "The WebView2 runtime found (version " + version +
           ") is too old: this program needs version " + minimum +
           " or newer; update it or download it from " + page;
}

}  // namespace quill::host::win32
