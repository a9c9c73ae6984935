// What a page that is not the client's own may do (nothing), and where the
// invocation key may appear (only in the invocation page-start script).
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "bridge/call_limits.h"
#include "bridge/names.h"
#include "commands/command_fixture.h"
#include "config/permission_catalogue.h"

namespace quill::bridge::testing {
namespace {

using nlohmann::json;

constexpr const char* kSecurityKey = kTestKey;

// Every command the catalogue knows, as "plugin:<plug-in>|<command>": the 92 the
// page is granted and those it is not.
std::set<std::string> everyCatalogueCommand(const config::AccessControl& access) {
    std::set<std::string> commands;
    for (const auto& [key, plugin] : access.catalogue) {
        for (const auto& [identifier, definition] : plugin.permissions) {
            for (const auto& command : definition.allowCommands) {
                commands.insert("plugin:" + config::pluginNameOfKey(key) + "|" + command);
            }
        }
    }
    return commands;
}

class SecurityTest : public CommandTest {
  protected:
    std::optional<CommandResult> dispatchFrom(const std::string& origin, const std::string& command,
                                              const std::string& invokeKey = kSecurityKey) {
        Call request;
        request.windowLabel = "main";
        request.webviewLabel = "main";
        request.command = command;
        request.callback = 1;
        request.error = 2;
        request.origin = origin;
        request.invokeKey = invokeKey;
        std::optional<CommandResult> reply;
        bridge->dispatch(std::move(request), test_support::replyInto(reply));
        return reply;
    }
};

TEST_F(SecurityTest, RemotePagesAreRefusedEveryCommand) {
    const auto commands = everyCatalogueCommand(configuration.access);
    std::size_t granted = 0;
    for (const auto& [command, entries] : configuration.access.allowList) {
        ASSERT_TRUE(commands.contains(command)) << command;
        ++granted;
    }
    ASSERT_EQ(granted, 92u);
    ASSERT_GT(commands.size(), granted) << "the refused commands are tried too";

    // Remote origins of every kind the page could navigate to or be framed by.
    const std::vector<std::string> remotes = {
        "https://evil.example",
        "http://127.0.0.1:47802",   // the local page's host on another port
        "https://127.0.0.1:47801",  // ... and under another scheme
        "http://quill.localhost.evil.example",
        "http://ipc.localhost.evil.example",
        // Host schemes under an address this host does not serve them at.
        "http://ipc.localhost:47801",
        "https://quill.localhost",
        "http://quill.localhost:8443",
        "file:///home/user/page.html",
        "data:text/html,hi",
        "about:blank",
        "not a url",
        "",
    };
    for (const auto& origin : remotes) {
        EXPECT_FALSE(bridge->isLocalOrigin(origin)) << origin;
        for (const auto& command : commands) {
            const auto reply = dispatchFrom(origin, command);
            ASSERT_TRUE(reply) << command;
            ASSERT_FALSE(reply->has_value()) << command << " from " << origin;
            EXPECT_EQ(reply->error().message, "Command " + command + " not allowed by ACL")
                << origin;
        }
        // Application commands skip the list only for local pages.
        EXPECT_EQ(dispatchFrom(origin, "my_command")->error().message,
                  "Command my_command not allowed by ACL");
    }
    // Nothing ran: no window was touched, nothing was made, nothing was listened to.
    EXPECT_EQ(desktop.toggles, 0);
    EXPECT_EQ(bridge->resources().size(), 0u);
    EXPECT_EQ(bridge->listeners().listenerCount("main"), 0u);
    EXPECT_TRUE(host.scripts.empty());
}

TEST_F(SecurityTest, RemotePostedCallsAreRefusedToo) {
    const std::string text =
        R"({"cmd":"plugin:window|inner_size","callback":1,"error":2,"payload":{},)"
        R"("__QUILLVANE_INVOKE_KEY__":")" +
        std::string(kSecurityKey) + "\"}";
    host.scripts.clear();
    bridge->postedMessage(test_support::postedMessage("main", text, "https://evil.example/room"));
    ASSERT_EQ(host.scripts.size(), 1u);
    EXPECT_EQ(host.scripts.front(),
              "window.__QUILLVANE_INTERNALS__.runCallback(2, \"Command "
              "plugin:window|inner_size not allowed by ACL\")");
}

// Where a child frame of another origin gets the bridge scripts and the key, it
// can count channel data ids up from 0 and ask for each while the room page is
// being sent large replies. It gets none, and the page still gets every one.
TEST_F(SecurityTest, AFrameOfAnotherOriginCannotTakeTheRoomsChannelData) {
    const auto fetch = [&](const std::string& webview, const std::string& origin,
                           std::uint32_t id) {
        Call request;
        request.windowLabel = "main";
        request.webviewLabel = webview;
        request.command = std::string(names::kFetchCommand);
        request.origin = origin;
        request.invokeKey = kSecurityKey;
        request.headers = {{std::string(names::kChannelIdHeader), std::to_string(id)}};
        std::optional<CommandResult> reply;
        bridge->dispatch(std::move(request), test_support::replyInto(reply));
        return std::move(reply).value();
    };
    std::vector<std::uint32_t> sent;
    for (std::uint32_t callback = 10; callback < 14; ++callback) {
        Channel reply(Channel::Kind::Reply, callback, "main");
        ASSERT_TRUE(bridge->sendOnChannel(reply, Bytes(4096, static_cast<std::uint8_t>(callback))));
        const std::string& script = host.scripts.back();
        const std::size_t at = script.find("'Quill-Channel-Id': '") + 21;
        sent.push_back(static_cast<std::uint32_t>(std::stoul(script.substr(at))));
        for (std::uint32_t guess = 0; guess < 16; ++guess) {
            for (const auto& origin :
                 {std::string("https://evil.example"), std::string("http://127.0.0.1:47802")}) {
                const CommandResult stolen = fetch("main", origin, guess);
                EXPECT_FALSE(stolen) << origin << " took id " << guess;
            }
            // Another web view's page is refused too, even the client's own.
            EXPECT_FALSE(fetch("second", localOrigin(), guess)) << guess;
        }
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const CommandResult own = fetch("main", localOrigin(), sent[i]);
        ASSERT_TRUE(own) << own.error().message;
        EXPECT_EQ(own->data(), Bytes(4096, static_cast<std::uint8_t>(10 + i)));
    }
}

TEST_F(SecurityTest, TheKeyNeverLeavesTheInvocationScript) {
    std::string lines;
    HostBridgeOptions options;
    options.diagnostics = [&lines](std::string_view line) { lines.append(line).append("\n"); };
    RecordingHost pageHost;
    HostBridge watched(InvocationKey::fromText(kSecurityKey), configuration, pageHost,
                       pageHost.registry, options);
    watched.setDesktop(&desktop);

    std::size_t holding = 0;
    for (const auto& script : watched.pageStartScripts("main", "main")) {
        if (script.source.find(kSecurityKey) != std::string::npos) ++holding;
    }
    EXPECT_EQ(holding, 1u) << "only the invocation script carries the key";
    test_support::openWindow(pageHost.registry, "main");
    watched.webviewCreated("main", "main");

    std::vector<std::string> replies;
    const auto collect = [&] {
        return Reply([&](std::optional<CommandResult> result) {
            if (!result) return;
            if (!*result) {
                replies.push_back(result->error().message);
            } else {
                replies.push_back((*result)->isBytes() ? std::string((*result)->data().begin(),
                                                                     (*result)->data().end())
                                                       : (*result)->text());
            }
        });
    };
    // Every command, with the right key and with near misses of it.
    const std::vector<std::string> keys = {kSecurityKey, "0123456789abcdefghiJ",
                                           "0123456789abcdefghi", std::string(kSecurityKey) + "j",
                                           ""};
    for (const auto& [command, entries] : configuration.access.allowList) {
        for (const auto& key : keys) {
            Call request;
            request.windowLabel = "main";
            request.webviewLabel = "main";
            request.command = command;
            request.origin = localOrigin();
            request.invokeKey = key;
            watched.dispatch(std::move(request), collect());
        }
    }
    // Refusals and errors of both transports.
    using test_support::postedMessage;
    watched.postedMessage(postedMessage("main", "not json", localOrigin()));
    watched.postedMessage(
        postedMessage("main", std::string(kMaxCallBytes + 1, ' '), localOrigin()));
    watched.postedMessage(postedMessage(
        "main", R"({"cmd":"x","callback":1,"error":2,"payload":{},"__QUILLVANE_INVOKE_KEY__":"k"})",
        localOrigin()));
    for (const auto& keyHeader :
         {std::string(kSecurityKey), std::string("wrong"), std::string("\x01")}) {
        auto request =
            test_support::schemeRequest("main", "ipc", "POST", "/plugin%3Awindow%7Cinner_size",
                                        {{"Content-Type", "application/json"},
                                         {"Quill-Invoke-Key", keyHeader},
                                         {"Origin", localOrigin()},
                                         {"Quill-Callback", "1"},
                                         {"Quill-Error", "2"}});
        watched.schemeRequest(
            std::move(request), host::Responder([&](std::optional<host::PageResponse> response) {
                if (!response) return;
                replies.emplace_back(response->body.begin(), response->body.end());
                for (const auto& [name, value] : response->headers) replies.push_back(value);
            }));
    }
    watched.windowEvent("main", host::WindowEvent{});

    EXPECT_FALSE(replies.empty());
    for (const auto& reply : replies)
        EXPECT_EQ(reply.find(kSecurityKey), std::string::npos) << reply;
    for (const auto& script : pageHost.scripts) {
        EXPECT_EQ(script.find(kSecurityKey), std::string::npos) << script;
    }
    // The dropped calls were reported, without the key or any part of a near miss.
    EXPECT_NE(lines.find("wrong invocation key"), std::string::npos);
    EXPECT_EQ(lines.find("0123456789"), std::string::npos) << lines;
}

}  // namespace
}  // namespace quill::bridge::testing
