// The DevTools pipe reader and message decoding on arbitrary browser output: the
// bytes arrive in reads of varying size, pass the frame reader with a small bound
// (so oversized messages are common), and every message is decoded and routed by
// a client with commands and event handlers waiting; the address of every paused
// request is matched against the host's schemes as the engine does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engines/chromium/devtools/devtools_client.h"
#include "engines/chromium/devtools/devtools_frames.h"
#include "engines/chromium/devtools/devtools_protocol.h"
#include "engines/chromium/host_scheme_requests.h"

using namespace quill::host::devtools;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the read size, so the same stream is also cut apart.
    const std::size_t chunk = 1 + data[0] % 64;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    FrameReader reader(1024);
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        reader.feed(stream.substr(at, chunk), [&](quill::Result<std::string> message) {
            if (message) (void)decodeMessage(*message);
        });
    }
    (void)reader.finish();

    Client client([](std::string) {}, [](std::string_view) {});
    for (int i = 0; i < 4; ++i) {
        client.call<AttachedSession>("Target.attachToTarget", Json::object(), "",
                                     [](quill::Result<AttachedSession>) {});
        client.call<BrowserWindow>("Browser.getWindowForTarget", Json::object(), "S",
                                   [](quill::Result<BrowserWindow>) {});
        client.call<RequestPostData>("Fetch.getRequestPostData", Json::object(), "S",
                                     [](quill::Result<RequestPostData>) {});
        client.call<EvaluatedValue>("Runtime.evaluate", Json::object(), "S",
                                    [](quill::Result<EvaluatedValue>) {});
    }
    client.onEvent("S", "Runtime.bindingCalled", [&](const Event& event) {
        // A handler that sends while events are routed, as the engine's do.
        client.send("Runtime.evaluate", event.params, "S", [](quill::Result<Json>) {});
    });
    const quill::host::HostSchemeRequests hostRequests(
        {"ipc", "quill"}, "ipc", "0123456789abcdef0123456789abcdef", {"index.html", "a b/c?.js"});
    client.onAnyEvent("Fetch.requestPaused", [&](const Event& event) {
        const auto request = event.params.find("request");
        if (request == event.params.end() || !request->is_object()) return;
        const auto url = request->find("url");
        if (url != request->end() && url->is_string()) {
            (void)hostRequests.match(url->get_ref<const std::string&>());
        }
    });
    client.onAnyEvent("Target.detachedFromTarget", [&](const Event& event) {
        client.forgetSession(event.params.value("sessionId", std::string()));
    });
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        client.receive(stream.substr(at, chunk));
    }
    client.close("end of input");
    return 0;
}
