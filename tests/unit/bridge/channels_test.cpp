/*
 * Checks how a message for the page becomes JavaScript and how a body too large for that script
 * reaches the page. messageScript writes small bodies straight into a runCallback call. It parks
 * larger ones in the ChannelDataCache under a numeric id and emits a script that asks for that id
 * in a header. fetchChannelData then trades the id for the body, once, and only for the web view
 * it was stored for. The remaining tests cover the cache's limits and the text form in which the
 * page names a channel.
 */
#include "bridge/channels.h"

#include <gtest/gtest.h>

#include <string>

namespace quill::bridge {
namespace {

// The client's own page in the web view "main".
constexpr ChannelFetcher kMainPage{"main", true};

// A JSON string literal of exactly size characters, both quotes counted: 8192 gives 8190 times x.
// size must be at least 2, since the unsigned subtraction would wrap below that.
std::string jsonOfSize(std::size_t size) {
    return "\"" + std::string(size - 2, 'x') + "\"";
}

TEST(ChannelMessages, InlineUpToTheThresholdsThenCached) {
    // Each limit is the first size that is no longer inlined: 8192 characters for JSON, 1024 for
    // raw bytes. The pairs sit on both sides of it.
    const struct {
        ChannelBody body;
        bool inlined;
    } cases[] = {
        {jsonOfSize(8191), true},
        {jsonOfSize(8192), false},
        {Bytes(1023, 7), true},
        {Bytes(1024, 7), false},
    };
    for (const auto& c : cases) {
        // A new cache for each case makes the first stored id 0, which the expected script spells
        // out.
        ChannelDataCache cache;
        Channel channel(Channel::Kind::Reply, 42, "main");
        const std::string script = channel.messageScript(cache, c.body);
        if (c.inlined) {
            EXPECT_TRUE(script.starts_with("window.__QUILLVANE_INTERNALS__.runCallback(42, "));
            EXPECT_EQ(cache.size(), 0u);
        } else {
            EXPECT_EQ(cache.size(), 1u);
            // Two numbers are at work here: 0 is the cache id sent in the header, 42 the callback
            // that receives the fetched response.
            EXPECT_EQ(script,
                      "window.__QUILLVANE_INTERNALS__.invoke('plugin:quill_channel|fetch', null, "
                      "{ headers: { 'Quill-Channel-Id': '0' } }).then((response) => "
                      "window.__QUILLVANE_INTERNALS__.runCallback(42, response), (error) => "
                      "console.error(error))");
            // Plays the page's part by sending back the id from the script. Bytes must come back
            // as bytes and JSON as text.
            auto fetched = fetchChannelData(cache, {{"Quill-Channel-Id", "0"}}, kMainPage);
            ASSERT_TRUE(fetched);
            EXPECT_EQ(fetched->isBytes(), std::holds_alternative<Bytes>(c.body));
        }
    }
}

TEST(ChannelMessages, InlineFormsForJsonAndBytes) {
    ChannelDataCache cache;
    Channel reply(Channel::Kind::Reply, 3, "main");
    // JSON text goes into the script unchanged, as an expression. Bytes are spelled out as decimal
    // numbers, and .buffer hands the callback an ArrayBuffer.
    EXPECT_EQ(reply.messageScript(cache, std::string("[1]")),
              "window.__QUILLVANE_INTERNALS__.runCallback(3, [1])");
    EXPECT_EQ(reply.messageScript(cache, Bytes{1, 2}),
              "window.__QUILLVANE_INTERNALS__.runCallback(3, new Uint8Array([1,2]).buffer)");
}

TEST(ChannelMessages, OrderedChannelsIndexFromZeroAndEndWithTheNextIndex) {
    ChannelDataCache cache;
    Channel ordered(Channel::Kind::Ordered, 9, "main");
    EXPECT_EQ(ordered.messageScript(cache, std::string("1")),
              "window.__QUILLVANE_INTERNALS__.runCallback(9, { message: 1, index: 0 })");
    EXPECT_EQ(ordered.messageScript(cache, std::string("2")),
              "window.__QUILLVANE_INTERNALS__.runCallback(9, { message: 2, index: 1 })");
    // 9000 characters go through the cache, yet the index 2 is already fixed in the script, so the
    // page can put a message in its place even if its fetch finishes late.
    const std::string large = ordered.messageScript(cache, jsonOfSize(9000));
    EXPECT_NE(large.find("runCallback(9, { message: response, index: 2 })"), std::string::npos)
        << large;
}

TEST(ChannelFetch, HeaderRulesAndSingleUse) {
    ChannelDataCache cache;
    // Ids in a new cache run 0 to 5, so id 5 holds {"n":5}.
    for (int i = 0; i < 6; ++i)
        cache.store("main", std::string("{\"n\":" + std::to_string(i) + "}"));

    // The header name matches in lower case too, and the number may carry a leading plus.
    auto five = fetchChannelData(cache, {{"quill-channel-id", "+5"}}, kMainPage);
    ASSERT_TRUE(five) << five.error().message;
    EXPECT_EQ(five->text(), R"({"n":5})");
    auto again = fetchChannelData(cache, {{"Quill-Channel-Id", "5"}}, kMainPage);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "data not found");

    // An absent, empty, non-numeric or negative value, or one with a stray character after the
    // digits, is answered as if there were no header. A well-formed id with no entry gets "data
    // not found" instead.
    for (const HeaderList& headers :
         {HeaderList{}, HeaderList{{"Quill-Channel-Id", ""}},
          HeaderList{{"Quill-Channel-Id", "abc"}}, HeaderList{{"Quill-Channel-Id", "1\x01"}},
          HeaderList{{"Quill-Channel-Id", "-1"}}}) {
        auto fetched = fetchChannelData(cache, headers, kMainPage);
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error().message, "missing channel id header");
    }
    EXPECT_EQ(fetchChannelData(cache, {{"Quill-Channel-Id", "99"}}, kMainPage).error().message,
              "data not found");
}

// Data ids are a plain count: a guessed id gets nothing unless the fetch comes from
// the web view the data was sent to and from a document of the client's own, and a
// refused guess leaves the data for its page.
TEST(ChannelFetch, OnlyTheOwnWebviewAndALocalOriginGetTheData) {
    ChannelDataCache cache;
    const std::uint32_t id = cache.store("main", Bytes(2000, 9));
    const HeaderList headers{{"Quill-Channel-Id", std::to_string(id)}};
    // Label and origin must both match. The refusal reads the same as for an unknown id, so it
    // doesn't reveal that the entry exists.
    for (const ChannelFetcher& guesser :
         {ChannelFetcher{"other", true}, ChannelFetcher{"main", false},
          ChannelFetcher{"other", false}, ChannelFetcher{"", true}}) {
        auto fetched = fetchChannelData(cache, headers, guesser);
        ASSERT_FALSE(fetched) << guesser.webviewLabel << " " << guesser.localOrigin;
        EXPECT_EQ(fetched.error().message, "data not found");
        EXPECT_EQ(cache.size(), 1u);
    }
    auto own = fetchChannelData(cache, headers, kMainPage);
    ASSERT_TRUE(own) << own.error().message;
    EXPECT_EQ(own->data(), Bytes(2000, 9));
    EXPECT_EQ(cache.size(), 0u);
}

TEST(ChannelCache, BoundedAndDroppedWithTheDocument) {
    ChannelDataCache cache;
    const std::uint32_t first = cache.store("main", std::string("1"));
    cache.store("other", std::string("2"));
    // With the two entries above this makes kMaxEntries + 2, so both of those are pushed out. The
    // limit is shared by all web views, which is why dropping "main" alone then empties the cache.
    for (std::size_t i = 0; i < ChannelDataCache::kMaxEntries; ++i) {
        cache.store("main", std::string("3"));
    }
    EXPECT_EQ(cache.size(), ChannelDataCache::kMaxEntries);
    EXPECT_FALSE(cache.take(first, "main")) << "the oldest entry is dropped first";

    cache.dropWebview("main");
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    // Numbering goes on after a drop, so an old script's id can't name newer data, while the byte
    // count starts again from the 10 bytes stored here.
    const std::uint32_t later = cache.store("main", Bytes(10, 1));
    EXPECT_GT(later, first) << "ids never go back";
    EXPECT_EQ(cache.bytes(), 10u);
}

TEST(ChannelArguments, PrefixAndNumber) {
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:12").value(), 12u);
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:+12").value(), 12u);
    // With the prefix present, a bad number is an ID error. Without the exact, case-sensitive
    // prefix the whole string is refused.
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:").error().message, "invalid channel ID");
    EXPECT_EQ(parseChannelArgument("__CHANNEL__:x1").error().message, "invalid channel ID");
    EXPECT_EQ(parseChannelArgument("12").error().message, "invalid channel string");
    EXPECT_EQ(parseChannelArgument("__channel__:12").error().message, "invalid channel string");
}

}  // namespace
}  // namespace quill::bridge
