#include "bridge/posted_transport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bridge/call_limits.h"

namespace quill::bridge {
namespace {

constexpr const char* kValid =
    R"({"cmd":"plugin:event|emit","callback":1,"error":2,"payload":{"event":"x"},)"
    R"("options":{"headers":{"Quill-Channel-Id":"5"},"customProtocolIpcBlocked":true},)"
    R"("__QUILLVANE_INVOKE_KEY__":"k"})";

TEST(PostedParser, ReadsEveryField) {
    auto call = readPostedCall(kValid);
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(call->command, "plugin:event|emit");
    EXPECT_EQ(call->callback, 1u);
    EXPECT_EQ(call->error, 2u);
    EXPECT_EQ(std::get<nlohmann::json>(call->body), (nlohmann::json{{"event", "x"}}));
    EXPECT_EQ(findHeader(call->headers, "Quill-Channel-Id"), "5");
    EXPECT_TRUE(call->customProtocolIpcBlocked);
    EXPECT_EQ(call->invokeKey, "k");
}

// JSON.stringify keeps a lone surrogate as an escape; such a call is read with
// U+FFFD in its place instead of being lost for want of its ids.
TEST(PostedParser, ReadsLoneSurrogatesAsTheReplacementCharacter) {
    const auto call = readPostedCall(
        R"({"cmd":"plugin:event|emit","callback":1,"error":2,"payload":{"event":"a\ud800b"},)"
        R"("options":null,"__QUILLVANE_INVOKE_KEY__":"k"})");
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(std::get<nlohmann::json>(call->body), (nlohmann::json{{"event",
                                                                     "a\xEF\xBF\xBD"
                                                                     "b"}}));
    EXPECT_EQ(call->callback, 1u);
}

TEST(PostedParser, OptionsMayBeMissingOrNullAndUnknownFieldsAreIgnored) {
    for (const char* text :
         {R"({"cmd":"c","callback":1,"error":2,"payload":null,"__QUILLVANE_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2,"payload":[],"options":null,"extra":{"x":1},)"
          R"("__QUILLVANE_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2,"payload":0,"options":{},)"
          R"("__QUILLVANE_INVOKE_KEY__":"k"})",
          // Only top-level keys must be unique; the payload's are its own.
          R"({"cmd":"c","callback":1,"error":2,"payload":{"cmd":1,"cmd":[{"cmd":2}]},)"
          R"("__QUILLVANE_INVOKE_KEY__":"k"})"}) {
        auto call = readPostedCall(text);
        ASSERT_TRUE(call) << text << ": " << call.error().message;
        EXPECT_FALSE(call->customProtocolIpcBlocked);
        EXPECT_TRUE(call->headers.empty());
    }
}

TEST(PostedParser, RefusesMalformedMessages) {
    const struct {
        std::string text;
        std::string messagePart;
    } cases[] = {
        {"not json", "parse error"},
        {"[1]", "invalid type"},
        {R"({"callback":1,"error":2,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "missing field `cmd`"},
        {R"({"cmd":"c","error":2,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "missing field `callback`"},
        {R"({"cmd":"c","callback":1,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "missing field `error`"},
        {R"({"cmd":"c","callback":1,"error":2,"__QUILLVANE_INVOKE_KEY__":"k"})",
         "missing field `payload`"},
        {R"({"cmd":"c","callback":1,"error":2,"payload":{}})",
         "missing field `__QUILLVANE_INVOKE_KEY__`"},
        {R"({"cmd":"c","cmd":"d","callback":1,"error":2,"payload":{},)"
         R"("__QUILLVANE_INVOKE_KEY__":"k"})",
         "duplicate field `cmd`"},
        {R"({"payload":[{"error":1}],"cmd":"c","callback":1,"error":2,"error":3,)"
         R"("__QUILLVANE_INVOKE_KEY__":"k"})",
         "duplicate field `error`"},
        {R"({"cmd":"c","callback":-1,"error":2,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "expected u32"},
        {R"({"cmd":"c","callback":4294967296,"error":2,"payload":{},)"
         R"("__QUILLVANE_INVOKE_KEY__":"k"})",
         "expected u32"},
        {R"({"cmd":"c","callback":"1","error":2,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "expected u32"},
        {R"({"cmd":1,"callback":1,"error":2,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "invalid type"},
        {R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"headers":{"a":1}},)"
         R"("__QUILLVANE_INVOKE_KEY__":"k"})",
         "invalid type"},
        {R"({"cmd":"c","callback":1,"error":2,"payload":{},)"
         R"("options":{"customProtocolIpcBlocked":"yes"},"__QUILLVANE_INVOKE_KEY__":"k"})",
         "invalid type"},
    };
    for (const auto& c : cases) {
        auto call = readPostedCall(c.text);
        ASSERT_FALSE(call) << c.text;
        EXPECT_NE(call.error().message.find(c.messagePart), std::string::npos)
            << c.text << " gave " << call.error().message;
    }
}

// The plain reader takes the page script's own shape and nothing else; whatever it
// takes, the full reader reads to the same call, and whatever it leaves, the full
// reader answers (errors included) as readPostedCall does.
TEST(PostedParser, PlainReaderAgreesWithTheFullReader) {
    const auto message = [](std::string fields) {
        return "{" + fields + R"(,"__QUILLVANE_INVOKE_KEY__":"k"})";
    };
    const std::string ids = R"("callback":1,"error":2)";
    const struct {
        std::string text;
        bool plain;
    } cases[] = {
        {kValid, true},
        {" {\n \"cmd\" : \"c\" ,\t\"callback\":0, \"error\" : 4294967295 ,\r"
         "\"payload\" : { } , \"__QUILLVANE_INVOKE_KEY__\" : \"k\" }\n",
         true},
        {R"({"__QUILLVANE_INVOKE_KEY__":"k","payload":null,"options":null,"error":2,)"
         R"("callback":1,"cmd":"c"})",
         true},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{"a":"}]\"{","b":[1,{"c":null}]})"), true},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":-1.5e3)"), true},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":"x\u00e9\\")"), true},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":[],"options":{"headers":null,"x":[]})"),
         true},
        // The page script's own options, read in place, and near misses parsed.
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":{},"options":{"customProtocolIpcBlocked":true})"),
         true},
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":[ ],"options": { "customProtocolIpcBlocked" : false } )"),
         true},
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":{},"options":{"customProtocolIpcBlocked":true,)"
                 R"("customProtocolIpcBlocked":false})"),
         true},
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":{},"options":{"customProtocolIpcBlocked":null})"),
         true},
        // Left to the full reader: it may still succeed ...
        {message(R"("cmd":"plugin:a\u007cb",)" + ids + R"(,"payload":{})"), false},
        {message("\"cmd\":\"caf\xc3\xa9\"," + ids + R"(,"payload":{})"), false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{},"extra":1)"), false},
        {message(R"("cmd":"c","callback":-0,"error":2,"payload":{})"), false},
        // ... or fail with its own message.
        {message(R"("cmd":"c","cmd":"d",)" + ids + R"(,"payload":{})"), false},
        {message(R"("cmd":"c","callback":1.0,"error":2,"payload":{})"), false},
        {message(R"("cmd":"c","callback":1e2,"error":2,"payload":{})"), false},
        {message(R"("cmd":"c","callback":01,"error":2,"payload":{})"), false},
        {message(R"("cmd":"c","callback":4294967296,"error":2,"payload":{})"), false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{"a":})"), false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{"a":[1,2})"), false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":tru)"), false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{},"options":1)"), false},
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":{},"options":{"customProtocolIpcBlocked":1})"),
         false},
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":{},"options":{"customProtocolIpcBlocked":truex})"),
         false},
        {message(R"("cmd":"c",)" + ids +
                 R"(,"payload":{},"options":{"customProtocolIpcBlocked":true)"),
         false},
        {message(R"("cmd":"c",)" + ids), false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{})") + "x", false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{},)"), false},
        // A NUL byte is no JSON whitespace, nor the end of a value.
        {message(R"("cmd":"c",)" + ids + R"(,"payload":{},"options":null)" + std::string(3, '\0')),
         false},
        {message(R"("cmd":"c",)" + ids + R"(,"payload":1)" + std::string(1, '\0')), false},
        {"{}", false},
    };
    for (const auto& c : cases) {
        const auto checked = checkDepth(c.text);
        ASSERT_TRUE(checked) << c.text;
        const auto plain = readPlainPostedCall(c.text);
        const auto full = readPostedCallInFull(*checked);
        const auto either = readPostedCall(c.text);
        EXPECT_EQ(plain.has_value(), c.plain) << c.text;
        ASSERT_EQ(either.has_value(), full.has_value()) << c.text;
        if (!full) {
            EXPECT_EQ(either.error().message, full.error().message) << c.text;
            EXPECT_FALSE(plain) << c.text;
            continue;
        }
        for (const Call* call : {&*either, plain ? &*plain : &*full}) {
            EXPECT_EQ(call->command, full->command) << c.text;
            EXPECT_EQ(call->callback, full->callback) << c.text;
            EXPECT_EQ(call->error, full->error) << c.text;
            EXPECT_EQ(std::get<nlohmann::json>(call->body).dump(),
                      std::get<nlohmann::json>(full->body).dump())
                << c.text;
            EXPECT_EQ(call->headers, full->headers) << c.text;
            EXPECT_EQ(call->customProtocolIpcBlocked, full->customProtocolIpcBlocked) << c.text;
            EXPECT_EQ(call->invokeKey, full->invokeKey) << c.text;
        }
    }
}

// The plain reader checks the nesting of the payload and the options alone: a
// message of its shape nested too deeply in either is left to the refusal.
TEST(PostedParser, PlainReaderLeavesMessagesNestedTooDeeply) {
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    const auto message = [](const std::string& payload, const std::string& options) {
        return R"({"cmd":"c","callback":1,"error":2,"payload":)" + payload + R"(,"options":)" +
               options + R"(,"__QUILLVANE_INVOKE_KEY__":"k"})";
    };
    // The message object is level 1, so its values may nest one level less.
    const std::string deepest = nested(kMaxJsonDepth - 1);
    const std::string tooDeep = nested(kMaxJsonDepth);
    const std::string optionsTooDeep = R"({"x":)" + nested(kMaxJsonDepth - 1) + "}";
    for (const auto& [payload, options] :
         {std::pair{deepest, std::string("null")},
          std::pair{std::string("{}"), R"({"x":)" + nested(kMaxJsonDepth - 2) + "}"}}) {
        const std::string text = message(payload, options);
        ASSERT_TRUE(checkDepth(text)) << text;
        EXPECT_TRUE(readPlainPostedCall(text)) << text;
        EXPECT_TRUE(readPostedCall(text)) << text;
    }
    for (const auto& [payload, options] :
         {std::pair{tooDeep, std::string("null")}, std::pair{std::string("{}"), optionsTooDeep}}) {
        const std::string text = message(payload, options);
        ASSERT_FALSE(checkDepth(text)) << text;
        EXPECT_FALSE(readPlainPostedCall(text)) << text;
        const auto call = readPostedCall(text);
        ASSERT_TRUE(call) << text;
        EXPECT_EQ(call->refusal, std::string(kJsonTooDeepMessage)) << text;
    }
}

TEST(PostedParser, ParseErrorScriptIsAConsoleErrorWithAJsonString) {
    EXPECT_EQ(postedParseErrorScript("bad \"x\""), R"(console.error("bad \"x\""))");
}

TEST(PostedReplies, ScriptForms) {
    EXPECT_EQ(postedReplyScript(CallResult::json({{"a", 1}}), 5, 6),
              R"(window.__QUILLVANE_INTERNALS__.runCallback(5, {"a":1}))");
    EXPECT_EQ(postedReplyScript(fail("nope"), 5, 6),
              R"(window.__QUILLVANE_INTERNALS__.runCallback(6, "nope"))");
    EXPECT_EQ(postedReplyScript(CallResult::bytes({0, 255, 7}), 5, 6),
              "window.__QUILLVANE_INTERNALS__.runCallback(5, [0,255,7])");
    EXPECT_EQ(postedReplyScript(CallResult::json(nullptr), 1, 2),
              "window.__QUILLVANE_INTERNALS__.runCallback(1, null)");
}

TEST(PostedReplies, LargeObjectsAndArraysUseTheJsonParseForm) {
    const auto sized = [](char open, std::size_t size) {
        // ["xxx...'\\"] of exactly `size` bytes, with a quote and a backslash inside.
        std::string text = open == '[' ? "[\"'\\\\" : "{\"'\\\\";
        const std::string close = open == '[' ? "\"]" : "\":1}";
        text += std::string(size - text.size() - close.size(), 'x');
        text += close;
        return text;
    };
    for (const char open : {'[', '{'}) {
        const std::string atLimit = sized(open, kJsonParseFormThreshold);
        EXPECT_EQ(replyValueExpression(atLimit), atLimit);
        const std::string above = sized(open, kJsonParseFormThreshold + 1);
        const std::string form = replyValueExpression(above);
        ASSERT_TRUE(form.starts_with("JSON.parse('")) << open;
        EXPECT_TRUE(form.ends_with("')"));
        EXPECT_NE(form.find("\\'\\\\\\\\"), std::string::npos) << "quote and backslash escaped";
    }
    const std::string longString = "\"" + std::string(20000, 'x') + "\"";
    EXPECT_EQ(replyValueExpression(longString), longString);
}

}  // namespace
}  // namespace quill::bridge
