/*
 * Runs the app, image and resource commands as a page would, and tests Image and ResourceTable
 * directly. What a page creates is kept in a table and named by a numeric id in later calls. An id
 * ends when it is closed, or when its document is replaced or its web view destroyed. From then on
 * a command using it fails with "The resource id N is invalid."
 */
#include "bridge/commands/image_model.h"
#include "command_fixture.h"

namespace quill::bridge::testing {
namespace {

using nlohmann::json;

TEST_F(CommandTest, AppIdentity) {
    // ok returns the reply parsed as JSON, so strings compare directly and a JSON null equals
    // nullptr.
    EXPECT_EQ(ok("app|name"), "Quillvane");
    EXPECT_EQ(ok("app|version"), "0.1.1");
    EXPECT_EQ(ok("app|identifier"), "org.quillvane.desktop");
    EXPECT_EQ(ok("app|shell_version"), "0.1.1");
    EXPECT_EQ(ok("app|supports_multiple_windows"), true);
    // The test executable carries no package marker.
    EXPECT_EQ(ok("app|bundle_type"), nullptr);
}

TEST_F(CommandTest, AppListenersAreKeptUntilRemoved) {
    const json id =
        ok("app|register_listener", {{"event", "reopen"}, {"handler", "__CHANNEL__:7"}});
    ASSERT_TRUE(id.is_number_unsigned());
    // The id counts only together with the event it was registered for. The refused call leaves
    // the listener in place, as the successful removal after it shows.
    EXPECT_EQ(error("app|remove_listener", json{{"event", "other"}, {"id", id}}),
              "The resource id " + id.dump() + " is invalid.");
    EXPECT_EQ(ok("app|remove_listener", {{"event", "reopen"}, {"id", id}}), nullptr);
    EXPECT_EQ(error("app|remove_listener", json{{"event", "reopen"}, {"id", id}}),
              "The resource id " + id.dump() + " is invalid.");
    // The handler must be a channel string with its prefix. The parser's own message is wrapped
    // with the argument and command names.
    EXPECT_EQ(error("app|register_listener", json{{"event", "reopen"}, {"handler", "7"}}),
              "invalid args `handler` for command `register_listener`: invalid channel string");
}

TEST(ImageModel, SizesAreChecked) {
    // An image needs width * height * 4 bytes, so 2x2 needs 16. Zero is refused on its own, since
    // 0x2 would otherwise match empty data. The last two sizes guard the multiplication:
    // 0x40000000 * 4 is 2^32, which is 0 in 32 bits. Both report the size rather than the 4 bytes
    // supplied, so the size is judged before the data length.
    const struct {
        std::size_t bytes;
        std::uint32_t width, height;
        std::string message;  // empty: accepted
    } cases[] = {
        {16, 2, 2, ""},
        {15, 2, 2, "image data has 15 bytes but a 2x2 RGBA image needs 16"},
        {0, 0, 2, "image width and height must not be zero"},
        {4, 0xFFFFFFFF, 0xFFFFFFFF, "image size 4294967295x4294967295 is too large"},
        {4, 0x40000000, 4, "image size 1073741824x4 is too large"},
    };
    for (const auto& c : cases) {
        auto image = Image::fromRgba(std::vector<std::uint8_t>(c.bytes), c.width, c.height);
        if (c.message.empty()) {
            EXPECT_TRUE(image) << image.error().message;
        } else {
            ASSERT_FALSE(image);
            EXPECT_EQ(image.error().message, c.message);
        }
    }
}

TEST_F(CommandTest, ImagesLiveInTheResourceTable) {
    const json rid =
        ok("image|new", {{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}});
    // The pixels come back as raw bytes, for which ok would return nullptr, so the test uses call.
    CommandResult bytes = call("image|rgba", json{{"rid", rid}});
    ASSERT_TRUE(bytes && bytes->isBytes());
    EXPECT_EQ(bytes->data(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ok("image|size", {{"rid", rid}}), (json{{"width", 2}, {"height", 1}}));
    EXPECT_EQ(error("image|new", json{{"rgba", {1, 256}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `new`: invalid value: 256, expected a byte (0 to "
              "255)");
    // A raw bytes body has no named keys, so the first argument looked up is the one reported.
    EXPECT_EQ(error("image|new", Bytes{1, 2}),
              "invalid args `rgba` for command `new`: command new expected a value for key rgba "
              "but the IPC call used a bytes payload");
    EXPECT_NE(error("image|from_bytes").find("decoding image files is not supported"),
              std::string::npos);
    EXPECT_NE(error("image|from_path").find("decoding image files is not supported"),
              std::string::npos);

    // One close command serves objects of different kinds. Closing twice and using the image
    // afterwards fail alike.
    EXPECT_EQ(ok("resources|close", {{"rid", rid}}), nullptr);
    const std::string invalid = "The resource id " + rid.dump() + " is invalid.";
    EXPECT_EQ(error("resources|close", json{{"rid", rid}}), invalid);
    EXPECT_EQ(error("image|size", json{{"rid", rid}}), invalid);
}

TEST_F(CommandTest, PageObjectsGoWithTheirDocument) {
    ok("image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
    // The item written inline gets a resource of its own, so the three commands leave four: image,
    // menu, item and tray.
    ok("menu|new", {{"kind", "Menu"}, {"options", {{"items", {{{"text", "a"}}}}}}});
    ok("tray|new", {{"options", {{"id", "t"}}}});
    EXPECT_EQ(bridge->resources().size(), 4u);
    EXPECT_EQ(desktop.trays.size(), 1u);
    // A reload, many times over: nothing piles up, and the tray icon goes too.
    for (int i = 0; i < 3; ++i) {
        // A new document in the same web view drops what the former one made. The tray id "t" is
        // free again too, or the next tray|new would be refused as a duplicate.
        bridge->documentStarted("main");
        EXPECT_EQ(bridge->resources().size(), 0u);
        EXPECT_TRUE(desktop.trays.empty());
        ok("tray|new", {{"options", {{"id", "t"}}}});
    }
    // The last pass left a tray behind, so this shows that destroying the web view clears
    // resources as a reload does.
    bridge->webviewDestroyed("main");
    EXPECT_EQ(bridge->resources().size(), 0u);
}

TEST(ResourceTable, IdsAreNotReusedAndOwnersAreSeparate) {
    struct Thing final : Resource {};
    ResourceTable table;
    const auto a = table.add("one", std::make_shared<Thing>()).value();
    const auto b = table.add("two", std::make_shared<Thing>()).value();
    // Closing a before adding c gives the table a free id it could hand out again, and it must
    // not.
    ASSERT_TRUE(table.close(a));
    const auto c = table.add("one", std::make_shared<Thing>()).value();
    EXPECT_NE(c, a);
    // c goes with its owner "one", while b, owned by "two", stays.
    table.dropOwner("one");
    EXPECT_FALSE(table.get<Thing>(c));
    EXPECT_TRUE(table.get<Thing>(b));
    EXPECT_EQ(table.close(a).error().message,
              "The resource id " + std::to_string(a) + " is invalid.");
}

}  // namespace
}  // namespace quill::bridge::testing
