// The DevTools protocol client without a browser: framing, decoding, replies
// matched to commands, events routed by session.
#include <gtest/gtest.h>

#include "base/unicode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engines/chromium/devtools/devtools_client.h"
#include "engines/chromium/devtools/devtools_frames.h"
#include "engines/chromium/devtools/devtools_protocol.h"

namespace quill::host::devtools {
namespace {

using namespace std::string_literals;

// What a reader makes of the pieces: each message, or "!" and the error.
std::vector<std::string> readPieces(const std::vector<std::string>& pieces,
                                    std::size_t bound = 16) {
    // The bound counts the bytes of one message without its closing NUL: with 16, a message of 16
    // bytes passes and one of 17 does not.
    FrameReader reader(bound);
    std::vector<std::string> out;
    for (const auto& piece : pieces) {
        // One `feed` may call back several times, once, or not at all, depending on how many
        // messages end within the piece.
        reader.feed(piece, [&](Result<std::string> message) {
            out.push_back(message ? *message : "!" + message.error().message);
        });
    }
    // Called once after the last piece. An unfinished message can be told from one still arriving
    // only when the stream is known to have ended.
    if (auto end = reader.finish(); !end) out.push_back("!" + end.error().message);
    return out;
}

TEST(FrameReader, CutsTheStreamIntoMessagesWhateverTheReads) {
    const std::string tooLarge = "!" + std::string(kIncomingTooLargeMessage);
    // `pieces` are the separate reads, in order. `expected` lists messages and errors together, so
    // their order is checked too.
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> expected;
    };
    // The `s` suffix keeps the NULs inside the literals, where a plain C string would end at the
    // first. Two NULs in a row give an empty message, which is reported and not skipped. In the
    // last case 0 bytes are unread because the 20 oversized bytes were thrown away, yet the
    // message still counts as unfinished.
    const std::vector<Case> cases = {
        {"one message", {"{\"a\":1}\0"s}, {"{\"a\":1}"}},
        {"several in one read", {"one\0two\0\0three\0"s}, {"one", "two", "", "three"}},
        {"split across reads", {"on"s, "e\0t"s, "wo"s, "\0"s}, {"one", "two"}},
        {"NUL alone in a read", {"abc", "\0"s, "def\0"s}, {"abc", "def"}},
        {"exactly at the bound", {std::string(16, 'x') + '\0'}, {std::string(16, 'x')}},
        // An oversized message is reported once and skipped up to its end; the
        // next message reads normally.
        {"past the bound in one read", {std::string(17, 'x') + "\0ok\0"s}, {tooLarge, "ok"}},
        {"past the bound over reads",
         {std::string(10, 'x'), std::string(10, 'x'), std::string(10, 'x'), "\0next\0"s},
         {tooLarge, "next"}},
        {"truncated at the end",
         {"done\0half"s},
         {"done", "!the browser's pipe ended inside a message (4 bytes unread)"}},
        {"oversized and truncated",
         {std::string(20, 'x')},
         {tooLarge, "!the browser's pipe ended inside a message (0 bytes unread)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readPieces(c.pieces), c.expected) << c.name;
    }
    // Byte by byte gives the same messages as one read.
    const std::string stream = "{\"id\":1}\0{\"method\":\"x\"}\0"s;
    std::vector<std::string> bytes;
    // Builds each string from a count and a character, so the NUL becomes a piece of one byte and
    // not an empty string.
    for (char c : stream) bytes.emplace_back(1, c);
    EXPECT_EQ(readPieces(bytes), (std::vector<std::string>{"{\"id\":1}", "{\"method\":\"x\"}"}));
}

TEST(DecodeMessage, TellsRepliesEventsAndBrokenMessagesApart) {
    struct Case {
        const char* text;
        const char* error;  // null: decodes
    };
    // An `id` field makes a message a reply and a text `method` makes it an event. After that each
    // part is checked for its type: the id must be a number that is not negative, and the result
    // and the parameters must be objects. Parameters may be missing altogether, but not be
    // something else.
    const Case cases[] = {
        {"not json", "browser message is not JSON"},
        {"[1]", "browser message is not a JSON object"},
        {"{\"foo\":1}", "browser message is neither a reply nor an event"},
        {"{\"id\":-1,\"result\":{}}", "browser reply has no command id"},
        {"{\"id\":\"1\",\"result\":{}}", "browser reply has no command id"},
        {"{\"id\":1,\"result\":[]}", "browser reply has a malformed result"},
        {"{\"id\":1,\"error\":\"x\"}", "browser reply has a malformed error"},
        {"{\"method\":\"A.b\",\"params\":3}", "browser event has malformed parameters"},
        {"{\"method\":7}", "browser message is neither a reply nor an event"},
        {"{\"id\":1,\"result\":{}}", nullptr},
        {"{\"method\":\"A.b\"}", nullptr},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeMessage(c.text);
        if (c.error) {
            // Has to be an ASSERT, because a decoded message has no error to read on the next
            // line.
            ASSERT_FALSE(decoded) << c.text;
            EXPECT_EQ(decoded.error().message, c.error) << c.text;
        } else {
            EXPECT_TRUE(decoded) << c.text;
        }
    }
    const auto event = decodeMessage(R"({"method":"Page.frameNavigated","sessionId":"S"})");
    ASSERT_TRUE(event);
    // `std::get` throws if the message was decoded as a reply, so the kind is checked here as
    // well.
    const auto& e = std::get<Event>(*event);
    EXPECT_EQ(e.method, "Page.frameNavigated");
    EXPECT_EQ(e.sessionId, "S");
    // The message had no `params`. An empty object stands in for it, so handlers can look up
    // fields without first checking that there are any.
    EXPECT_TRUE(e.params.is_object());
}

// A page can post a string with a lone surrogate; the browser writes it as an
// escape that JSON readers refuse, and the message would be lost.
TEST(DecodeMessage, ReadsLoneSurrogatesAsTheReplacementCharacter) {
    struct Case {
        const char* payload;   // as the browser writes it inside the string
        const char* expected;  // UTF-8
    };
    const Case cases[] = {
        {R"(a\ud800b)",
         "a\xEF\xBF\xBD"
         "b"},
        {R"(\udc00)", "\xEF\xBF\xBD"},
        {R"(\ud800\ud800\udc00)", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a pair stays itself
        {R"(\\ud800)", "\\ud800"},                // an escaped backslash, no escape
        {R"(x\ud800)", "x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // The message is joined as text so that the escapes reach the decoder as written. Building
        // it as a Json value would escape the backslashes again.
        const std::string text =
            std::string(R"({"method":"Runtime.bindingCalled","params":{"payload":")") + c.payload +
            "\"}}";
        const auto decoded = decodeMessage(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(std::get<Event>(*decoded).params.at("payload"), c.expected) << text;
    }
    // A proper pair and an escaped backslash need no change, and the function says so with a false
    // result.
    EXPECT_FALSE(replaceLoneSurrogateEscapes(R"({"a":"\ud83d\ude00 \\ud800"})"));
}

struct ClientFixture : ::testing::Test {
    // Both vectors are declared before `client`, whose callbacks write to them, so they exist
    // before it and outlive it.
    std::vector<std::string> written;
    std::vector<std::string> problems;
    Client client{[this](std::string framed) { written.push_back(std::move(framed)); },
                  [this](std::string_view problem) { problems.emplace_back(problem); }};

    // Adds the NUL that ends a message, so each call delivers one whole message. It is added as a
    // character, since appending the literal `"\0"` would add nothing.
    void browserSends(const std::string& text) { client.receive(text + '\0'); }
};

TEST_F(ClientFixture, MatchesRepliesToTheirCommandsInAnyOrder) {
    std::vector<std::string> results;
    // The returned callback runs after `record` has returned, so it copies the `name` pointer and
    // refers only to `results`, which lives as long as the test.
    const auto record = [&](const char* name) {
        return [&results, name](Result<Json> reply) {
            results.push_back(std::string(name) + " " +
                              (reply ? reply->dump() : reply.error().message));
        };
    };
    client.send("Page.enable", Json::object(), "S1", record("enable"));
    client.send("Page.navigate", {{"url", "about:blank"}}, "", record("navigate"));
    client.send("Target.getTargets", Json::object(), "", record("targets"));
    ASSERT_EQ(written.size(), 3u);
    // Ids start at 1 and go up by one per command, and the closing NUL is part of what is written.
    // A session goes in as `sessionId`. The next command has an empty one, and there the field is
    // left out and not sent empty.
    EXPECT_EQ(written[0],
              "{\"id\":1,\"method\":\"Page.enable\",\"params\":{},\"sessionId\":\"S1\"}\0"s);
    EXPECT_EQ(written[1],
              "{\"id\":2,\"method\":\"Page.navigate\",\"params\":{\"url\":\"about:blank\"}}\0"s);
    // Counts commands sent and not yet answered.
    EXPECT_EQ(client.waitingCommands(), 3u);

    // Two replies and an event in one read, the later command's reply first.
    client.receive(
        "{\"id\":2,\"error\":{\"code\":-32000,\"message\":\"Cannot navigate to invalid URL\"}}\0"
        "{\"method\":\"Page.loadEventFired\",\"params\":{}}\0"
        "{\"id\":1,\"result\":{},\"sessionId\":\"S1\"}\0"s);
    // No command has the id 99. That is reported as a problem and no callback runs, so a stray
    // reply cannot complete the wrong command.
    browserSends(R"({"id":99,"result":{}})");
    // The order is that of the replies, not of the commands. A refusal is turned into an error
    // that names the method, which the browser's reply does not contain; the client has to
    // remember it with the id.
    EXPECT_EQ(results, (std::vector<std::string>{
                           "navigate the browser refused Page.navigate: Cannot navigate to "
                           "invalid URL (-32000)",
                           "enable {}"}));
    EXPECT_EQ(problems, std::vector<std::string>{"browser reply to unknown command 99"});

    // The pipe ends: the command still waiting fails once, later ones at once.
    client.receive("{\"id\":3,");
    // Closing does two things: it reports the unfinished message, here the 8 bytes of `{"id":3,`,
    // and fails `Target.getTargets`, which would otherwise wait for ever.
    client.close("the browser exited");
    // After closing, a command fails through its own callback during the call. Nothing is written,
    // so the count below is still 3.
    client.send("Page.reload", Json::object(), "", record("reload"));
    EXPECT_EQ(results[2], "targets no reply to Target.getTargets: the browser exited");
    EXPECT_EQ(results[3], "reload the browser exited");
    EXPECT_EQ(problems.back(), "the browser's pipe ended inside a message (8 bytes unread)");
    EXPECT_EQ(written.size(), 3u);
    // The failed commands are no longer held, so none of their callbacks can run a second time.
    EXPECT_EQ(client.waitingCommands(), 0u);
}

TEST_F(ClientFixture, RoutesEventsBySessionThenToTheCatchAll) {
    std::vector<std::string> seen;
    // Each entry records which handler ran, the event's session and its number, so the list below
    // shows both the route and the order.
    const auto handler = [&](const char* name) {
        return [&seen, name](const Event& event) {
            seen.push_back(std::string(name) + ":" + event.sessionId + ":" +
                           event.params.value("n", std::string()));
        };
    };
    client.onEvent("A", "Runtime.bindingCalled", handler("a"));
    client.onEvent("B", "Runtime.bindingCalled", handler("b"));
    client.onAnyEvent("Runtime.bindingCalled", handler("any"));
    client.onEvent("", "Target.targetDestroyed", handler("browser"));

    // Session B has a handler of its own. The catch-all does not see this event too; it gets
    // events that no session handler took, such as the one from C below.
    browserSends(R"({"method":"Runtime.bindingCalled","sessionId":"B","params":{"n":"1"}})");
    browserSends(R"({"method":"Runtime.bindingCalled","sessionId":"A","params":{"n":"2"}})");
    browserSends(R"({"method":"Runtime.bindingCalled","sessionId":"C","params":{"n":"3"}})");
    browserSends(R"({"method":"Target.targetDestroyed","params":{"n":"4"}})");
    // Only the browser's own session has a handler for this one.
    browserSends(R"({"method":"Target.targetDestroyed","sessionId":"A","params":{"n":"5"}})");
    // Removes the handlers of session A and nothing else. A later event from A then falls to the
    // catch-all, which gives `any:A:6`.
    client.forgetSession("A");
    browserSends(R"({"method":"Runtime.bindingCalled","sessionId":"A","params":{"n":"6"}})");
    // There is no entry for event 5: the handler under the empty session does not stand for other
    // sessions, and there is no catch-all for that method.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"b:B:1", "a:A:2", "any:C:3", "browser::4", "any:A:6"}));
    // An event without a handler is normal and is not reported as a problem.
    EXPECT_TRUE(problems.empty());
}

// A handler reads a field the browser sent with another type than the protocol's:
// that message is dropped with a line, and the next one is routed as usual.
TEST_F(ClientFixture, DropsAMessageWhoseFieldsAHandlerCannotRead) {
    std::vector<std::string> sessions;
    client.onAnyEvent("Target.detachedFromTarget", [&](const Event& event) {
        // The default of `value` serves a missing field only. A field of another type makes it
        // throw before `push_back`, so the first message adds nothing. The client has to catch
        // this, or one bad message would end the reading.
        sessions.push_back(event.params.value("sessionId", std::string()));
    });
    browserSends(R"({"method":"Target.detachedFromTarget","params":{"sessionId":{"a":1}}})");
    browserSends(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"S"}})");
    EXPECT_EQ(sessions, std::vector<std::string>{"S"});
    ASSERT_EQ(problems.size(), 1u);
    // Just the start is compared, since the line goes on with detail that the test does not fix.
    EXPECT_TRUE(problems[0].starts_with("browser message with a field of an unexpected type: "))
        << problems[0];
}

TEST_F(ClientFixture, ReadsTypedResultsOrSaysWhatIsMissing) {
    std::vector<std::string> got;
    // `call` turns the reply into the named type before the callback runs. Two equal calls are
    // made so that one can get a good reply and the other a faulty one.
    client.call<AttachedSession>(
        "Target.attachToTarget", Json::object(), "", [&](Result<AttachedSession> attached) {
            got.push_back(attached ? attached->sessionId : attached.error().message);
        });
    client.call<AttachedSession>(
        "Target.attachToTarget", Json::object(), "", [&](Result<AttachedSession> attached) {
            got.push_back(attached ? attached->sessionId : attached.error().message);
        });
    // Used for two commands whose replies have the same shape, and prints all the fields that
    // matter, so defaults show up in the text.
    const auto windowRead = [&](Result<BrowserWindow> window) {
        got.push_back(window
                          ? std::to_string(window->windowId) + " " + std::to_string(window->width) +
                                "x" + std::to_string(window->height) + " " + window->state
                          : window.error().message);
    };
    client.call<BrowserWindow>("Browser.getWindowForTarget", Json::object(), "", windowRead);
    client.call<EvaluatedValue>(
        "Runtime.evaluate", Json::object(), "S", [&](Result<EvaluatedValue> value) {
            got.push_back(value ? value->value.dump() : value.error().message);
        });
    browserSends(R"({"id":1,"result":{"sessionId":"7F"}})");
    // The field is called `session` here and not `sessionId`. The error names the command and the
    // missing field.
    browserSends(R"({"id":2,"result":{"session":"7F"}})");
    // These bounds carry no `windowState`, and the state is then read as `normal`.
    browserSends(
        R"({"id":3,"result":{"windowId":5,"bounds":{"left":1,"top":2,"width":1180,"height":800}}})");
    // The command itself succeeded, but `exceptionDetails` means the script threw. That has to
    // come out as an error, or the caller would take the thrown object for the script's value.
    browserSends(
        R"({"id":4,"result":{"result":{"type":"object"},"exceptionDetails":{"text":"Uncaught"}}})");
    // A maximized window's bounds may leave out its place; its state says why.
    client.call<BrowserWindow>("Browser.getWindowBounds", Json::object(), "", windowRead);
    // Width and height are missing and are read as 0, so the result is `5 0x0 maximized` and not
    // an error.
    browserSends(R"({"id":5,"result":{"windowId":5,"bounds":{"windowState":"maximized"}}})");
    EXPECT_EQ(got, (std::vector<std::string>{
                       "7F", "Target.attachToTarget's reply has no `sessionId`",
                       "5 1180x800 normal", "the script threw: Uncaught", "5 0x0 maximized"}));
}

TEST(EncodeBase64, GivesTheStandardTextForEveryLength) {
    // RFC 4648, section 10, then every character of the alphabet and bytes with
    // the high bit set.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"foobarfoobar", "Zm9vYmFyZm9vYmFy"},
        {"\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97"
         "\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
         "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf"s,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
        {"\xff\xfe\xfd\x00\x80"s, "//79AIA="},
    };
    // The long case walks through all 64 characters: its first bytes 00 10 83 split into the
    // six-bit values 0, 1, 2, 3, which give `ABCD`. The last case starts with ff fe fd, which
    // split into 63, 63, 59, 61 and give `//79`; signed bytes would spoil this.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(encodeBase64(bytes), text) << text;
    // Four characters for every three bytes or part of them, whatever the length
    // (the string grows out of its short buffer on the way).
    for (std::size_t size = 0; size <= 100; ++size) {
        const std::string text = encodeBase64(std::string(size, 'a'));
        // The division rounds up to whole groups of three: 0 bytes give 0 characters, 1 gives 4, 3
        // give 4, and 4 give 8.
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4) << size;
        // A NUL would mean that a place was made for a character and never filled, which the size
        // check alone would miss.
        EXPECT_EQ(text.find('\0'), std::string::npos) << size;
    }
    // The binary form says the same as the text form.
    const std::vector<std::uint8_t> body = {'f', 'o', 'o', 'b', 'a'};
    EXPECT_EQ(encodeBase64(body), "Zm9vYmE=");
}

}  // namespace
}  // namespace quill::host::devtools
