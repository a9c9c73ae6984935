// The posted-message parser and the dispatch behind it. An input is the text the
// page posts; the string "KEY" (with its quotes) stands for the run's real key, so
// that inputs reach the commands and not only the key check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::size_t at = text.find("\"KEY\""); at != std::string::npos) {
        text.replace(at, 5, "\"" + std::string(fuzz::kKey) + "\"");
    }
    auto& fuzz = fuzz::fuzzBridge();
    host::PageRequest message;
    message.kind = host::PageRequest::Kind::Posted;
    message.webviewLabel = "main";
    message.body.assign(text.begin(), text.end());
    message.documentUrl = fuzz::FuzzBridge::localOrigin();
    fuzz.hostBridge.handleRequest(std::move(message), {});
    fuzz.endDocument();
    return 0;
}
