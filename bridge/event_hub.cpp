#include "bridge/event_hub.h"

#include "bridge/call.h"
#include "bridge/names.h"

namespace quill::bridge {

Result<std::uint32_t> EventHub::listen(const std::string& webviewLabel, const std::string& event,
                                       const EventAddress& target, std::uint32_t handlerId) {
    QUILL_TRY(listeners_.checkRoom(webviewLabel, event));
    const std::uint32_t eventId = nextEventId_.fetch_add(1, std::memory_order_relaxed);
    // The page learns of the listener first, so no delivery names an id it lacks.
    QUILL_TRY(
        engine_.evaluateScript(webviewLabel, {}, listenScript(event, eventId, target, handlerId)));
    QUILL_TRY(listeners_.add(webviewLabel, event, eventId, target));
    return eventId;
}

void EventHub::unlisten(const std::string& webviewLabel, const std::string& event,
                        std::uint32_t eventId) {
    listeners_.remove(webviewLabel, event, eventId);
}

template <typename Filter>
Result<void> EventHub::deliver(const std::string& event, const std::optional<std::string>& payload,
                               Filter&& accepts) {
    for (const auto& delivery : listeners_.select(event, accepts)) {
        if (auto sent = engine_.evaluateScript(delivery.webviewLabel, {},
                                               deliveryScript(event, payload, delivery.eventIds));
            !sent) {
            return sent;
        }
    }
    return {};
}

Result<void> EventHub::emit(const std::string& event, const std::optional<std::string>& payload) {
    return deliver(event, payload, [](const EventAddress&) { return true; });
}

Result<void> EventHub::emitTo(const EventAddress& target, const std::string& event,
                              const std::optional<std::string>& payload) {
    return deliver(event, payload,
                   [&](const EventAddress& listener) { return targetReaches(target, listener); });
}

Result<void> EventHub::emitWindowEvent(const std::string& windowLabel, const std::string& event,
                                       const std::optional<std::string>& payload) {
    return deliver(event, payload, [&](const EventAddress& listener) {
        return windowEventReaches(windowLabel, listener);
    });
}

void EventHub::windowEvent(const std::string& windowLabel, const host::WindowEvent& event) {
    using Kind = host::WindowEvent::Kind;
    std::string name;
    std::optional<std::string> payload;
    switch (event.kind) {
        case Kind::Resized:
            name = names::kEventResize;
            payload = toJsonText(AnswerJson{{"width", event.width}, {"height", event.height}});
            break;
        case Kind::Moved:
            name = names::kEventMove;
            payload = toJsonText(AnswerJson{{"x", event.x}, {"y", event.y}});
            break;
        case Kind::Focused:
            name = names::kEventFocus;
            break;
        case Kind::Blurred:
            name = names::kEventBlur;
            break;
        case Kind::CloseRequested:
            name = names::kEventCloseRequested;
            break;
        case Kind::Destroyed:
            name = names::kEventDestroyed;
            break;
        case Kind::ThemeChanged:
            name = names::kEventThemeChanged;
            payload = toJsonText(AnswerJson(event.dark ? "dark" : "light"));
            break;
        case Kind::ScaleChanged:
            name = names::kEventScaleChange;
            payload = toJsonText(
                AnswerJson{{"scaleFactor", event.scaleFactor},
                           {"size", AnswerJson{{"width", event.width}, {"height", event.height}}}});
            break;
        case Kind::DragEntered:
        case Kind::DragDropped: {
            name = event.kind == Kind::DragEntered ? names::kEventDragEnter : names::kEventDragDrop;
            AnswerJson drag = AnswerJson::object();
            drag["paths"] = event.paths;
            drag["position"] = AnswerJson{{"x", event.x}, {"y", event.y}};
            payload = toJsonText(drag);
            break;
        }
        case Kind::DragOver:
            name = names::kEventDragOver;
            payload =
                toJsonText(AnswerJson{{"position", AnswerJson{{"x", event.x}, {"y", event.y}}}});
            break;
        case Kind::DragLeft:
            name = names::kEventDragLeave;
            payload = "null";
            break;
    }
    (void)emitWindowEvent(windowLabel, name, payload);
}

}  // namespace quill::bridge
