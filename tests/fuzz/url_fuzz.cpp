// The URL parser: absolute URLs, reference resolution, origins and
// percent-decoding. An input is a URL on its first line and a reference after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string_view first = text.substr(0, newline);
    const std::string_view reference =
        newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

    (void)percentDecode(text);
    auto url = parseUrl(first);
    if (!url) return 0;
    // A parsed URL serializes to text that parses to the same origin.
    auto again = parseUrl(url->serialize());
    if (!again) std::abort();
    if (url->authority && !sameOrigin(*url, *again)) std::abort();
    (void)effectivePort(*url);

    auto resolved = tryResolveReference(*url, reference);
    const Url lenient = resolveReference(*url, reference);
    if (resolved && resolved->serialize() != lenient.serialize()) std::abort();
    return 0;
}
