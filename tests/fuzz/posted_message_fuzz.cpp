// The posted-message parser and the dispatch behind it. An input is the text the
// page posts; the string "KEY" (with its quotes) stands for the run's real key, so
// that inputs reach the commands and not only the key check. The two readers of a
// message are also held to the same answers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/call_limits.h"
#include "bridge/posted_transport.h"
#include "fuzz_bridge.h"

namespace {

// Whatever the plain reader takes is within the depth bound as a whole, and the
// full reader reads it to the same call.
void checkPlainReaderAgrees(const std::string& text) {
    using namespace quill::bridge;
    const auto plain = readPlainPostedCall(text);
    if (!plain) return;
    const auto checked = checkDepth(text);
    if (!checked) __builtin_trap();
    const auto full = readPostedCallInFull(*checked);
    if (!full || plain->command != full->command || plain->callback != full->callback ||
        plain->error != full->error ||
        std::get<nlohmann::json>(plain->body).dump() !=
            std::get<nlohmann::json>(full->body).dump() ||
        plain->headers != full->headers ||
        plain->customProtocolIpcBlocked != full->customProtocolIpcBlocked ||
        plain->invokeKey != full->invokeKey) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::size_t at = text.find("\"KEY\""); at != std::string::npos) {
        text.replace(at, 5, "\"" + std::string(fuzz::kKey) + "\"");
    }
    if (text.size() <= bridge::kMaxCallBytes) checkPlainReaderAgrees(text);
    auto& fuzz = fuzz::fuzzBridge();
    host::PostedMessage message;
    message.webviewLabel = "main";
    message.text = text;
    message.documentUrl = fuzz::FuzzBridge::localOrigin();
    fuzz.hostBridge.postedMessage(std::move(message));
    fuzz.endDocument();
    return 0;
}
