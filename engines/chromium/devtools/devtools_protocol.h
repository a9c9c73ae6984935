// Typed results of the DevTools commands the Chromium engine uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engines/chromium/devtools/devtools_messages.h"

namespace quill::host::devtools {

// Target.attachToTarget with flatten: the session id carried by its messages.
struct AttachedSession {
    std::string sessionId;
    static Result<AttachedSession> read(const Json& result);
};

// Browser.getWindowForTarget.
struct BrowserWindow {
    std::int64_t windowId = 0;
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    // "normal", "minimized", "maximized" or "fullscreen".
    std::string state = "normal";
    static Result<BrowserWindow> read(const Json& result);
};

// Fetch.getRequestPostData: the body as text, base64 when it is not UTF-8.
struct RequestPostData {
    std::string postData;
    bool base64Encoded = false;
    static Result<RequestPostData> read(const Json& result);
};

// Runtime.evaluate with returnByValue: the value, or the exception's text.
struct EvaluatedValue {
    Json value;
    static Result<EvaluatedValue> read(const Json& result);
};

// Binary data as the protocol carries it (Fetch.fulfillRequest's body): base64
// with padding and no line breaks. Written straight into the text it returns, so
// a 16 MiB body costs one pass and no copy.
std::string encodeBase64(std::span<const std::uint8_t> bytes);
inline std::string encodeBase64(std::string_view text) {
    return encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quill::host::devtools
