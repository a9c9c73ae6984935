// Every bound on what a page may send or keep, tried at its edge through the
// bridge as the page reaches it: the limit itself passes, one more fails, and the
// failure's text is what the page receives.
#include <gtest/gtest.h>

#include "bridge/call_limits.h"
#include "bridge/commands/image_model.h"
#include "bridge/commands/menu_model.h"
#include "bridge/names.h"
#include "bridge/page_json.h"
#include "commands/command_fixture.h"

namespace quill::bridge::testing {
namespace {

using nlohmann::json;

constexpr const char* kKey = kTestKey;

// `prefix` + spaces + `suffix`, exactly `size` bytes: JSON whitespace costs the
// parser next to nothing, so a body can sit right at the size bound.
std::string padded(std::string_view prefix, std::string_view suffix, std::size_t size) {
    std::string text(prefix);
    text.append(size - prefix.size() - suffix.size(), ' ');
    text += suffix;
    return text;
}

// A value nested `levels` deep: arrays inside arrays.
std::string nestedArrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

class BoundsTest : public CommandTest {
  protected:
    host::PageResponse http(const std::string& body,
                            const std::string& contentType = "application/json") {
        auto request = test_support::schemeRequest("main", "ipc", "POST", "/plugin%3Aevent%7Cemit",
                                                   {{"Content-Type", contentType},
                                                    {"Quill-Invoke-Key", kKey},
                                                    {"Origin", localOrigin()},
                                                    {"Quill-Callback", "1"},
                                                    {"Quill-Error", "2"}},
                                                   {body.begin(), body.end()});
        host::PageResponse response;
        bridge->schemeRequest(std::move(request), test_support::respondInto(response));
        return response;
    }
    static std::string bodyOf(const host::PageResponse& response) {
        return std::string(response.body.begin(), response.body.end());
    }

    // Posts `text` and returns the one script the host answered with.
    std::string post(std::string text) {
        host.scripts.clear();
        bridge->postedMessage(test_support::postedMessage("main", text, localOrigin()));
        EXPECT_LE(host.scripts.size(), 1u);
        return host.scripts.empty() ? "(no reply)" : host.scripts.front();
    }
    static std::string envelope(std::string_view payload) {
        return R"({"cmd":"plugin:event|emit","callback":1,"error":2,"__QUILLVANE_INVOKE_KEY__":")" +
               std::string(kKey) + R"(","payload":)" + std::string(payload);
    }
};

TEST_F(BoundsTest, HttpBodySize) {
    // The texts name the bounds the code holds.
    EXPECT_NE(kRequestTooLargeMessage.find(std::to_string(kMaxCallBytes)), std::string::npos);
    EXPECT_NE(kMessageTooLargeMessage.find(std::to_string(kMaxCallBytes)), std::string::npos);
    EXPECT_NE(kJsonTooDeepMessage.find(std::to_string(kMaxJsonDepth)), std::string::npos);
    const std::string prefix = R"({"event":"e")";
    EXPECT_EQ(bodyOf(http(padded(prefix, "}", kMaxCallBytes))), "null");

    const auto over = http(padded(prefix, "}", kMaxCallBytes + 1));
    EXPECT_EQ(over.status, 500);
    EXPECT_EQ(bodyOf(over), kRequestTooLargeMessage);
    // Raw bodies are bounded the same way, before any command reads them.
    EXPECT_EQ(bodyOf(http(std::string(kMaxCallBytes + 1, 'x'), "application/octet-stream")),
              kRequestTooLargeMessage);
    EXPECT_NE(bodyOf(http(std::string(kMaxCallBytes, 'x'), "application/octet-stream"))
                  .find("used a bytes payload"),
              std::string::npos);
}

TEST_F(BoundsTest, PostedMessageSize) {
    const std::string head = envelope("{\"event\":\"e\"}");
    EXPECT_EQ(post(padded(head, "}", kMaxCallBytes)),
              "window.__QUILLVANE_INTERNALS__.runCallback(1, null)");
    // Past the bound the refusal still finds the call's error callback.
    EXPECT_EQ(post(padded(head, "}", kMaxCallBytes + 1)),
              "window.__QUILLVANE_INTERNALS__.runCallback(2, \"posted message is larger than "
              "16777216 bytes\")");
    // ... but only for a call that carries the key.
    std::string wrongKey = padded(head, "}", kMaxCallBytes + 1);
    wrongKey.replace(wrongKey.find(kKey), 20, std::string(20, 'z'));
    EXPECT_EQ(post(wrongKey), "(no reply)");
    // Without readable ids the page learns of it on its console.
    EXPECT_EQ(post(padded(R"({"cmd":"x")", "}", kMaxCallBytes + 1)),
              "console.error(\"posted message is larger than 16777216 bytes\")");
}

TEST_F(BoundsTest, JsonDepth) {
    // The message or body object is level 1, so the payload may nest one level less.
    const std::string deepest = "{\"event\":\"e\",\"payload\":" + nestedArrays(kMaxJsonDepth - 1);
    const std::string tooDeep = "{\"event\":\"e\",\"payload\":" + nestedArrays(kMaxJsonDepth);
    EXPECT_EQ(bodyOf(http(deepest + "}")), "null");
    const auto refused = http(tooDeep + "}");
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(bodyOf(refused), kJsonTooDeepMessage);

    // In a posted message the payload object is level 2.
    const auto payload = [](std::size_t levels) {
        return "{\"event\":\"e\",\"payload\":" + nestedArrays(levels) + "}";
    };
    EXPECT_EQ(post(envelope(payload(kMaxJsonDepth - 2)) + "}"),
              "window.__QUILLVANE_INTERNALS__.runCallback(1, null)");
    EXPECT_EQ(post(envelope(payload(kMaxJsonDepth - 1)) + "}"),
              "window.__QUILLVANE_INTERNALS__.runCallback(2, \"JSON nested deeper than 128 "
              "levels\")");
}

TEST(PageJson, DepthIsCountedForArraysAndObjectsOutsideStrings) {
    EXPECT_TRUE(parsePageJson(nestedArrays(kMaxJsonDepth)));
    EXPECT_EQ(parsePageJson(nestedArrays(kMaxJsonDepth + 1)).error().message, kJsonTooDeepMessage);
    std::string objects;
    for (std::size_t i = 0; i < kMaxJsonDepth + 1; ++i) objects += "{\"a\":";
    objects += "1" + std::string(kMaxJsonDepth + 1, '}');
    EXPECT_EQ(parsePageJson(objects).error().message, kJsonTooDeepMessage);
    objects.erase(0, 5);
    objects.pop_back();
    EXPECT_TRUE(parsePageJson(objects)) << "one level less passes";
    // Far deeper than any stack would take if the value were built and walked.
    EXPECT_EQ(parsePageJson(nestedArrays(1'000'000)).error().message, kJsonTooDeepMessage);
    // Brackets inside strings, escaped quotes included, are text.
    const std::string brackets(kMaxJsonDepth + 1, '[');
    EXPECT_TRUE(parsePageJson("[\"" + brackets + "\"]"));
    EXPECT_TRUE(parsePageJson("[\"\\\"" + brackets + "\"]"));
    EXPECT_FALSE(parsePageJson("[1,"));
}

TEST(PageJson, EnvelopeReadsOnlyTopLevelScalars) {
    const auto read = [](std::string_view text) { return readCallEnvelope(text, "k"); };
    auto envelope =
        read(R"({"payload":{"callback":9,"k":"inner"},"callback":1,"error":2,"k":"key"})");
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->callback, json(1));
    EXPECT_EQ(envelope->error, json(2));
    EXPECT_EQ(envelope->key, json("key"));
    envelope = read(R"({"callback":[1],"error":2,"error":3})");
    ASSERT_TRUE(envelope);
    EXPECT_FALSE(envelope->callback) << "a container is not an id";
    EXPECT_FALSE(envelope->error) << "a repeated field is refused";
    EXPECT_FALSE(envelope->key);
    EXPECT_FALSE(read("[1]"));
    EXPECT_FALSE(read(R"({"callback":1)"));
    EXPECT_TRUE(read("{\"callback\":1," + std::string("\"p\":") + nestedArrays(1'000'000) + "}"));
}

TEST_F(BoundsTest, ListenersPerDocument) {
    const auto listen = [&](const std::string& event) {
        return call("event|listen",
                    json{{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
    };
    const auto errorOf = [](const CommandResult& result) {
        return result ? "(success)" : result.error().message;
    };
    for (std::size_t i = 0; i < ListenerRegistry::kMaxListeners; ++i) {
        ASSERT_TRUE(listen("e")) << i;
    }
    EXPECT_EQ(errorOf(listen("e")), "too many event listeners: a page may hold at most 4096");
    EXPECT_EQ(bridge->listeners().listenerCount("main"), ListenerRegistry::kMaxListeners);

    // The next document starts empty.
    bridge->documentStarted("main");
    EXPECT_TRUE(listen("e"));

    // Names keep their entry after unlisten, so they are bounded on their own.
    bridge->documentStarted("main");
    for (std::size_t i = 0; i < ListenerRegistry::kMaxEventNames; ++i) {
        const CommandResult added = listen("n" + std::to_string(i));
        ASSERT_TRUE(added) << i;
        ASSERT_TRUE(call("event|unlisten", json{{"event", "n" + std::to_string(i)},
                                                {"eventId", json::parse(added->text())}}));
    }
    EXPECT_EQ(errorOf(listen("new")), "too many event names: a page may listen to at most 4096");
    EXPECT_TRUE(listen("n0")) << "a known name still takes listeners";
}

TEST_F(BoundsTest, ResourcesPerPage) {
    const json pixel = {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
    json last;
    for (std::size_t i = 0; i < ResourceTable::kMaxPerOwner; ++i) {
        const CommandResult made = call("image|new", pixel);
        ASSERT_TRUE(made) << i;
        if (i + 1 == ResourceTable::kMaxPerOwner) last = json::parse(made->text());
    }
    EXPECT_EQ(error("image|new", pixel),
              "too many resources: a page may hold at most 16384 (close some first)");
    EXPECT_EQ(error("menu|new", json{{"kind", "Menu"}}),
              "too many resources: a page may hold at most 16384 (close some first)");
    // Closing one makes room for one.
    ok("resources|close", {{"rid", last}});
    ok("image|new", pixel);
    EXPECT_EQ(error("image|new", pixel),
              "too many resources: a page may hold at most 16384 (close some first)");
    // Another web view's page has its own allowance, and a new document starts empty.
    EXPECT_TRUE(bridge->resources().add("other", std::make_shared<Resource>()));
    bridge->documentStarted("main");
    ok("image|new", pixel);
}

// What a page's objects keep is bounded in bytes as well as in count; an image's
// pixels count once however many items show them, for as long as any does.
TEST_F(BoundsTest, BytesPerPage) {
    ResourceTable& table = bridge->resources();
    const std::string tooMuch(ResourceTable::kTooManyBytesMessage);
    const json twoPixels = {
        {"rgba", json::array({1, 2, 3, 4, 5, 6, 7, 8})}, {"width", 1}, {"height", 2}};
    const json onePixel = {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
    // Everything but 8 + 4 bytes is taken.
    auto rest = table.charge("main", ResourceTable::kMaxBytesPerOwner - 12);
    ASSERT_TRUE(rest);
    EXPECT_FALSE(table.charge("main", 13));

    const json image = ok("image|new", twoPixels);
    const json item =
        ok("menu|new", {{"kind", "Icon"}, {"options", {{"text", "ab"}, {"icon", image}}}});
    const json other = ok("menu|new", {{"kind", "Icon"}, {"options", {{"icon", image}}}});
    EXPECT_EQ(table.heldBytes("main"), ResourceTable::kMaxBytesPerOwner - 2)
        << "the items share the image's pixels";
    {
        auto shown = table.get<MenuObject>(item[0].get<std::uint32_t>());
        auto pixels = table.get<Image>(image.get<std::uint32_t>());
        ASSERT_TRUE(shown && pixels);
        EXPECT_EQ((*shown)->icon.get(), (*pixels)->pixels().get());
    }

    EXPECT_EQ(error("image|new", onePixel), tooMuch);
    EXPECT_EQ(error("menu|new", json{{"kind", "MenuItem"}, {"options", {{"text", "abc"}}}}),
              tooMuch);
    EXPECT_EQ(error("menu|set_text", json{{"rid", item[0]}, {"kind", "Icon"}, {"text", "abcde"}}),
              tooMuch);
    EXPECT_EQ(ok("menu|text", json{{"rid", item[0]}, {"kind", "Icon"}}), "ab");
    ok("menu|set_text", json{{"rid", item[0]}, {"kind", "Icon"}, {"text", "abcd"}});
    EXPECT_EQ(table.heldBytes("main"), ResourceTable::kMaxBytesPerOwner);

    // Closing the image leaves its pixels with the items that show them.
    ok("resources|close", {{"rid", image}});
    ok("resources|close", {{"rid", other[0]}});
    EXPECT_EQ(error("image|new", onePixel), tooMuch);
    ok("resources|close", {{"rid", item[0]}});
    EXPECT_EQ(table.heldBytes("main"), ResourceTable::kMaxBytesPerOwner - 12);
    ok("image|new", twoPixels);
    ASSERT_TRUE(rest->resize(0));
    EXPECT_EQ(table.heldBytes("main"), 8u);
    EXPECT_EQ(table.heldBytes("other"), 0u);
}

TEST_F(BoundsTest, ChannelCacheEntries) {
    ChannelDataCache& cache = bridge->channelData();
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < ChannelDataCache::kMaxEntries; ++i) {
        ids.push_back(cache.store("main", std::string("1")));
    }
    EXPECT_EQ(cache.size(), ChannelDataCache::kMaxEntries);
    const auto fetch = [&](std::uint32_t id) {
        Call request;
        request.windowLabel = "main";
        request.webviewLabel = "main";
        request.command = std::string(names::kFetchCommand);
        request.headers = {{"Quill-Channel-Id", std::to_string(id)}};
        request.origin = localOrigin();
        request.invokeKey = kKey;
        std::optional<CommandResult> reply;
        bridge->dispatch(std::move(request), test_support::replyInto(reply));
        // The JSON text the page would get, answer or error.
        return reply.value() ? reply->value().text() : errorJsonText(reply->error());
    };
    EXPECT_EQ(fetch(ids.front()), "1") << "all of the bound is kept";

    cache.store("main", std::string("2"));
    cache.store("main", std::string("3"));
    EXPECT_EQ(cache.size(), ChannelDataCache::kMaxEntries);
    // The oldest left went first; the page's fetch of it is answered, not lost.
    EXPECT_EQ(fetch(ids[1]), "\"data not found\"");
    EXPECT_EQ(fetch(ids[2]), "1");
}

TEST(ChannelCacheBytes, BoundHoldsExactly) {
    ChannelDataCache cache;
    const std::uint32_t big = cache.store("main", Bytes(ChannelDataCache::kMaxBytes - 1, 7));
    const std::uint32_t small = cache.store("main", std::string("1"));
    EXPECT_EQ(cache.bytes(), ChannelDataCache::kMaxBytes) << "all of the bound is kept";
    cache.store("main", std::string("2"));
    EXPECT_FALSE(cache.take(big, "main")) << "one byte over drops the oldest";
    EXPECT_TRUE(cache.take(small, "main"));
    EXPECT_EQ(cache.bytes(), 1u);
}

}  // namespace
}  // namespace quill::bridge::testing
