// The channel argument ("__CHANNEL__:<id>") and the channel-id header of a fetch,
// with the header rules they share. An input is the text to read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/channels.h"
#include "bridge/http_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::bridge;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (auto id = parseChannelArgument(text)) {
        // Only the prefix and a decimal u32 pass, and the number reads back the same.
        if (!text.starts_with("__CHANNEL__:") || parseIdNumber(text.substr(12)) != *id) {
            std::abort();
        }
    }
    (void)parseChannelArgument(nlohmann::json(text).get<std::string>());
    (void)isHeaderString(text);
    (void)parseMediaType(text);

    // A cache holding one entry: a header fetches it at most once, and only with
    // the id written as a decimal number.
    ChannelDataCache cache;
    const std::uint32_t stored = cache.store("main", std::string("[1]"));
    const HeaderList headers{{"Quill-Channel-Id", text}};
    constexpr ChannelFetcher kPage{"main", true};
    // Another web view, or a remote document, never gets it.
    if (fetchChannelData(cache, headers, ChannelFetcher{"other", true})) std::abort();
    if (fetchChannelData(cache, headers, ChannelFetcher{"main", false})) std::abort();
    auto first = fetchChannelData(cache, headers, kPage);
    if (first) {
        if (parseIdNumber(text) != stored || !isHeaderString(text)) std::abort();
        if (fetchChannelData(cache, headers, kPage)) std::abort();
    } else if (first.error().message != "missing channel id header" &&
               first.error().message != "data not found") {
        std::abort();
    }
    return 0;
}
