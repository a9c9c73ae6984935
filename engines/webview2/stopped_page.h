// The stopped page on this engine: a document of the host's own HTML
// (NavigateToString, whose origin is about:blank) in the room page's place once
// its renderer has died too often. Its Reload posts one message, which the web
// view takes before the bridge (which refuses about:blank anyway) and which
// brings the room page back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engines/webview2/webview2_abi.h"

namespace quill::host::win32 {

class StoppedPage {
  public:
    // What the page posts for Reload, and where its document is.
    static constexpr std::string_view kReloadMessage = "quillvane:reload-room-page";
    static constexpr std::string_view kSource = "about:blank";

    // Shows it in place of the document at `source` (the web view's when its
    // renderer died), which comes back on Reload when it is a room page (http or
    // https), else `startUrl`. Returns the page's HTML. Shown again, it keeps the
    // room page it had.
    std::wstring show(const std::string& source, const std::string& startUrl);

    // A message posted by the top document at `source`: when it is the stopped
    // page's Reload, the page is no longer shown and the address to load is the
    // answer; anything else is not the stopped page's.
    std::optional<std::string> reload(std::string_view source, std::string_view text);

    // The same for the engine's message, read only while the page is shown.
    std::optional<std::string> reload(ICoreWebView2WebMessageReceivedEventArgs* message);

    bool shown() const { return roomUrl_.has_value(); }

  private:
    std::optional<std::string> roomUrl_;  // while shown
};

}  // namespace quill::host::win32
