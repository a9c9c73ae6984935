#include "bridge/channels.h"

#include "bridge/http_transport.h"
#include "bridge/names.h"
#include "bridge/posted_transport.h"

namespace quill::bridge {
namespace {

std::size_t sizeOf(const ChannelBody& body) {
    return std::visit([](const auto& value) { return value.size(); }, body);
}

std::string inlineValue(const ChannelBody& body) {
    if (const auto* text = std::get_if<std::string>(&body)) return *text;
    return "new Uint8Array(" + byteArrayJson(std::get<Bytes>(body)) + ").buffer";
}

bool fitsInline(const ChannelBody& body) {
    if (const auto* text = std::get_if<std::string>(&body)) return text->size() <= kInlineJsonLimit;
    return std::get<Bytes>(body).size() <= kInlineBytesLimit;
}

}  // namespace

std::uint32_t ChannelDataCache::store(const std::string& webviewLabel, ChannelBody body) {
    const std::uint32_t id = nextId_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    bytes_ += sizeOf(body);
    entries_[id] = Entry{webviewLabel, std::move(body)};
    order_.push_back(id);
    evictLocked();
    return id;
}

void ChannelDataCache::evictLocked() {
    while ((entries_.size() > kMaxEntries || bytes_ > kMaxBytes) && !order_.empty()) {
        const std::uint32_t oldest = order_.front();
        order_.pop_front();
        if (const auto found = entries_.find(oldest); found != entries_.end()) {
            bytes_ -= sizeOf(found->second.body);
            entries_.erase(found);
        }
    }
    // Ids taken already leave stale places in the order; keep it from growing.
    if (order_.size() > 2 * kMaxEntries) {
        std::erase_if(order_, [&](std::uint32_t id) { return !entries_.contains(id); });
    }
}

std::optional<ChannelBody> ChannelDataCache::take(std::uint32_t id, std::string_view webviewLabel) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.webviewLabel != webviewLabel) return std::nullopt;
    bytes_ -= sizeOf(found->second.body);
    ChannelBody body = std::move(found->second.body);
    entries_.erase(found);
    return body;
}

void ChannelDataCache::dropWebview(const std::string& webviewLabel) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& item) {
        if (item.second.webviewLabel != webviewLabel) return false;
        bytes_ -= sizeOf(item.second.body);
        return true;
    });
    std::erase_if(order_, [&](std::uint32_t id) { return !entries_.contains(id); });
}

std::size_t ChannelDataCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t ChannelDataCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::string Channel::messageScript(ChannelDataCache& cache, ChannelBody body) {
    std::optional<std::uint32_t> index;
    if (kind_ == Kind::Ordered) index = index_.fetch_add(1, std::memory_order_relaxed);
    const auto wrap = [&](const std::string& value) {
        return index ? "{ message: " + value + ", index: " + std::to_string(*index) + " }" : value;
    };
    if (fitsInline(body)) return runCallbackScript(callbackId_, wrap(inlineValue(body)));

    const std::uint32_t dataId = cache.store(webviewLabel_, std::move(body));
    const std::string internals = "window." + std::string(names::kInternals);
    std::string script = internals + ".invoke('" + std::string(names::kFetchCommand) +
                         "', null, { headers: { '" + std::string(names::kChannelIdHeader) + "': '" +
                         std::to_string(dataId) + "' } }).then((response) => " + internals +
                         ".runCallback(" + std::to_string(callbackId_) + ", " + wrap("response") +
                         "), (error) => console.error(error))";
    return script;
}

Result<std::uint32_t> parseChannelArgument(std::string_view text) {
    constexpr std::string_view kPrefix = "__CHANNEL__:";
    if (!text.starts_with(kPrefix)) return fail("invalid channel string");
    const auto id = parseIdNumber(text.substr(kPrefix.size()));
    if (!id) return fail("invalid channel ID");
    return *id;
}

Result<CallResult> fetchChannelData(ChannelDataCache& cache, const HeaderList& headers,
                                    const ChannelFetcher& fetcher) {
    const auto value = findHeader(headers, names::kChannelIdHeader);
    std::optional<std::uint32_t> id;
    if (value && !value->empty() && isHeaderString(*value)) id = parseIdNumber(*value);
    if (!id) return fail("missing channel id header");
    if (!fetcher.localOrigin) return fail("data not found");
    auto body = cache.take(*id, fetcher.webviewLabel);
    if (!body) return fail("data not found");
    if (auto* bytes = std::get_if<Bytes>(&*body)) return CallResult::bytes(std::move(*bytes));
    return CallResult::jsonText(std::move(std::get<std::string>(*body)));
}

}  // namespace quill::bridge
