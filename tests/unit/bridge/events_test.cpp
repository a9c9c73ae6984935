/*
 * Checks the parts of the event system on their own, with no bridge: valid names, addresses to and
 * from JSON, the choice of listeners, and the script texts for the page. Choosing listeners takes
 * two steps: targetReaches or windowEventReaches decides about one listener's address, and the
 * registry's select applies such a test to a name's listeners and groups the ids by web view.
 */
#include "bridge/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>

#include "config/supplementary_alnum.h"

namespace quill::bridge {
namespace {

using Kind = EventAddress::Kind;

TEST(EventNames, LettersDigitsAndFourMarks) {
    // Letters and digits above U+FFFF count too (Deseret, mathematical letters and
    // digits, a CJK extension B ideograph); emoji and tag characters do not.
    for (const char* name : {"", "a", "quill://resize", "room-joined/a:b_c", "Ação9", "事件",
                             "\U00010400", "x\U0001D400\U0001D7CE", "\U00020000-1"}) {
        // The empty name passes too, as it holds no character that breaks the rule.
        EXPECT_TRUE(isValidEventName(name)) << name;
    }
    // One bad character is enough to refuse a name, and so is a byte such as \xff that is not
    // valid UTF-8.
    for (const char* name :
         {"a b", "a.b", "a!", "\t", "a\xff", "x😀", "a\U000E0041", "\U0001F100", "\U00010100"}) {
        EXPECT_FALSE(isValidEventName(name)) << name;
    }
}

#ifndef _WIN32
// The table both builds read above U+FFFF is glibc's own classification.
TEST(EventNames, SupplementaryTableMatchesTheUtf8Locale) {
    // The std::locale constructor throws when the system lacks this locale, so the test needs it
    // installed.
    const std::locale utf8("C.UTF-8");
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(utf8);
    std::size_t letters = 0;
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        // The cast keeps the whole code point because wchar_t has 32 bits here. On Windows it has
        // 16, so this comparison would not work there.
        const bool expected = ctype.is(std::ctype_base::alnum, static_cast<wchar_t>(c));
        // ASSERT stops at the first difference; the loop runs over more than a million code
        // points.
        ASSERT_EQ(isSupplementaryAlphanumeric(c), expected) << std::hex << std::uint32_t(c);
        letters += expected;
    }
    // Without this, a locale that knows no letters up here would agree with an empty table and the
    // test would pass.
    EXPECT_GT(letters, 80000u);
    // The table covers the range above U+FFFF alone, so a plain letter gives false.
    EXPECT_FALSE(isSupplementaryAlphanumeric(U'a'));
}
#endif

TEST(EventAddresses, JsonFormBothWays) {
    const struct {
        nlohmann::json json;
        EventAddress address;
    } cases[] = {
        {{{"kind", "Any"}}, {Kind::Any, ""}},
        {{{"kind", "App"}}, {Kind::App, ""}},
        {{{"kind", "AnyLabel"}, {"label", "main"}}, {Kind::AnyLabel, "main"}},
        {{{"kind", "Window"}, {"label", "main"}}, {Kind::Window, "main"}},
        {{{"kind", "Webview"}, {"label", "w"}}, {Kind::Webview, "w"}},
        {{{"kind", "WebviewWindow"}, {"label", "m"}}, {Kind::WebviewWindow, "m"}},
    };
    // One table serves both directions, so reading and writing must agree on the form. Any and App
    // are written without a label field and read back with an empty label.
    for (const auto& c : cases) {
        auto parsed = parseEventAddress(c.json);
        ASSERT_TRUE(parsed) << c.json.dump();
        EXPECT_EQ(*parsed, c.address);
        EXPECT_EQ(eventAddressJson(c.address), c.json);
    }
    // In turn: not an object, no kind, an unknown kind, a label missing, a label that is no
    // string, and a kind that is no string.
    for (const char* bad : {R"("Any")", R"({})", R"({"kind":"Everyone"})", R"({"kind":"Window"})",
                            R"({"kind":"Window","label":3})", R"({"kind":1})"}) {
        EXPECT_FALSE(parseEventAddress(nlohmann::json::parse(bad))) << bad;
    }
}

TEST(ListenerSelection, EmitToFollowsTheTargetTable) {
    // The table below refers to these by position, so a new listener belongs at the end.
    const std::vector<EventAddress> listeners = {
        {Kind::Any, ""},           {Kind::App, ""},         {Kind::AnyLabel, "main"},
        {Kind::Window, "main"},    {Kind::Webview, "main"}, {Kind::WebviewWindow, "main"},
        {Kind::AnyLabel, "other"}, {Kind::Window, "other"},
    };
    // Which of the listeners above each target reaches, by index.
    const struct {
        EventAddress target;
        std::vector<int> reached;
    } cases[] = {
        {{Kind::Any, ""}, {0}},
        {{Kind::App, ""}, {1}},
        {{Kind::AnyLabel, "main"}, {0, 2, 3, 4, 5}},
        {{Kind::Window, "main"}, {0, 2, 3}},
        {{Kind::Webview, "main"}, {0, 2, 4}},
        {{Kind::WebviewWindow, "main"}, {0, 2, 5}},
        {{Kind::Window, "other"}, {0, 6, 7}},
    };
    // A target with a label reaches the Any listeners, the AnyLabel ones with that label, and
    // those of its own kind and label. Window main gives 0, 2 and 3: the kinds of 4 and 5 differ,
    // and 6 and 7 have another label. An AnyLabel target reaches each labelled kind.
    for (const auto& c : cases) {
        std::vector<int> reached;
        for (int i = 0; i < static_cast<int>(listeners.size()); ++i) {
            if (targetReaches(c.target, listeners[static_cast<std::size_t>(i)]))
                reached.push_back(i);
        }
        EXPECT_EQ(reached, c.reached) << eventAddressJson(c.target).dump();
    }
    std::vector<int> windowEvent;
    for (int i = 0; i < static_cast<int>(listeners.size()); ++i) {
        if (windowEventReaches("main", listeners[static_cast<std::size_t>(i)])) {
            windowEvent.push_back(i);
        }
    }
    // Window events follow a rule of their own: the AnyLabel listener at 2 and the Webview one at
    // 4 are left out, although both carry the label main.
    EXPECT_EQ(windowEvent, (std::vector<int>{0, 3, 5}));
}

TEST(ListenerRegistryTest, SelectsPerWebviewAndKeepsEmptyEntries) {
    ListenerRegistry registry;
    ASSERT_TRUE(registry.add("main", "e", 1, EventAddress::any()));
    ASSERT_TRUE(registry.add("main", "e", 2, EventAddress::window("main")));
    ASSERT_TRUE(registry.add("other", "f", 3, EventAddress::any()));
    // The predicate accepts every address, so other is missing here because it listens to another
    // name.
    auto all = registry.select("e", [](const EventAddress&) { return true; });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].webviewLabel, "main");
    EXPECT_EQ(all[0].eventIds, (std::vector<std::uint32_t>{1, 2}));

    registry.remove("main", "e", 1);
    registry.remove("main", "e", 2);
    auto none = registry.select("e", [](const EventAddress&) { return true; });
    ASSERT_EQ(none.size(), 1u) << "the web view still has its entry for the name";
    EXPECT_TRUE(none[0].eventIds.empty());
    EXPECT_TRUE(registry.select("unknown", [](const EventAddress&) { return true; }).empty());

    // Unlike remove, this takes the entry for the name away as well as its ids.
    registry.dropWebview("other");
    EXPECT_EQ(registry.listenerCount("other"), 0u);
    EXPECT_TRUE(registry.select("f", [](const EventAddress&) { return true; }).empty());
}

TEST(EventScripts, DeliveryScriptText) {
    // The payload is JSON text already and goes into the script unchanged; an absent one is
    // written as null.
    EXPECT_EQ(
        deliveryScript("quill://resize", std::string(R"({"width":1,"height":2})"), {4, 9}),
        "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
        "fn && fn({event: 'quill://resize', payload: {\"width\":1,\"height\":2}}, [4,9]) })()");
    EXPECT_EQ(deliveryScript("e", std::nullopt, {}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'e', payload: null}, []) })()");
}

TEST(EventScripts, ListenScriptRecordsTargetAndHandler) {
    // 12 is the listener's id, the key under the event name, and 77 is the page's handler.
    const std::string script = listenScript("a:b", 12, EventAddress::window("main"), 77);
    EXPECT_NE(script.find("__internal_unstable_listeners_object_id__"), std::string::npos);
    // An object without a prototype has no inherited properties that an event name could collide
    // with.
    EXPECT_NE(script.find("Object.create(null)"), std::string::npos);
    EXPECT_NE(script.find(R"(listeners["a:b"], '12')"), std::string::npos) << script;
    EXPECT_NE(script.find(R"(target: {"kind":"Window","label":"main"}, handlerId: 77)"),
              std::string::npos)
        << script;
    // JavaScript can delete a property made by defineProperty only if it is configurable.
    EXPECT_NE(script.find("configurable: true"), std::string::npos);
}

}  // namespace
}  // namespace quill::bridge
