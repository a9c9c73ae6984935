#include "bridge/posted_transport.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(call->transport, Transport::Posted);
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
