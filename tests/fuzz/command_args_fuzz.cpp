// Argument reading of every command: an input names a command on its first line
// and gives the call's body after it, as JSON (or raw bytes when it is not JSON).
// The call goes through the real dispatch, allow-list and plug-ins, from the local
// page of the window main, over a window system that does nothing. A first line
// that is a number picks the command by its place in the allow-list, so the fuzzer
// reaches all of them from any seed.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "bridge/page_json.h"
#include "fuzz_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill;
    auto& fuzz = fuzz::fuzzBridge();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    std::string command(text.substr(0, newline));
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

    const auto& allowed = fuzz.configuration.access.allowList;
    if (!command.empty() && command.size() <= 3 &&
        command.find_first_not_of("0123456789") == std::string::npos) {
        auto entry = allowed.begin();
        std::advance(entry, static_cast<long>(std::stoul(command) % allowed.size()));
        command = entry->first;
    }

    bridge::Call call;
    call.windowLabel = "main";
    call.webviewLabel = "main";
    call.command = command;
    call.callback = 1;
    call.error = 2;
    call.origin = fuzz::FuzzBridge::localOrigin();
    call.invokeKey = fuzz::kKey;
    call.headers = {{"Quill-Channel-Id", "0"}};
    if (auto parsed = bridge::parsePageJson(body)) {
        call.body = std::move(*parsed);
    } else {
        call.body = bridge::Bytes(body.begin(), body.end());
    }
    int replies = 0;
    fuzz.hostBridge.dispatch(std::move(call),
                             bridge::Reply([&](std::optional<bridge::CommandResult> result) {
                                 if (result) ++replies;
                             }));
    if (replies != 1) std::abort();  // every call with the right key is answered once
    fuzz.endDocument();
    return 0;
}
