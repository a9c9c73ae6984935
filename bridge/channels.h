// Channels: host-to-page streams bound to one page callback. Small messages travel
// inside the delivery script; larger ones wait in the ChannelDataCache until the
// page fetches them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "bridge/call.h"

namespace quill::bridge {

// A channel message: JSON text or raw bytes.
using ChannelBody = std::variant<std::string, Bytes>;

// Largest bodies sent inside the delivery script.
inline constexpr std::size_t kInlineJsonLimit = 8191;
inline constexpr std::size_t kInlineBytesLimit = 1023;

// Data id -> stored body, under one lock, with ids from one atomic counter.
//
// Bounds: an entry belongs to the web view it was sent to and is dropped when
// that web view's document changes or the web view goes (the page that would
// fetch it is gone). Beyond that, at most kMaxEntries entries and kMaxBytes bytes
// are kept; storing past either bound drops the oldest entries first, whose later
// fetch then gets "data not found".
class ChannelDataCache {
  public:
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

    std::uint32_t store(const std::string& webviewLabel, ChannelBody body);
    // Removes and returns the entry when it was stored for `webviewLabel`; nullopt
    // when there is none. An entry of another web view stays for its own page.
    std::optional<ChannelBody> take(std::uint32_t id, std::string_view webviewLabel);
    void dropWebview(const std::string& webviewLabel);

    std::size_t size() const;
    std::size_t bytes() const;

  private:
    struct Entry {
        std::string webviewLabel;
        ChannelBody body;
    };
    void evictLocked();

    std::atomic<std::uint32_t> nextId_{0};
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Entry> entries_;
    std::deque<std::uint32_t> order_;  // store order, for eviction (may hold taken ids)
    std::size_t bytes_ = 0;
};

// A channel of one web view. Reply channels carry no index; ordered channels
// number their messages from 0 and end with a marker carrying the next index.
class Channel {
  public:
    enum class Kind { Reply, Ordered };
    // `context`: the script context of the web view the messages go to
    // (PostedMessage::context); empty for the view's current document.
    Channel(Kind kind, std::uint32_t callbackId, std::string webviewLabel, std::string context = {})
        : kind_(kind),
          callbackId_(callbackId),
          webviewLabel_(std::move(webviewLabel)),
          context_(std::move(context)) {}

    // The script that delivers one message; a large body goes into the cache and the
    // script fetches it.
    std::string messageScript(ChannelDataCache& cache, ChannelBody body);

    std::uint32_t callbackId() const { return callbackId_; }
    const std::string& webviewLabel() const { return webviewLabel_; }
    const std::string& context() const { return context_; }

  private:
    Kind kind_;
    std::uint32_t callbackId_;
    std::string webviewLabel_;
    std::string context_;
    std::atomic<std::uint32_t> index_{0};
};

// "__CHANNEL__:<callback id>" as a command argument.
Result<std::uint32_t> parseChannelArgument(std::string_view text);

// Who asks for channel data. Data ids are a plain count, so anyone may guess one:
// stored data goes only to the web view it was sent to, and only to a document of
// the client's own (not, say, a child frame of another origin that got the
// bridge scripts).
struct ChannelFetcher {
    std::string_view webviewLabel;
    bool localOrigin = false;
};

// The fetch command: the data id from the channel-id header, then the stored body.
// Another web view's data and any fetch from a remote origin get "data not found",
// as if nothing were stored, and leave the entry in place.
Result<CallResult> fetchChannelData(ChannelDataCache& cache, const HeaderList& headers,
                                    const ChannelFetcher& fetcher);

}  // namespace quill::bridge
