// The HTTP transport's request checks and the dispatch behind them. An input is a
// request in text form:
//   METHOD PATH\n
//   Name: value\n      (any number of header lines)
//   \n
//   body bytes
// The line "Quill-Invoke-Key: KEY" stands for the run's real key, so that inputs
// reach the commands and not only the key check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/http_transport.h"
#include "fuzz_bridge.h"

namespace {

using namespace quill;

std::string_view takeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    host::SchemeRequest request;
    request.webviewLabel = "main";
    request.scheme = "ipc";
    const std::string_view first = takeLine(text);
    const std::size_t space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    if (space != std::string_view::npos) request.path = std::string(first.substr(space + 1));
    while (!text.empty()) {
        const std::string_view line = takeLine(text);
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        std::string name(line.substr(0, colon));
        std::string value(colon == std::string_view::npos ? std::string_view()
                                                          : line.substr(colon + 1));
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == "Quill-Invoke-Key" && value == "KEY") value = fuzz::kKey;
        if (name == "Origin" && value == "LOCAL") value = fuzz::FuzzBridge::localOrigin();
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    request.body.assign(text.begin(), text.end());

    // The transport's own reading, then the whole path through the bridge.
    bridge::OriginCheck origins;
    (void)bridge::readHttpCall(host::SchemeRequest(request), "main", origins);

    auto& fuzz = fuzz::fuzzBridge();
    int responses = 0;
    fuzz.hostBridge.schemeRequest(
        std::move(request), host::Responder([&](std::optional<host::PageResponse> response) {
            if (!response) return;  // dropped: a wrong key
            ++responses;
            if (response->status != 200 && response->status != 405 && response->status != 500) {
                std::abort();
            }
            for (const auto& [name, value] : response->headers) {
                // The key never leaves.
                if (value.find(fuzz::kKey) != std::string::npos) std::abort();
            }
        }));
    // Every request with the right key gets exactly one response; a wrong key none.
    if (responses > 1) std::abort();
    fuzz.endDocument();
    return 0;
}
