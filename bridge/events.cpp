#include "bridge/events.h"

#include <array>
#include <cwctype>
#include <locale>
#include <stdexcept>

#include "bridge/call.h"
#include "bridge/names.h"
#include "config/supplementary_alnum.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

constexpr std::array<std::pair<std::string_view, EventAddress::Kind>, 6> kKinds{{
    {"Any", EventAddress::Kind::Any},
    {"AnyLabel", EventAddress::Kind::AnyLabel},
    {"App", EventAddress::Kind::App},
    {"Window", EventAddress::Kind::Window},
    {"Webview", EventAddress::Kind::Webview},
    {"WebviewWindow", EventAddress::Kind::WebviewWindow},
}};

bool hasLabel(EventAddress::Kind kind) {
    return kind != EventAddress::Kind::Any && kind != EventAddress::Kind::App;
}

// Decodes one UTF-8 sequence; nullopt for ill-formed input.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    at += length;
    return value;
}

bool isUnicodeAlphanumeric(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    // The Windows C runtime sees only 16-bit units, so above them both builds read
    // one table.
    if (c > 0xFFFF) return isSupplementaryAlphanumeric(c);
#ifdef _WIN32
    // The Windows C runtime classifies the BMP by Unicode in every locale.
    return std::iswalnum(static_cast<std::wint_t>(c)) != 0;
#else
    // glibc classifies by Unicode in a UTF-8 locale; built once, read-only after.
    static const std::locale utf8 = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(utf8).is(std::ctype_base::alnum,
                                                        static_cast<wchar_t>(c));
#endif
}

}  // namespace

bool isValidEventName(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const auto c = nextCodePoint(name, at);
        if (!c) return false;
        if (*c == '-' || *c == '/' || *c == ':' || *c == '_') continue;
        if (!isUnicodeAlphanumeric(*c)) return false;
    }
    return true;
}

Result<EventAddress> parseEventAddress(const json& value) {
    if (!value.is_object()) return fail("invalid type: expected struct EventTarget");
    const auto kind = value.find("kind");
    if (kind == value.end()) return fail("missing field `kind`");
    if (!kind->is_string()) return fail("invalid type: expected a string for `kind`");
    const std::string name = kind->get<std::string>();
    for (const auto& [text, candidate] : kKinds) {
        if (text != name) continue;
        EventAddress address{candidate, {}};
        if (hasLabel(candidate)) {
            const auto label = value.find("label");
            if (label == value.end()) return fail("missing field `label`");
            if (!label->is_string()) return fail("invalid type: expected a string for `label`");
            address.label = label->get<std::string>();
        }
        return address;
    }
    return fail("unknown variant `" + name +
                "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                "`WebviewWindow`");
}

json eventAddressJson(const EventAddress& address) {
    json out = json::object();
    for (const auto& [text, kind] : kKinds) {
        if (kind == address.kind) out["kind"] = std::string(text);
    }
    if (hasLabel(address.kind)) out["label"] = address.label;
    return out;
}

bool targetReaches(const EventAddress& target, const EventAddress& listener) {
    using Kind = EventAddress::Kind;
    switch (target.kind) {
        case Kind::Any:
            return listener.kind == Kind::Any;
        case Kind::App:
            return listener.kind == Kind::App;
        case Kind::AnyLabel:
            return listener.kind == Kind::Any ||
                   (listener.kind != Kind::App && listener.label == target.label);
        case Kind::Window:
        case Kind::Webview:
        case Kind::WebviewWindow:
            return listener.kind == Kind::Any ||
                   ((listener.kind == Kind::AnyLabel || listener.kind == target.kind) &&
                    listener.label == target.label);
    }
    return false;
}

bool windowEventReaches(std::string_view windowLabel, const EventAddress& listener) {
    using Kind = EventAddress::Kind;
    return listener.kind == Kind::Any ||
           ((listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) &&
            listener.label == windowLabel);
}

Result<void> ListenerRegistry::roomIn(const Events* events, const std::string& event) {
    if (!events) return {};
    if (!events->contains(event) && events->size() >= kMaxEventNames) {
        return fail(std::string(kTooManyNamesMessage));
    }
    std::size_t count = 0;
    for (const auto& [name, ids] : *events) count += ids.size();
    if (count >= kMaxListeners) return fail(std::string(kTooManyListenersMessage));
    return {};
}

Result<void> ListenerRegistry::checkRoom(const std::string& webviewLabel,
                                         const std::string& event) const {
    std::lock_guard lock(mutex_);
    const auto webview = listeners_.find(webviewLabel);
    return roomIn(webview == listeners_.end() ? nullptr : &webview->second, event);
}

Result<void> ListenerRegistry::add(const std::string& webviewLabel, const std::string& event,
                                   std::uint32_t eventId, EventAddress target) {
    std::lock_guard lock(mutex_);
    Events& events = listeners_[webviewLabel];
    if (auto room = roomIn(&events, event); !room) return room;
    events[event][eventId] = std::move(target);
    return {};
}

void ListenerRegistry::remove(const std::string& webviewLabel, const std::string& event,
                              std::uint32_t eventId) {
    std::lock_guard lock(mutex_);
    const auto webview = listeners_.find(webviewLabel);
    if (webview == listeners_.end()) return;
    const auto entry = webview->second.find(event);
    if (entry == webview->second.end()) return;
    // The (possibly empty) entry stays: the page still has its table for the name.
    entry->second.erase(eventId);
}

void ListenerRegistry::dropWebview(const std::string& webviewLabel) {
    std::lock_guard lock(mutex_);
    listeners_.erase(webviewLabel);
}

std::size_t ListenerRegistry::listenerCount(const std::string& webviewLabel) const {
    std::lock_guard lock(mutex_);
    const auto webview = listeners_.find(webviewLabel);
    if (webview == listeners_.end()) return 0;
    std::size_t count = 0;
    for (const auto& [event, ids] : webview->second) count += ids.size();
    return count;
}

std::string listenScript(std::string_view event, std::uint32_t eventId, const EventAddress& target,
                         std::uint32_t handlerId) {
    const std::string objectName = "window['" + std::string(names::kListenersObject) + "']";
    const std::string eventJson = toJsonText(json(std::string(event)));
    std::string script = "(function () {\n";
    script += "  if (" + objectName + " === undefined) {\n";
    script += "    Object.defineProperty(window, '" + std::string(names::kListenersObject) +
              "', { value: Object.create(null) });\n  }\n";
    script += "  const listeners = " + objectName + ";\n";
    script += "  if (listeners[" + eventJson + "] === undefined) {\n";
    script += "    Object.defineProperty(listeners, " + eventJson +
              ", { value: Object.create(null) });\n  }\n";
    script += "  Object.defineProperty(listeners[" + eventJson + "], '" + std::to_string(eventId) +
              "', {\n";
    script += "    value: { target: " + toJsonText(eventAddressJson(target)) +
              ", handlerId: " + std::to_string(handlerId) + " },\n";
    script += "    configurable: true\n  });\n})()";
    return script;
}

std::string deliveryScript(std::string_view event, const std::optional<std::string>& payloadJson,
                           const std::vector<std::uint32_t>& eventIds) {
    std::string ids = "[";
    for (std::size_t i = 0; i < eventIds.size(); ++i) {
        if (i) ids += ',';
        ids += std::to_string(eventIds[i]);
    }
    ids += ']';
    std::string script = "(function () { const fn = window['";
    script += names::kListenersFunction;
    script += "']; fn && fn({event: '";
    script += event;
    script += "', payload: ";
    script += payloadJson ? *payloadJson : std::string("null");
    script += "}, ";
    script += ids;
    script += ") })()";
    return script;
}

}  // namespace quill::bridge
