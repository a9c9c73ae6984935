// The page-path resolver (a window's page path against the page base) and the
// application scheme's path lookup. An input is the path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/app_configuration.h"
#include "config/url.h"
#include "fuzz_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill;
    const std::string path(reinterpret_cast<const char*>(data), size);
    auto& fuzz = fuzz::fuzzBridge();
    if (auto resolved = config::resolvePagePath(fuzz.configuration.app, path)) {
        // Whatever the path, the result is an absolute URL.
        if (!config::parseUrl(*resolved)) std::abort();
    }
    host::SchemeRequest request;
    request.webviewLabel = "main";
    request.scheme = "quill";
    request.method = "GET";
    request.path = path;
    int responses = 0;
    fuzz.hostBridge.schemeRequest(std::move(request),
                                  host::Responder([&](std::optional<host::PageResponse> response) {
                                      if (response) ++responses;
                                  }));
    if (responses != 1) std::abort();
    return 0;
}
