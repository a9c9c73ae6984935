#include "engines/chromium/devtools/devtools_protocol.h"

namespace quill::host::devtools {
namespace {

Result<std::string> readString(const Json& object, const char* name, std::string_view what) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return fail(std::string(what) + " has no `" + name + "`");
    }
    return found->get<std::string>();
}

Result<std::int64_t> readInteger(const Json& object, const char* name, std::string_view what) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) {
        return fail(std::string(what) + " has no `" + name + "`");
    }
    return found->get<std::int64_t>();
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text;
    const std::size_t length = (bytes.size() + 2) / 3 * 4;
    // Every character is written below: no need to clear the buffer first. The
    // length is ours, not the one passed in: GCC 12's library passes the grown
    // capacity instead (16 to 30 characters after the short-string buffer).
    text.resize_and_overwrite(length, [bytes, length](char* out, std::size_t) {
        const std::uint8_t* in = bytes.data();
        std::size_t left = bytes.size();
        for (; left >= 3; left -= 3, in += 3, out += 4) {
            const std::uint32_t group =
                std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
            out[0] = kBase64Alphabet[group >> 18];
            out[1] = kBase64Alphabet[group >> 12 & 63];
            out[2] = kBase64Alphabet[group >> 6 & 63];
            out[3] = kBase64Alphabet[group & 63];
        }
        if (left > 0) {
            const std::uint32_t group =
                std::uint32_t{in[0]} << 16 | (left == 2 ? std::uint32_t{in[1]} << 8 : 0);
            out[0] = kBase64Alphabet[group >> 18];
            out[1] = kBase64Alphabet[group >> 12 & 63];
            out[2] = left == 2 ? kBase64Alphabet[group >> 6 & 63] : '=';
            out[3] = '=';
        }
        return length;
    });
    return text;
}

Result<AttachedSession> AttachedSession::read(const Json& result) {
    QUILL_TRY(sessionId, readString(result, "sessionId", "Target.attachToTarget's reply"));
    return AttachedSession{std::move(sessionId)};
}

Result<BrowserWindow> BrowserWindow::read(const Json& result) {
    constexpr std::string_view what = "Browser.getWindowForTarget's reply";
    QUILL_TRY(windowId, readInteger(result, "windowId", what));
    const auto bounds = result.find("bounds");
    if (bounds == result.end() || !bounds->is_object()) {
        return fail(std::string(what) + " has no `bounds`");
    }
    BrowserWindow window{windowId};
    // Absent members keep 0: a minimized or full-screen window may leave some out.
    const auto member = [&](const char* name) {
        const auto value = bounds->find(name);
        return value != bounds->end() && value->is_number_integer() ? value->get<std::int64_t>()
                                                                    : std::int64_t{0};
    };
    window.left = member("left");
    window.top = member("top");
    window.width = member("width");
    window.height = member("height");
    if (const auto state = bounds->find("windowState");
        state != bounds->end() && state->is_string()) {
        window.state = state->get<std::string>();
    }
    return window;
}

Result<RequestPostData> RequestPostData::read(const Json& result) {
    QUILL_TRY(postData, readString(result, "postData", "Fetch.getRequestPostData's reply"));
    const auto encoded = result.find("base64Encoded");
    return RequestPostData{std::move(postData), encoded != result.end() && encoded->is_boolean() &&
                                                    encoded->get<bool>()};
}

Result<EvaluatedValue> EvaluatedValue::read(const Json& result) {
    if (result.contains("exceptionDetails")) {
        const auto text = readString(result["exceptionDetails"], "text", "the exception");
        return fail(text ? "the script threw: " + *text : std::string("the script threw"));
    }
    if (!result.contains("result") || !result["result"].is_object()) {
        return fail("Runtime.evaluate's reply has no `result`");
    }
    return EvaluatedValue{result["result"].value("value", Json())};
}

}  // namespace quill::host::devtools
