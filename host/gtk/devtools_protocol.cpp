/*
 * Turns the browser's JSON replies into typed values, one `read` for each kind of reply. Two
 * helpers fetch the required members, and a missing or wrongly typed one becomes a failure that
 * names the reply and the member. Optional members fall back to defaults, so a caller sees a
 * failure only when the reply lacks something it needs.
 */
#include "host/gtk/devtools_protocol.h"

namespace quill::host::devtools {
namespace {

Result<std::string> readString(const Json& object, const char* name, std::string_view what) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return fail(std::string(what) + " has no `" + name + "`");
    }
    return found->get<std::string>();
}

// Accepts signed and unsigned JSON integers; a number written with a fraction, such as 12.0, is
// refused like an absent member.
Result<std::int64_t> readInteger(const Json& object, const char* name, std::string_view what) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) {
        return fail(std::string(what) + " has no `" + name + "`");
    }
    return found->get<std::int64_t>();
}

}  // namespace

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
    // A missing or non-boolean flag counts as false, and the data is then taken as plain text.
    // Nothing is decoded here; the flag tells the caller whether to.
    return RequestPostData{std::move(postData), encoded != result.end() && encoded->is_boolean() &&
                                                    encoded->get<bool>()};
}

Result<EvaluatedValue> EvaluatedValue::read(const Json& result) {
    // Looked at before `result`, because a reply for a script that threw carries a `result` as
    // well, and that would pass for a value.
    if (result.contains("exceptionDetails")) {
        const auto text = readString(result["exceptionDetails"], "text", "the exception");
        return fail(text ? "the script threw: " + *text : std::string("the script threw"));
    }
    if (!result.contains("result") || !result["result"].is_object()) {
        return fail("Runtime.evaluate's reply has no `result`");
    }
    // A script that yields undefined has no `value` member, so it reads as JSON null, the same as
    // a script that yields null.
    return EvaluatedValue{result["result"].value("value", Json())};
}

}  // namespace quill::host::devtools
