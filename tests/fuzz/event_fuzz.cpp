// The event-name rule and EventAddress. An input is an event name on its first
// line and an address as JSON after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/events.h"
#include "bridge/page_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::bridge;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string name(text.substr(0, newline));
    const std::string_view rest =
        newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

    const bool validName = isValidEventName(name);
    if (validName) {
        // A valid name is written into scripts as it is: it must not be able to end
        // the string literal or the script around it.
        if (name.find_first_of("'\"\\\n\r<>()`;") != std::string::npos) std::abort();
        (void)deliveryScript(name, std::nullopt, {1, 2});
    }

    auto json = parsePageJson(rest);
    if (!json) return 0;
    auto address = parseEventAddress(*json);
    if (!address) return 0;
    // The JSON form reads back to the same address.
    auto again = parseEventAddress(eventAddressJson(*address));
    if (!again || !(*again == *address)) std::abort();
    // Every target reaches listeners of kind Any, and only those of kind App reach App.
    if (!targetReaches(*address, EventAddress::any()) && address->kind != EventAddress::Kind::App) {
        std::abort();
    }
    (void)windowEventReaches(address->label, *address);
    if (validName) (void)listenScript(name, 1, *address, 2);
    return 0;
}
