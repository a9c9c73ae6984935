// Events: names, addresses, the host's record of the page's listeners, and the
// scripts that deliver an event.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::bridge {

inline constexpr std::string_view kEventNameMessage =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Letters and digits (any script), "-", "/", ":" and "_"; the empty name is allowed.
bool isValidEventName(std::string_view name);

struct EventAddress {
    enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
    Kind kind = Kind::Any;
    std::string label;  // for the labelled kinds

    static EventAddress any() { return {Kind::Any, {}}; }
    static EventAddress window(std::string label) { return {Kind::Window, std::move(label)}; }

    bool operator==(const EventAddress&) const = default;
};

// {"kind": "...", "label": "..."}; errors are the parser's messages.
Result<EventAddress> parseEventAddress(const nlohmann::json& value);
nlohmann::json eventAddressJson(const EventAddress& address);

// Whether emit_to with `target` reaches a listener registered with `listener`.
bool targetReaches(const EventAddress& target, const EventAddress& listener);
// Whether a built-in event of window `windowLabel` reaches a listener.
bool windowEventReaches(std::string_view windowLabel, const EventAddress& listener);

// One web view's share of a delivery: the ids of the chosen listeners (possibly
// none, when the web view has an entry for the name but no listener matched).
struct Delivery {
    std::string webviewLabel;
    std::vector<std::uint32_t> eventIds;
};

// Web view label -> event name -> event id -> target, under one lock.
//
// Bounds: a web view's entries go with its document (dropWebview), and while it
// lives it holds at most kMaxListeners listeners and kMaxEventNames names (an
// unlisten keeps the name's entry, so names are bounded on their own).
class ListenerRegistry {
  public:
    static constexpr std::size_t kMaxListeners = 4096;
    static constexpr std::size_t kMaxEventNames = 4096;
    static constexpr std::string_view kTooManyListenersMessage =
        "too many event listeners: a page may hold at most 4096";
    static constexpr std::string_view kTooManyNamesMessage =
        "too many event names: a page may listen to at most 4096";

    // Whether the web view has room for one more listener of `event`.
    Result<void> checkRoom(const std::string& webviewLabel, const std::string& event) const;
    // Records the listener if there is room (checked again under the lock).
    Result<void> add(const std::string& webviewLabel, const std::string& event,
                     std::uint32_t eventId, EventAddress target);
    void remove(const std::string& webviewLabel, const std::string& event, std::uint32_t eventId);
    // The page's own table went with its document: forget everything it had.
    void dropWebview(const std::string& webviewLabel);

    // For each web view with an entry for `event`, the ids whose target passes.
    template <typename Filter>
    std::vector<Delivery> select(const std::string& event, Filter&& accepts) const {
        std::lock_guard lock(mutex_);
        std::vector<Delivery> deliveries;
        for (const auto& [webview, events] : listeners_) {
            const auto entry = events.find(event);
            if (entry == events.end()) continue;
            Delivery delivery{webview, {}};
            for (const auto& [id, target] : entry->second) {
                if (accepts(target)) delivery.eventIds.push_back(id);
            }
            deliveries.push_back(std::move(delivery));
        }
        return deliveries;
    }

    std::size_t listenerCount(const std::string& webviewLabel) const;

  private:
    using Events = std::map<std::string, std::map<std::uint32_t, EventAddress>>;
    static Result<void> roomIn(const Events* events, const std::string& event);

    mutable std::mutex mutex_;
    std::map<std::string, Events> listeners_;
};

// The script that records a listener in the page's listener table.
std::string listenScript(std::string_view event, std::uint32_t eventId, const EventAddress& target,
                         std::uint32_t handlerId);

// The script that hands one event to the listeners named by `eventIds`.
std::string deliveryScript(std::string_view event, const std::optional<std::string>& payloadJson,
                           const std::vector<std::uint32_t>& eventIds);

}  // namespace quill::bridge
