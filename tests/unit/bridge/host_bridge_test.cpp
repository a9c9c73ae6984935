/*
 * Exercises HostBridge against a fake page host that records the scripts it is given. Calls go in
 * by three routes: dispatch takes a ready Call and answers through a callback, postedMessage takes
 * JSON text and answers with a script, and schemeRequest takes an HTTP-like request and answers
 * with a status and a body. The fixture keeps one bridge for the window and web view main. Tests
 * that need another operating system or set of plug-ins build a second bridge on the same host and
 * registry.
 */
#include "bridge/host_bridge.h"

#include <gtest/gtest.h>

#include <string_view>

#include "bridge/commands/builtin_plugins.h"
#include "bridge/names.h"
#include "tests/support/page_requests.h"
#include "tests/support/windows.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

// The bridge and the calls must hold the same key. A fixed text also lets the tests search
// scripts, headers and diagnostics for it.
constexpr const char* kKey = "0123456789abcdefghij";

// Records what the bridge asks of its host instead of running it, and holds the window registry
// that the bridges are given. Setting failing to a label plays a web view that no longer takes
// scripts.
class RecordingHost final : public host::PageHost {
  public:
    Result<void> evaluateScript(const std::string& label, const std::string& context,
                                const std::string& script) override {
        // Checked before recording, so a refused script leaves no trace in either list.
        if (label == failing) return fail("the web view is gone");
        scripts.emplace_back(label, script);
        // Grows in step with scripts, so equal positions belong together. A test that clears just
        // one of the two lists must not pair them afterwards.
        contexts.push_back(context);
        return {};
    }
    // Runs the task at once, so work the bridge posts is finished when the call returns and the
    // tests need no event loop.
    void post(std::function<void()> task) override { task(); }
    host::WindowRegistry registry;

    std::vector<std::string> scriptsFor(const std::string& label) const {
        std::vector<std::string> out;
        for (const auto& [to, script] : scripts) {
            if (to == label) out.push_back(script);
        }
        return out;
    }

    std::vector<std::pair<std::string, std::string>> scripts;
    std::vector<std::string> contexts;  // the script context of each, "" for the document
    std::string failing;
};

HostBridgeOptions withDiagnostics(std::string& text) {
    HostBridgeOptions options;
    // The callback keeps a reference to text, so the string must outlive the bridge that gets
    // these options.
    options.diagnostics = [&text](std::string_view line) { text.append(line).append("\n"); };
    return options;
}

// The operating system with the page form of its default engine.
HostBridgeOptions forOs(HostOs os) {
    HostBridgeOptions options;
    options.os = os;
    options.addressing = os == HostOs::Windows ? host::PageAddressing::LocalhostNames
                                               : host::PageAddressing::OwnSchemes;
    return options;
}

HostBridgeOptions withPlugins(std::function<void(PluginRegistry&)> registerPlugins) {
    HostBridgeOptions options;
    // The given function decides the whole set of plug-ins: a bridge made with the event plug-in
    // alone answers that the window plug-in is not found.
    options.registerPlugins = std::move(registerPlugins);
    return options;
}

std::string localOrigin() {
    std::string origin = config::compiledFrontendOrigin();
    // Takes off the last character whatever it is, so it relies on the configured origin ending in
    // a slash.
    origin.pop_back();  // without the trailing "/"
    return origin;
}

class HostBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = config::buildConfiguration();
        ASSERT_TRUE(built) << built.error().message;
        configuration = std::move(*built);
        // The bridge sits in an optional because it needs the configuration, which is built here
        // and can fail.
        bridge.emplace(InvocationKey::fromText(kKey), configuration, host, host.registry,
                       withDiagnostics(diagnostics));
        test_support::openWindow(host.registry, "main");
        // Announces the web view to this bridge alone. The second bridges in the tests share the
        // registry entry made above but have to hear of the web view themselves.
        bridge->webviewCreated("main", "main");
    }

    // Builds a call that passes the checks: right key, local origin, known window. A test then
    // changes just the field it is about, so that a refusal can be put down to that field.
    Call call(std::string command, json body = json::object()) {
        Call request;
        request.windowLabel = "main";
        request.webviewLabel = "main";
        request.command = std::move(command);
        request.callback = 1;
        request.error = 2;
        request.body = std::move(body);
        request.origin = localOrigin();
        request.invokeKey = kKey;
        return request;
    }

    // Dispatches and returns the reply, or nullopt when none came.
    std::optional<CommandResult> run(Call request) {
        std::optional<CommandResult> reply;
        // The reply is written to a local variable, so it has to come before this function
        // returns. A command that keeps its Reply for later does not fit here.
        bridge->dispatch(std::move(request), test_support::replyInto(reply));
        return reply;
    }

    // A missing reply and a success get texts of their own in brackets, so a test that expected an
    // error message fails with a readable reason.
    std::string errorText(Call request) {
        auto reply = run(std::move(request));
        if (!reply) return "(no reply)";
        if (*reply) return "(success) " + (*reply)->text();
        return reply->error().message;
    }

    // The order of these members matters. The bridge is declared last and so destroyed first,
    // while the host it uses and the string its diagnostics go to still exist.
    config::ConfigurationBundle configuration;
    RecordingHost host;
    std::string diagnostics;
    std::optional<HostBridge> bridge;
};

std::vector<std::string> sources(const std::vector<host::PageScript>& scripts) {
    std::vector<std::string> texts;
    for (const auto& script : scripts) texts.push_back(script.source);
    return texts;
}

TEST_F(HostBridgeTest, PageScriptsRunInOrderAndOnlyTheInvocationScriptHoldsTheKey) {
    const auto scripts = sources(bridge->pageStartScripts("main", "main"));
    // Linux has the invocation script twice: with the key, then without it.
    const std::size_t invocation = 1;
    // On Linux the keyed and the unkeyed copy take positions 1 and 2, so the remaining scripts
    // begin at 3; elsewhere they begin at 2. The checks read up to next + 4, which takes at least
    // next + 5 scripts.
    const std::size_t next = kThisHostOs == HostOs::Linux ? 3 : 2;
    ASSERT_GE(scripts.size(), next + 5);
    EXPECT_NE(scripts[0].find("'isQuillvane'"), std::string::npos);
    EXPECT_NE(scripts[invocation].find(std::string("JSON.parse('\"") + kKey + "\"')"),
              std::string::npos);
    // On Linux this covers both copies, which must have the same values filled in apart from what
    // concerns the key.
    for (std::size_t i = invocation; i < next; ++i) {
        EXPECT_NE(scripts[i].find("JSON.parse('\"" + std::string(osName(kThisHostOs)) + "\"')"),
                  std::string::npos);
        EXPECT_NE(scripts[i].find("JSON.parse('\"plugin:quill_channel|fetch\"')"),
                  std::string::npos);
        EXPECT_NE(scripts[i].find("application/octet-stream"), std::string::npos)
            << "encoder inlined";
    }
    EXPECT_NE(scripts[next].find(R"(currentWindow: { label: "main" })"), std::string::npos);
    EXPECT_NE(scripts[next + 1].find(R"(JSON.parse('{"pattern":"brownfield"}'))"),
              std::string::npos);
    EXPECT_NE(scripts[next + 1].find("__internal_unstable_listeners_function_id__"),
              std::string::npos);
    // Plug-in scripts in registration order: path, event, window.
    EXPECT_NE(scripts[next + 2].find("plugins, 'path'"), std::string::npos);
    const std::string separator =
        kThisHostOs == HostOs::Windows ? R"(JSON.parse('"\\\\"'))" : R"(JSON.parse('"/"'))";
    EXPECT_NE(scripts[next + 2].find("sep: " + separator), std::string::npos) << scripts[next + 2];
    EXPECT_NE(scripts[next + 3].find("__QUILLVANE_EVENTS__"), std::string::npos);
    EXPECT_NE(scripts[next + 4].find("data-quill-drag-region"), std::string::npos);
    // Goes over the whole list for two rules: no placeholder is left unfilled, and the key stands
    // in one script alone. On Linux that also holds the second copy of the invocation script to
    // having no key.
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(scripts[i].find("__TEMPLATE_"), std::string::npos) << i;
        EXPECT_EQ(scripts[i].find("__RAW_"), std::string::npos) << i;
        if (i != invocation) {
            EXPECT_EQ(scripts[i].find(kKey), std::string::npos) << i;
        }
    }
}

// WebKitGTK credits every posted message to the view's top document, so on Linux
// only the client's own top-level documents may hold the key: the engine runs the
// keyed copy by its allow-list, which names hosts only, and the copy checks the
// exact origin. Windows gives every document the key, as each call there carries
// its own document's origin.
TEST_F(HostBridgeTest, OnLinuxOnlyLocalTopLevelDocumentsGetTheKey) {
    // The operating system is an option of the bridge, so the rules for Linux and for Windows are
    // both checked on either build.
    HostBridge onLinux(InvocationKey::fromText(kKey), configuration, host, host.registry,
                       forOs(HostOs::Linux));
    const auto scripts = onLinux.pageStartScripts("main", "main");
    ASSERT_GE(scripts.size(), 3u);
    const host::PageScript& keyed = scripts[1];
    ASSERT_TRUE(keyed.onlyInTopDocumentsAt);
    // The expected pattern takes the scheme and the host from the parsed origin, so a port in the
    // origin does not show up in it.
    const auto page = config::parseUrl(localOrigin());
    ASSERT_TRUE(page);
    EXPECT_EQ(*keyed.onlyInTopDocumentsAt,
              (std::vector<std::string>{page->scheme + "://" + page->host + "/*",
                                        "ipc://localhost/*", "quill://localhost/*"}));
    EXPECT_NE(keyed.source.find(kKey), std::string::npos);
    const std::string origins =
        "[\"" + localOrigin() + "\",\"ipc://localhost\",\"quill://localhost\"]";
    EXPECT_NE(keyed.source.find("JSON.parse('" + origins + "')"), std::string::npos);
    // The copy for every document: the same sender, an empty key, no origin check.
    EXPECT_FALSE(scripts[2].onlyInTopDocumentsAt);
    EXPECT_NE(scripts[2].source.find("const invokeKey ="), std::string::npos);
    EXPECT_NE(scripts[2].source.find(R"(JSON.parse('""'))"), std::string::npos);
    EXPECT_NE(scripts[2].source.find("const localOrigins = JSON.parse('null')"), std::string::npos);
    for (std::size_t i = 2; i < scripts.size(); ++i) {
        EXPECT_FALSE(scripts[i].onlyInTopDocumentsAt) << i;
        EXPECT_EQ(scripts[i].source.find(kKey), std::string::npos) << i;
    }

    HostBridge onWindows(InvocationKey::fromText(kKey), configuration, host, host.registry,
                         forOs(HostOs::Windows));
    // Counted over all scripts: exactly one holds the key, and none is tied to a list of
    // documents.
    std::size_t holding = 0;
    for (const auto& script : onWindows.pageStartScripts("main", "main")) {
        EXPECT_FALSE(script.onlyInTopDocumentsAt);
        if (script.source.find(kKey) != std::string::npos) {
            ++holding;
            EXPECT_NE(script.source.find("const localOrigins = JSON.parse('null')"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(holding, 1u);
}

TEST_F(HostBridgeTest, ScriptsNameTheirOperatingSystem) {
    for (const HostOs os : {HostOs::Windows, HostOs::Linux}) {
        HostBridge bridgeFor(InvocationKey::fromText(kKey), configuration, host, host.registry,
                             forOs(os));
        auto scripts = sources(bridgeFor.pageStartScripts("main", "main"));
        // The keyed copy of the invocation script comes first on Linux.
        if (os == HostOs::Linux) scripts.erase(scripts.begin() + 1);
        const std::string name = std::string("JSON.parse('\"") + std::string(osName(os)) + "\"')";
        const std::string other =
            std::string("JSON.parse('\"") +
            std::string(osName(os == HostOs::Windows ? HostOs::Linux : HostOs::Windows)) + "\"')";
        // With the keyed copy taken out, both systems have their scripts at the same positions: 1
        // is the invocation script, and 3 is the one that also holds the pattern value.
        EXPECT_NE(scripts[1].find(name), std::string::npos);
        EXPECT_NE(scripts[3].find(name), std::string::npos);
        EXPECT_NE(scripts[3].find("JSON.parse('\"http\"')"), std::string::npos);
        EXPECT_EQ(scripts[1].find(other), std::string::npos);
    }
}

// Chromium on Linux: the page form of the Windows engine, the name of the OS the
// client runs on.
TEST_F(HostBridgeTest, ChromiumOnLinuxNamesLinuxAndAddressesHostsByLocalhostNames) {
    // Set by hand, because forOs pairs Linux with the engine's own schemes and this engine uses
    // localhost names.
    HostBridgeOptions options;
    options.os = HostOs::Linux;
    options.addressing = host::PageAddressing::LocalhostNames;
    options.callRoute = host::CallRoute::PostedFirst;
    HostBridge onChromium(InvocationKey::fromText(kKey), configuration, host, host.registry,
                          options);
    const auto scripts = sources(onChromium.pageStartScripts("main", "main"));
    ASSERT_GE(scripts.size(), 4u);
    // One invocation script for every document, with the key: each posted call
    // carries its own document's origin.
    EXPECT_NE(scripts[1].find(std::string("JSON.parse('\"") + kKey + "\"')"), std::string::npos);
    EXPECT_NE(scripts[1].find("const localOrigins = JSON.parse('null')"), std::string::npos);
    // The engine's route for calls reaches the page script.
    EXPECT_NE(scripts[1].find("const postedFirst = JSON.parse('true')"), std::string::npos);
    for (const std::size_t i : {std::size_t{1}, std::size_t{3}}) {
        EXPECT_NE(scripts[i].find(R"(const osName = JSON.parse('"linux"'))"), std::string::npos)
            << i;
        EXPECT_EQ(scripts[i].find(R"(JSON.parse('"windows"'))"), std::string::npos) << i;
        EXPECT_NE(scripts[i].find("const ownSchemes = JSON.parse('false')"), std::string::npos)
            << i;
    }
    // The form of address decides what is local, not the operating system: here the ipc scheme is
    // foreign and the ipc.localhost name is local, while WebKitGTK on the same system has it the
    // other way round.
    EXPECT_FALSE(onChromium.isLocalOrigin("ipc://localhost"));
    EXPECT_TRUE(onChromium.isLocalOrigin("http://ipc.localhost"));
    // The host's own offline page on this engine is none of the client's origins.
    EXPECT_FALSE(onChromium.isLocalOrigin("http://offline.localhost"));

    HostBridge onWebkit(InvocationKey::fromText(kKey), configuration, host, host.registry,
                        forOs(HostOs::Linux));
    const auto webkit = sources(onWebkit.pageStartScripts("main", "main"));
    ASSERT_GE(webkit.size(), 5u);
    // Position 4 here matches position 3 above, since this engine gets two copies of the
    // invocation script and the other one gets a single copy.
    EXPECT_NE(webkit[4].find("const ownSchemes = JSON.parse('true')"), std::string::npos);
    for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
        EXPECT_NE(webkit[i].find("const postedFirst = JSON.parse('false')"), std::string::npos)
            << i;
    }
}

TEST_F(HostBridgeTest, WrongKeyIsDroppedWithOneLineNamingNoKey) {
    // The same command is answered when the key is right, so the missing reply below is due to the
    // key alone.
    Call request = call("plugin:event|emit", {{"event", "x"}});
    request.invokeKey = "ZZZZZZZZZZZZZZZZZZZZ";
    // A wrong key gets no reply at all, not even an error.
    EXPECT_FALSE(run(request));
    const std::string& line = diagnostics;
    EXPECT_NE(line.find("wrong invocation key"), std::string::npos);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // The diagnostics line must show neither the bridge's key nor the one that was sent, as its
    // text leaves the bridge.
    EXPECT_EQ(line.find(kKey), std::string::npos);
    EXPECT_EQ(line.find("ZZZZ"), std::string::npos);
    EXPECT_TRUE(host.scripts.empty());
}

// Local means served by this host: the frontend origin, and the host schemes
// where this platform's engine serves them and nowhere else. On Linux the http
// forms go to the network (and WebKitGTK sends *.localhost to loopback, where any
// local process may listen); on Windows the engine serves http://NAME.localhost
// on the default port only.
TEST_F(HostBridgeTest, OriginClassification) {
    const struct {
        std::string origin;
        bool onLinux, onWindows;
    } cases[] = {
        {localOrigin(), true, true},
        {localOrigin() + "/", true, true},
        {localOrigin() + "/room/1?x#y", true, true},
        {localOrigin() + "@evil.example", false, false},
        {localOrigin() + ".evil.example", false, false},
        {localOrigin() + "0", false, false},
        {"ipc://localhost", true, false},
        {"ipc://localhost/", true, false},
        {"quill://localhost", true, false},
        {"quill://localhost:8080", false, false},
        {"quill://other", false, false},
        {"http://quill.localhost", false, true},
        {"http://quill.localhost:80", false, true},
        {"http://ipc.localhost", false, true},
        {"http://ipc.localhost/", false, true},
        {"http://IPC.localhost", false, true},
        {"http://quill.localhost:8443", false, false},
        {"http://ipc.localhost:47801", false, false},
        {"https://quill.localhost", false, false},
        {"https://ipc.localhost", false, false},
        {"http://other.localhost", false, false},
        {"http://127.0.0.2:47801", false, false},
        {"https://evil.example", false, false},
        {"http://quill.localhost.evil.example", false, false},
        {"garbage", false, false},
    };
    HostBridge onLinux(InvocationKey::fromText(kKey), configuration, host, host.registry,
                       forOs(HostOs::Linux));
    HostBridge onWindows(InvocationKey::fromText(kKey), configuration, host, host.registry,
                         forOs(HostOs::Windows));
    // Beginning with the right text is not enough: the local origin followed by .evil.example or 0
    // names another host or port, and is refused. A path, query or fragment after the origin does
    // not matter. Port 80 is the default for http, so quill.localhost:80 is the same origin as the
    // name without a port, whereas 8443 is not. Upper case in the host name makes no difference.
    for (const auto& c : cases) {
        EXPECT_EQ(onLinux.isLocalOrigin(c.origin), c.onLinux) << c.origin;
        EXPECT_EQ(onWindows.isLocalOrigin(c.origin), c.onWindows) << c.origin;
    }
}

TEST_F(HostBridgeTest, RefusalsAndRouting) {
    // An empty origin in this table stands for the local one that call fills in.
    const struct {
        std::string command;
        std::string origin;
        std::string message;
    } cases[] = {
        {"plugin:window|set_size", "", "Command plugin:window|set_size not allowed by ACL"},
        {"plugin:window|close", "", "Command plugin:window|close not allowed by ACL"},
        {"plugin:webview|print", "", "Command plugin:webview|print not allowed by ACL"},
        {"plugin:app|app_hide", "", "Command plugin:app|app_hide not allowed by ACL"},
        {"plugin:log|log", "", "Command plugin:log|log not allowed by ACL"},
        {"plugin:nothing|x", "", "Command plugin:nothing|x not allowed by ACL"},
        {"plugin:window|inner-size", "", "Command plugin:window|inner-size not allowed by ACL"},
        {"plugin:window|inner_size", "https://evil.example",
         "Command plugin:window|inner_size not allowed by ACL"},
        // The bridge alone has no window system to ask.
        {"plugin:window|inner_size", "", "this host does not give access to its window system"},
        {"my_command", "", "Command my_command not found"},
        {"my_command", "https://evil.example", "Command my_command not allowed by ACL"},
        // The Chromium host's offline page: it gets the key as every document
        // does there, and nothing for it.
        {"plugin:app|name", "http://offline.localhost",
         "Command plugin:app|name not allowed by ACL"},
        {"plugin:quill_channel|fetch", "https://evil.example", "missing channel id header"},
    };
    // The messages show the order of the checks. From a foreign origin my_command is refused, and
    // from the local one it is looked up and not found. The channel fetch is an exception: a
    // foreign origin does not get it refused, and it fails on the missing channel id header
    // instead.
    for (const auto& c : cases) {
        Call request = call(c.command);
        if (!c.origin.empty()) request.origin = c.origin;
        EXPECT_EQ(errorText(request), c.message) << c.command << " from " << c.origin;
    }
    // Window labels are compared with their case. The key and the origin are right here, so the
    // label Main alone causes the refusal.
    Call otherWindow = call("plugin:event|emit", {{"event", "x"}});
    otherWindow.windowLabel = "Main";
    EXPECT_EQ(errorText(otherWindow), "Command plugin:event|emit not allowed by ACL");
}

TEST_F(HostBridgeTest, MissingPluginIsNamed) {
    // inner_size is an allowed command, so the call passes the access check and fails when the
    // plug-in is looked up. That gives a message of its own instead of the ACL one.
    HostBridge eventOnly(InvocationKey::fromText(kKey), configuration, host, host.registry,
                         withPlugins(registerEventPlugin));
    std::optional<CommandResult> reply;
    eventOnly.dispatch(call("plugin:window|inner_size"), test_support::replyInto(reply));
    // Two checks in one: a reply came, and it is an error. The first must hold before the reply
    // can be read.
    ASSERT_TRUE(reply && !*reply);
    EXPECT_EQ(reply->error().message, "plugin window not found");
}

TEST_F(HostBridgeTest, CommandMissingFromItsPluginIsNamed) {
    // Registers the plug-in with no commands in it. The error then names the command alone, where
    // the test above names the plug-in.
    HostBridge bare(InvocationKey::fromText(kKey), configuration, host, host.registry,
                    withPlugins([](PluginRegistry& registry) { registry.plugin("app"); }));
    std::optional<CommandResult> reply;
    bare.dispatch(call("plugin:app|version"), test_support::replyInto(reply));
    ASSERT_TRUE(reply && !*reply);
    EXPECT_EQ(reply->error().message, "Command version not found");
}

TEST_F(HostBridgeTest, InvalidArgumentTexts) {
    const struct {
        std::string command;
        CallBody body;
        std::string message;
    } cases[] = {
        {"plugin:event|listen",
         json{{"event", "a b"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
         "invalid args `event` for command `listen`: Event name must include only alphanumeric "
         "characters, `-`, `/`, `:` and `_`."},
        {"plugin:event|listen", json{{"target", {{"kind", "Any"}}}, {"handler", 1}},
         "invalid args `event` for command `listen`: command listen missing required key event"},
        {"plugin:event|listen", json{{"event", "e"}, {"target", {{"kind", "Any"}}}},
         "invalid args `handler` for command `listen`: command listen missing required key "
         "handler"},
        {"plugin:event|listen",
         json{{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", "1"}},
         "invalid args `handler` for command `listen`: invalid type: string \"1\", expected u32"},
        {"plugin:event|listen",
         json{{"event", "e"}, {"target", {{"kind", "Nobody"}}}, {"handler", 1}},
         "invalid args `target` for command `listen`: unknown variant `Nobody`, expected one of "
         "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
        {"plugin:event|unlisten", json{{"event", "e"}, {"eventId", -1}},
         "invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected "
         "u32"},
        {"plugin:event|emit", Bytes{1, 2},
         "invalid args `event` for command `emit`: command emit expected a value for key event "
         "but the IPC call used a bytes payload"},
    };
    // The number checks tell two faults apart: "1" is a string and so an invalid type, while -1 is
    // an integer outside u32 and so an invalid value. A body of bytes has no keys, so it fails at
    // the first argument that is asked for.
    for (const auto& c : cases) {
        Call request = call(c.command);
        request.body = c.body;
        EXPECT_EQ(errorText(request), c.message) << c.command;
    }
}

TEST_F(HostBridgeTest, EmptyKeyAndBytesPayloadMessages) {
    const CallBody bytes = Bytes{1};
    const Arguments fromBytes("emit", bytes);
    // Even an optional argument fails on a body of bytes: there are no keys to look through, so
    // the argument does not count as absent.
    EXPECT_EQ(fromBytes.optional<json>("payload").error().message,
              "invalid args `payload` for command `emit`: command emit expected a value for key "
              "payload but the IPC call used a bytes payload");
    const CallBody object = json::object();
    const Arguments fromObject("cmd", object);
    EXPECT_EQ(fromObject.required<std::string>("").error().message,
              "invalid args `` for command `cmd`: command cmd has an argument with no name with a "
              "non-optional value");
    // value() opens the result, which is a success, and what it holds is an empty optional. An
    // absent key is thus no error here, unlike for a required argument.
    EXPECT_FALSE(fromObject.optional<std::string>("absent").value());
}

TEST_F(HostBridgeTest, ListenEmitUnlistenThroughDispatch) {
    // Returns the id the bridge gave the listener. The checks below build their expected lists
    // from these ids and assume no particular numbers.
    const auto listen = [&](const json& target, std::uint32_t handler) {
        auto reply = run(call("plugin:event|listen",
                              {{"event", "room"}, {"target", target}, {"handler", handler}}));
        // EXPECT, because ASSERT returns without a value and so cannot be used in a lambda that
        // returns one.
        EXPECT_TRUE(reply && *reply);
        return json::parse((*reply)->text()).get<std::uint32_t>();
    };
    const std::uint32_t any = listen({{"kind", "Any"}}, 10);
    const std::uint32_t window = listen({{"kind", "Window"}, {"label", "main"}}, 11);
    const std::uint32_t webview = listen({{"kind", "Webview"}, {"label", "main"}}, 12);
    EXPECT_NE(any, window);
    ASSERT_EQ(host.scripts.size(), 3u) << "one listen script each";
    EXPECT_NE(host.scripts[1].second.find("handlerId: 11"), std::string::npos);

    // Returns the whole script of one delivery, not just the ids. Clearing the records first
    // leaves this event's script alone in the list: the three listeners share a web view, so they
    // get a single script with a list of ids.
    const auto deliveredIds = [&](const json& args, const std::string& command) {
        host.scripts.clear();
        auto reply = run(call(command, args));
        EXPECT_TRUE(reply && *reply && (*reply)->text() == "null");
        EXPECT_EQ(host.scripts.size(), 1u);
        return host.scripts.empty() ? std::string() : host.scripts[0].second;
    };
    const auto ids = [](std::initializer_list<std::uint32_t> list) {
        std::string out = "[";
        // Writes the list as the script has it, with commas and no blanks. The size is above 1 as
        // soon as a number follows the bracket, so ids 1 and 2 give [1,2].
        for (auto id : list) out += (out.size() > 1 ? "," : "") + std::to_string(id);
        return out + "]";
    };
    // A plain emit reaches each listener of the name, including those with a Window or Webview
    // target, in the order they were added. This differs from emit_to with the target Any, which
    // reaches Any listeners alone.
    EXPECT_NE(deliveredIds({{"event", "room"}, {"payload", {{"n", 1}}}}, "plugin:event|emit")
                  .find("payload: {\"n\":1}}, " + ids({any, window, webview})),
              std::string::npos);
    // The Webview listener is left out although its label matches, since a Window target does not
    // reach that kind. The call has no payload, which the script writes as null.
    EXPECT_NE(deliveredIds({{"event", "room"}, {"target", {{"kind", "Window"}, {"label", "main"}}}},
                           "plugin:event|emit_to")
                  .find("payload: null}, " + ids({any, window})),
              std::string::npos);

    bridge->windowEvent("main", host::WindowEvent{host::WindowEvent::Kind::Focused});
    // The one script still in the list is from the delivery above, so the window event added none.
    EXPECT_TRUE(host.scripts.size() == 1) << "no listener for quill://focus: no script";

    EXPECT_TRUE(
        run(call("plugin:event|unlisten", {{"event", "room"}, {"eventId", any}}))->has_value());
    run(call("plugin:event|unlisten", {{"event", "room"}, {"eventId", window}}));
    run(call("plugin:event|unlisten", {{"event", "room"}, {"eventId", webview}}));
    // The ids are gone, but the web view keeps its entry for the name. A script is therefore still
    // sent, with an empty list.
    EXPECT_NE(deliveredIds({{"event", "room"}}, "plugin:event|emit").find("null}, [])"),
              std::string::npos);
}

TEST_F(HostBridgeTest, BuiltInWindowEventsReachTheirListeners) {
    // This listener must not be reached, since window events pass over AnyLabel targets. The check
    // at the end closes the list right after the second listener's id, so an extra id from this
    // one would fail it.
    run(call("plugin:event|listen", {{"event", "quill://resize"},
                                     {"target", {{"kind", "AnyLabel"}, {"label", "main"}}},
                                     {"handler", 1}}));
    auto listened =
        run(call("plugin:event|listen", {{"event", "quill://resize"},
                                         {"target", {{"kind", "WebviewWindow"}, {"label", "main"}}},
                                         {"handler", 2}}));
    const std::string id = listened->value().text();
    host.scripts.clear();
    // A Resized event carries the new size as its payload, and the two numbers differ so that
    // swapped fields would show.
    host::WindowEvent resized{host::WindowEvent::Kind::Resized};
    resized.width = 800;
    resized.height = 600;
    bridge->windowEvent("main", resized);
    ASSERT_EQ(host.scripts.size(), 1u);
    EXPECT_NE(
        host.scripts[0].second.find(
            "{event: 'quill://resize', payload: {\"width\":800,\"height\":600}}, [" + id + "])"),
        std::string::npos)
        << host.scripts[0].second;
}

TEST_F(HostBridgeTest, AGoneWindowSendsDestroyedThenDropsItsPageState) {
    run(call("plugin:event|listen", {{"event", "quill://destroyed"},
                                     {"target", {{"kind", "Window"}, {"label", "main"}}},
                                     {"handler", 1}}));
    host.scripts.clear();
    // The event has to go out before the listeners are dropped. The other way round, nobody would
    // be left to hear that the window is gone.
    bridge->windowDestroyed("main");
    ASSERT_EQ(host.scripts.size(), 1u);
    EXPECT_NE(host.scripts[0].second.find("{event: 'quill://destroyed', payload: null}"),
              std::string::npos)
        << host.scripts[0].second;

    EXPECT_EQ(bridge->listeners().listenerCount("main"), 0u);

    // Then the shell forgets the window; its web view's requests fail from there on.
    host.registry.remove("main");
    host::PageResponse response;
    // The request path holds the command in escaped form: %3A is the colon and %7C the bar, which
    // gives plugin:event|emit.
    bridge->schemeRequest(
        test_support::schemeRequest("main", "ipc", "POST", "/plugin%3Aevent%7Cemit"),
        test_support::respondInto(response));
    EXPECT_EQ(response.status, 500) << "the web view is forgotten with its window";
}

TEST_F(HostBridgeTest, ThemeScaleAndDragEventsCarryTheirPayloads) {
    using WindowEventKind = host::WindowEvent::Kind;
    // An event starts with its kind alone, and each case then sets what that kind needs. The theme
    // event that leaves dark at its default is the one that gives "light".
    const auto event = [](WindowEventKind kind) { return host::WindowEvent{kind}; };
    host::WindowEvent dark = event(WindowEventKind::ThemeChanged);
    dark.dark = true;
    host::WindowEvent scale = event(WindowEventKind::ScaleChanged);
    scale.scaleFactor = 1.5;
    scale.width = 1770;
    scale.height = 1200;
    host::WindowEvent enter = event(WindowEventKind::DragEntered);
    // The quotes in the second name check that paths are escaped for JSON. With b before a,
    // sorting the paths would show too.
    enter.paths = {"/home/u/b.txt", "/home/u/a \"q\".txt"};
    enter.x = 10;
    enter.y = -2;
    host::WindowEvent over = event(WindowEventKind::DragOver);
    over.x = 11;
    over.y = 3;
    host::WindowEvent moved = event(WindowEventKind::Moved);
    moved.x = -8;
    moved.y = 40;
    // A copy of the enter event with another kind, so both must give the same payload under
    // different names.
    host::WindowEvent drop = enter;
    drop.kind = WindowEventKind::DragDropped;
    struct Case {
        host::WindowEvent event;
        std::string name;
        std::string payload;
    };
    const Case cases[] = {
        {event(WindowEventKind::ThemeChanged), "quill://theme-changed", "\"light\""},
        {moved, "quill://move", "{\"x\":-8,\"y\":40}"},
        {dark, "quill://theme-changed", "\"dark\""},
        {scale, "quill://scale-change",
         "{\"scaleFactor\":1.5,\"size\":{\"width\":1770,\"height\":1200}}"},
        {enter, "quill://drag-enter",
         "{\"paths\":[\"/home/u/b.txt\",\"/home/u/a \\\"q\\\".txt\"],"
         "\"position\":{\"x\":10,\"y\":-2}}"},
        {over, "quill://drag-over", "{\"position\":{\"x\":11,\"y\":3}}"},
        {drop, "quill://drag-drop",
         "{\"paths\":[\"/home/u/b.txt\",\"/home/u/a \\\"q\\\".txt\"],"
         "\"position\":{\"x\":10,\"y\":-2}}"},
        {event(WindowEventKind::DragLeft), "quill://drag-leave", "null"},
    };
    std::uint32_t handler = 10;
    for (const auto& c : cases) {
        // The theme event occurs twice in the table, so its second round finds two listeners for
        // the name. They are in the same web view, so one script is still what the count below
        // expects.
        run(call("plugin:event|listen", {{"event", c.name},
                                         {"target", {{"kind", "Window"}, {"label", "main"}}},
                                         {"handler", handler++}}));
        host.scripts.clear();
        bridge->windowEvent("main", c.event);
        ASSERT_EQ(host.scripts.size(), 1u) << c.name;
        EXPECT_NE(
            host.scripts[0].second.find("{event: '" + c.name + "', payload: " + c.payload + "}"),
            std::string::npos)
            << host.scripts[0].second;
    }
}

TEST_F(HostBridgeTest, ListenFailsWithoutRecordingWhenTheScriptCannotBeSent) {
    // A listener is of use only if the page knows of it. When the listen script cannot be sent,
    // the call fails with the host's message and the host must be left without a record.
    host.failing = "main";
    EXPECT_EQ(errorText(call("plugin:event|listen",
                             {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}})),
              "the web view is gone");
    EXPECT_EQ(bridge->listeners().listenerCount("main"), 0u);
}

TEST_F(HostBridgeTest, NewDocumentDropsListenersAndCachedData) {
    run(call("plugin:event|listen",
             {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}));
    // Stored without being fetched, so the data would wait in the store if nothing cleared it.
    bridge->channelData().store("main", std::string(9000, ' '));
    // The new document cannot answer for the old one's handlers or fetch its data, so both go when
    // it starts.
    bridge->documentStarted("main");
    EXPECT_EQ(bridge->listeners().listenerCount("main"), 0u);
    EXPECT_EQ(bridge->channelData().size(), 0u);
}

TEST_F(HostBridgeTest, PostedRepliesUseReplyChannelsForObjectsAndArrays) {
    // Gives the last script sent for a message, or "(none)". Posted calls have no direct answer,
    // so the script is where the reply is seen.
    const auto post = [&](const std::string& message) {
        host.scripts.clear();
        bridge->postedMessage(
            test_support::postedMessage("main", message, localOrigin() + "/index.html"));
        return host.scripts.empty() ? std::string("(none)") : host.scripts.back().second;
    };
    // Builds a posted call as the page sends it. Callback 5 is for success and 6 for an error, so
    // the number in the script shows which way a reply went.
    const auto message = [&](const std::string& cmd, const json& payload, bool blocked,
                             const json& headers = json::object()) {
        return json{{"cmd", cmd},
                    {"callback", 5},
                    {"error", 6},
                    {"payload", payload},
                    {"options", {{"headers", headers}, {"customProtocolIpcBlocked", blocked}}},
                    {names::kPostedKeyField, kKey}}
            .dump();
    };
    // A small listen result is a number: a plain reply.
    EXPECT_EQ(post(message("plugin:event|listen",
                           {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}, false)),
              "window.__QUILLVANE_INTERNALS__.runCallback(5, 0)");
    // Searching backwards from position 0 can match only at the start of the text, so this checks
    // a beginning. The error goes to callback 6.
    EXPECT_EQ(post(message("plugin:event|emit", {{"event", "a b"}}, false))
                  .rfind("window.__QUILLVANE_INTERNALS__.runCallback(6, \"invalid args", 0),
              0u);
    // Text that cannot be parsed yields no callback number to answer to, so the error goes to the
    // page's console.
    EXPECT_TRUE(post("{oops").starts_with("console.error(\"[json.exception.parse_error"));

    // Large channel data: the fetch travels as a posted call too, and never through a channel.
    const std::uint32_t id = bridge->channelData().store("main", std::string(9000, '1'));
    // The blocked flag is false here, yet the reply is a plain callback with the data in it.
    // Sending a fetch's own answer through a channel would ask for another fetch.
    const std::string fetched = post(message("plugin:quill_channel|fetch", nullptr, false,
                                             {{"Quill-Channel-Id", std::to_string(id)}}));
    EXPECT_TRUE(fetched.starts_with("window.__QUILLVANE_INTERNALS__.runCallback(5, 1111"));
    // Fetching takes the data out of the store, so each id serves one fetch.
    EXPECT_EQ(bridge->channelData().size(), 0u);
}

// A posted call's answer goes to the script context that posted it (a child
// frame's, on an engine that names it), whatever form the answer takes.
TEST_F(HostBridgeTest, PostedRepliesGoToTheContextThatPosted) {
    // A command that returns what it is given, to shape the reply.
    HostBridge echo(InvocationKey::fromText(kKey), configuration, host, host.registry,
                    withPlugins([](PluginRegistry& registry) {
                        // The access check applies to this bridge as well, so the echo takes the
                        // name of an allowed command and puts its own handler behind it.
                        registry.plugin("event").command("emit", [](CommandContext& context) {
                            const auto& body = std::get<json>(context.call().body);
                            return CommandResult(CallResult::json(body["value"]));
                        });
                    }));
    // SetUp announced the web view to the fixture's bridge; this one first hears of it here.
    echo.pageStartScripts("main", "main");
    const auto post = [&](const std::string& text) {
        host.scripts.clear();
        host.contexts.clear();
        auto message = test_support::postedMessage("main", text, localOrigin() + "/frame.html");
        // Plays an engine that names the frame a message came from. The bridge has to hand the
        // name back unchanged with the answer.
        message.context = "frame-context-7";
        echo.postedMessage(std::move(message));
        // Returns the contexts and not the scripts. Comparing with a list of one name checks both
        // where the answer went and that exactly one script was sent.
        return host.contexts;
    };
    const auto call = [](const std::string& cmd, const json& value) {
        return json{{"cmd", cmd},
                    {"callback", 5},
                    {"error", 6},
                    {"payload", {{"value", value}}},
                    {"options", {{"customProtocolIpcBlocked", false}}},
                    {names::kPostedKeyField, kKey}}
            .dump();
    };
    const std::vector<std::string> inFrame{"frame-context-7"};
    // A plain answer, a reply channel's message, a refusal and a parse error.
    EXPECT_EQ(post(call("plugin:event|emit", 7)), inFrame);
    EXPECT_EQ(post(call("plugin:event|emit", json::array({1, 2}))), inFrame);
    // The answer was an array, and the page host records its text in the same step as its context,
    // so the first script is that answer.
    EXPECT_EQ(host.scripts.at(0).second, "window.__QUILLVANE_INTERNALS__.runCallback(5, [1,2])");
    EXPECT_EQ(post(call("plugin:no_such|command", 1)), inFrame);
    EXPECT_EQ(post("{oops"), inFrame);
}

TEST_F(HostBridgeTest, PostedReplyFormsByBlockedFlagAndSize) {
    // A command that returns what it is given, to shape the reply.
    HostBridge echo(InvocationKey::fromText(kKey), configuration, host, host.registry,
                    withPlugins([](PluginRegistry& registry) {
                        registry.plugin("event").command("emit", [](CommandContext& context) {
                            const auto& body = std::get<json>(context.call().body);
                            if (body.contains("bytes")) {
                                // Bytes(n, 9) makes n bytes that each hold 9, so a request for 3
                                // gives 9, 9, 9.
                                return CommandResult(
                                    CallResult::bytes(Bytes(body["bytes"].get<std::size_t>(), 9)));
                            }
                            return CommandResult(CallResult::json(body["value"]));
                        });
                    }));
    echo.pageStartScripts("main", "main");
    // Gives "(scripts)" unless exactly one script was sent, so a reply split over several scripts,
    // or none at all, fails each comparison below.
    const auto post = [&](const json& payload, bool blocked) {
        host.scripts.clear();
        echo.postedMessage(
            test_support::postedMessage("main",
                                        json{{"cmd", "plugin:event|emit"},
                                             {"callback", 5},
                                             {"error", 6},
                                             {"payload", payload},
                                             {"options", {{"customProtocolIpcBlocked", blocked}}},
                                             {names::kPostedKeyField, kKey}}
                                            .dump(),
                                        localOrigin() + "/"));
        return host.scripts.size() == 1 ? host.scripts[0].second : std::string("(scripts)");
    };
    // With its brackets and quotes the JSON text has 10304 characters, enough for the forms that
    // the bridge keeps for large bodies.
    const std::string bigArray = "[\"" + std::string(10300, 'x') + "\"]";
    const json big = json::parse(bigArray);
    // Not blocked: objects, arrays and bytes go through a reply channel.
    EXPECT_EQ(post({{"value", {1, 2}}}, false),
              "window.__QUILLVANE_INTERNALS__.runCallback(5, [1,2])");
    // A large body is not written into the script. The script has the page fetch it, and the body
    // stays in the channel store until then.
    EXPECT_TRUE(
        post({{"value", big}}, false)
            .starts_with("window.__QUILLVANE_INTERNALS__.invoke('plugin:quill_channel|fetch'"));
    EXPECT_EQ(post({{"bytes", 3}}, false),
              "window.__QUILLVANE_INTERNALS__.runCallback(5, new Uint8Array([9,9,9]).buffer)");
    // Bytes change form with their size as well: 3 of them stand in the script as a Uint8Array,
    // and 1024 are left for a fetch.
    EXPECT_TRUE(post({{"bytes", 1024}}, false).find("plugin:quill_channel|fetch") !=
                std::string::npos);
    // A string is neither an object, an array nor bytes, so it goes straight to the callback even
    // when channels may be used.
    EXPECT_EQ(post({{"value", "text"}}, false),
              "window.__QUILLVANE_INTERNALS__.runCallback(5, \"text\")");
    // Blocked: everything in the script; large objects and arrays in the JSON.parse form.
    EXPECT_EQ(post({{"bytes", 2}}, true), "window.__QUILLVANE_INTERNALS__.runCallback(5, [9,9])");
    // The same array as above, but the blocked flag rules out a fetch, so all of its text has to
    // be in the script.
    EXPECT_TRUE(
        post({{"value", big}}, true)
            .starts_with("window.__QUILLVANE_INTERNALS__.runCallback(5, JSON.parse('[\"xxx"));
    // These are the large array and the 1024 bytes from the calls that were not blocked. The
    // blocked calls add nothing, since their scripts hold the whole answer.
    EXPECT_EQ(echo.channelData().size(), 2u) << "the two large channel bodies wait for a fetch";
}

TEST_F(HostBridgeTest, SchemeRequestsWithoutAWebviewAndAppScheme) {
    using test_support::respondInto;
    host::PageResponse response;
    auto request = test_support::schemeRequest("nobody", "ipc", "POST", "/plugin%3Aevent%7Cemit");
    bridge->schemeRequest(request, respondInto(response));
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()),
              "failed to acquire webview reference");

    // The same request for the same unknown web view, with just the method changed, so the new
    // status comes from the method.
    request.method = "GET";
    bridge->schemeRequest(request, respondInto(response));
    EXPECT_EQ(response.status, 405) << "the method is checked first";

    // GET is accepted for this scheme, where ipc refuses it, so the request gets as far as looking
    // for the path.
    bridge->schemeRequest(test_support::schemeRequest("main", "quill", "GET", "/index.html"),
                          respondInto(response));
    EXPECT_EQ(response.status, 404);
}

TEST_F(HostBridgeTest, HttpRoundTripThroughTheScheme) {
    host::PageResponse response;
    const std::string body = R"({"event":"x","payload":[1]})";
    // On this route the key, the origin and the callback numbers travel as headers, and the body
    // holds nothing but the arguments. A posted call carries the key and the callback numbers
    // inside its JSON text instead.
    bridge->schemeRequest(
        test_support::schemeRequest("main", "ipc", "POST", "/plugin%3Aevent%7Cemit",
                                    {{"Content-Type", "application/json"},
                                     {"Quill-Invoke-Key", kKey},
                                     {"Origin", localOrigin()},
                                     {"Quill-Callback", "1"},
                                     {"Quill-Error", "2"}},
                                    {body.begin(), body.end()}),
        test_support::respondInto(response));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "null");
    EXPECT_EQ(findHeader(response.headers, "Quill-Response"), "ok");
    // The key comes in with the request but must not go out with the answer in any header.
    for (const auto& [name, value] : response.headers) {
        EXPECT_EQ(value.find(kKey), std::string::npos) << name;
    }
}

// A call of a document that the web view has left is answered like any other:
// the new document has no callback under its id (the page side only warns), and
// the host keeps nothing of it.
TEST_F(HostBridgeTest, ALateReplyForAnOldDocumentIsHarmless) {
    // Keeps the command's Reply after its handler has returned, so the test chooses when to
    // answer. It is declared before the bridge because the handler refers to it.
    Reply pending;
    HostBridge slow(InvocationKey::fromText(kKey), configuration, host, host.registry,
                    withPlugins([&](PluginRegistry& registry) {
                        registry.plugin("app").asyncCommand(
                            "version",
                            [&](CommandContext, Reply reply) { pending = std::move(reply); });
                    }));
    slow.pageStartScripts("main", "main");
    // This call has no options field, which the bridge accepts. Callback 7 belongs to the document
    // that is about to be left.
    const std::string message =
        R"({"cmd":"plugin:app|version","callback":7,"error":8,"payload":{},)"
        R"("__QUILLVANE_INVOKE_KEY__":")" +
        std::string(kKey) + "\"}";
    slow.postedMessage(test_support::postedMessage("main", message, localOrigin()));
    // Shows that the command has run and is still unanswered. Without this, the reply below would
    // not be a late one.
    ASSERT_TRUE(pending);

    slow.documentStarted("main");
    host.scripts.clear();
    // Sending is done on an rvalue and uses the reply up: pending is empty afterwards, so a call
    // is answered once.
    std::move(pending).send(CallResult::json("0.1.1"));
    EXPECT_FALSE(pending);
    // The late answer still goes out under its old callback number, as one script to the web view,
    // and not to a store where it would wait for a fetch.
    ASSERT_EQ(host.scriptsFor("main").size(), 1u);
    EXPECT_EQ(host.scriptsFor("main").front(),
              "window.__QUILLVANE_INTERNALS__.runCallback(7, \"0.1.1\")");
    EXPECT_EQ(slow.channelData().size(), 0u);
    EXPECT_EQ(slow.listeners().listenerCount("main"), 0u);
    EXPECT_EQ(slow.resources().size(), 0u);
}

}  // namespace
}  // namespace quill::bridge
