/*
 * The held address doubles as the shown state: show() fills it, a matching reload() hands it out
 * and empties it, and while it is empty messages are declined.
 */
#include "engines/webview2/stopped_page.h"

#include <utility>

#include "engines/webview2/engine_support.h"
#include "shell/renderer_recovery.h"

namespace quill::host::win32 {

std::wstring StoppedPage::show(const std::string& source, const std::string& startUrl) {
    // On a second show the source may be the stopped page's own about:blank, which would replace
    // the room address with the start address.
    if (!roomUrl_) roomUrl_ = stoppedPageReloadAddress(source, startUrl);
    const std::string call =
        "window.chrome.webview.postMessage('" + std::string(kReloadMessage) + "');";
    return wide(stoppedPageHtml(call));
}

std::optional<std::string> StoppedPage::reload(std::string_view source, std::string_view text) {
    if (!roomUrl_ || source != kSource || text != kReloadMessage) return std::nullopt;
    return std::exchange(roomUrl_, std::nullopt);
}

std::optional<std::string> StoppedPage::reload(ICoreWebView2WebMessageReceivedEventArgs* message) {
    if (!roomUrl_ || message == nullptr) return std::nullopt;
    LPWSTR source = nullptr;
    if (FAILED(message->get_Source(&source))) return std::nullopt;
    const std::string url = takeString(source);
    LPWSTR text = nullptr;
    // Fails for a message that is not a string.
    if (FAILED(message->TryGetWebMessageAsString(&text)) || text == nullptr) return std::nullopt;
    return reload(url, takeString(text));
}

}  // namespace quill::host::win32
