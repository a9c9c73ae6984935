// The bridge's events: the listeners of every page, the event ids, and the
// delivery of page, command and built-in window events as scripts in the pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "bridge/events.h"
#include "shell/engine.h"

namespace quill::bridge {

class EventHub {
  public:
    explicit EventHub(host::PageHost& engine) : engine_(engine) {}
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;

    // Payloads are JSON texts; nullopt means no payload.
    Result<std::uint32_t> listen(const std::string& webviewLabel, const std::string& event,
                                 const EventAddress& target, std::uint32_t handlerId);
    void unlisten(const std::string& webviewLabel, const std::string& event, std::uint32_t eventId);
    Result<void> emit(const std::string& event, const std::optional<std::string>& payload);
    Result<void> emitTo(const EventAddress& target, const std::string& event,
                        const std::optional<std::string>& payload);
    Result<void> emitWindowEvent(const std::string& windowLabel, const std::string& event,
                                 const std::optional<std::string>& payload);
    // A window event of the platform, as its built-in event.
    void windowEvent(const std::string& windowLabel, const host::WindowEvent& event);

    // The page's listener table went with its document.
    void dropDocument(const std::string& webviewLabel) { listeners_.dropWebview(webviewLabel); }
    ListenerRegistry& listeners() { return listeners_; }

  private:
    template <typename Filter>
    Result<void> deliver(const std::string& event, const std::optional<std::string>& payload,
                         Filter&& accepts);

    host::PageHost& engine_;
    ListenerRegistry listeners_;
    std::atomic<std::uint32_t> nextEventId_{0};
};

}  // namespace quill::bridge
