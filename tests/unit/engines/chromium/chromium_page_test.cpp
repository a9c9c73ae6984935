// The app window's page on a scripted browser: its targets and sessions, the
// execution contexts scripts run in, child frames, and the offline page's
// hand-off to the first page.
#include "engines/chromium/chromium_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/engines/chromium/opened_page.h"

namespace quill::host::test {
namespace {

using devtools::Json;

// The room window's: every call (no mark here), the one file the application
// scheme serves, and the offline page's origin while it is shown.
Json hostPatterns(bool offlinePage) {
    Json patterns = Json::array();
    for (const char* pattern : {"http://ipc.localhost/*", "http://app.localhost/index.html",
                                "http://app.localhost/index.html\\?*"}) {
        patterns.push_back({{"urlPattern", pattern}, {"requestStage", "Request"}});
    }
    if (offlinePage) {
        patterns.push_back(
            {{"urlPattern", "http://offline.localhost/*"}, {"requestStage", "Request"}});
    }
    return patterns;
}

// The page-start scripts among the commands from the `from`th to the `to`th.
std::vector<std::string> scriptSources(const std::vector<SentCommand>& commands,
                                       std::size_t from = 0, std::size_t to = SIZE_MAX) {
    std::vector<std::string> sources;
    for (std::size_t i = from; i < std::min(to, commands.size()); ++i) {
        if (commands[i].method == "Page.addScriptToEvaluateOnNewDocument") {
            sources.push_back(commands[i].params.at("source"));
        }
    }
    return sources;
}

TEST(ChromiumPageTargets, TakesTheFirstPageWithoutAnOpenerAndClosesEveryOtherPage) {
    ScriptedBrowser browser;
    RecordingListener listener{browser};
    ChromiumPage page{browser.client(), listener};
    struct Case {
        Json targetInfo;
        std::string expectedPage;
        std::vector<std::string> expectedClosed;
    };
    const Case cases[] = {
        // A page the app window's document opened (window.open) before ours was seen.
        {{{"targetId", "POPUP"}, {"type", "page"}, {"openerId", "ELSEWHERE"}}, "", {"POPUP"}},
        {{{"targetId", "WORKER"}, {"type", "service_worker"}}, "", {"POPUP"}},
        {{{"targetId", "PAGE"}, {"type", "page"}}, "PAGE", {"POPUP"}},
        {{{"targetId", "TAB"}, {"type", "page"}, {"openerId", "PAGE"}}, "PAGE", {"POPUP", "TAB"}},
        // A second page without an opener is not the app window's either.
        {{{"targetId", "OTHER"}, {"type", "page"}}, "PAGE", {"POPUP", "TAB", "OTHER"}},
    };
    for (const auto& c : cases) {
        browser.event("Target.targetCreated", {{"targetInfo", c.targetInfo}});
        EXPECT_EQ(page.target(), c.expectedPage) << c.targetInfo.dump();
        std::vector<std::string> closed;
        for (const auto& command : browser.sent()) {
            ASSERT_EQ(command.method, "Target.closeTarget");
            EXPECT_EQ(command.sessionId, "");
            closed.push_back(command.params.at("targetId"));
        }
        EXPECT_EQ(closed, c.expectedClosed) << c.targetInfo.dump();
    }
}

TEST_F(OpenedPage, AttachesToThePageAndSetsItsSessionUpBeforeAskingForItsWindow) {
    const std::string session = kPageSession;
    EXPECT_EQ(browser.trail(),
              (std::vector<std::string>{
                  "Target.setAutoAttach ", "Target.attachToTarget ", "Page.enable " + session,
                  "Runtime.enable " + session, "Runtime.addBinding " + session,
                  "Page.addScriptToEvaluateOnNewDocument " + session,
                  "Page.addScriptToEvaluateOnNewDocument " + session,
                  "Page.addScriptToEvaluateOnNewDocument " + session,
                  "Runtime.addBinding " + session, "Fetch.enable " + session,
                  "Target.setAutoAttach " + session, "Browser.getWindowForTarget "}));
    EXPECT_EQ(browser.sent("Target.attachToTarget").front().params,
              (Json{{"targetId", kPageTarget}, {"flatten", true}}));
    EXPECT_EQ(browser.sent("Browser.getWindowForTarget").front().params,
              (Json{{"targetId", kPageTarget}}));
    // New pages wait for us, so that they can be closed before they load anything.
    EXPECT_EQ(browser.sent("Target.setAutoAttach").front().params,
              (Json{{"autoAttach", true},
                    {"waitForDebuggerOnStart", true},
                    {"flatten", true},
                    {"filter", Json::array({{{"type", "page"}}})}}));
    // The message function first, then the window's scripts in order, without the
    // one this engine cannot keep to top documents.
    const auto sources = scriptSources(browser.sent());
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_NE(sources[0].find("globalThis.__quillvaneIpc"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(sources.begin() + 1, sources.end()),
              (std::vector<std::string>{"first();", "last();"}));
    const auto bindings = browser.sent("Runtime.addBinding");
    EXPECT_EQ(bindings[0].params, (Json{{"name", kBindingName}}));
    EXPECT_EQ(bindings[1].params, (Json{{"name", kOfflineBinding}}));
    EXPECT_EQ(browser.sent("Fetch.enable").front().params.at("patterns"), hostPatterns(true));
    EXPECT_EQ(page.session(), kPageSession);
    EXPECT_EQ(page.target(), kPageTarget);
}

// The whole set-up is answered before the first navigation goes out: a
// navigation taken earlier could commit a document without the page-start
// scripts. A refusal ends the start there.
TEST(ChromiumPageOpen, FailsWithTheBrowsersRefusalOfTheSetUp) {
    ScriptedBrowser browser;
    BrowserEnd end{[] {}};
    StartupWait startup{browser.client(), end};
    RecordingListener listener{browser};
    ChromiumPage page{browser.client(), listener};
    browser.answer("Target.attachToTarget", {{"sessionId", kPageSession}});
    browser.answer("Browser.getWindowForTarget",
                   {{"windowId", 7}, {"bounds", {{"width", 1180}, {"height", 800}}}});
    browser.refuse("Runtime.addBinding", "Cannot add binding");
    browser.event("Target.targetCreated",
                  {{"targetInfo", {{"targetId", kPageTarget}, {"type", "page"}}}});
    const auto opened = page.open(startup, roomWindowSpec());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message,
              "the browser refused Runtime.addBinding: Cannot add binding (-32000)");
    EXPECT_TRUE(browser.sent("Page.navigate").empty());
}

TEST_F(OpenedPage, SetsEachChildFrameUpBeforeItsDocumentStarts) {
    const auto before = browser.sent().size();
    browser.event("Target.attachedToTarget",
                  {{"sessionId", "FRAME"},
                   {"targetInfo", {{"targetId", "F1"}, {"type", "iframe"}}},
                   {"waitingForDebugger", true}},
                  kPageSession);
    // The page's set-up without the offline page's parts, then the frame may start.
    EXPECT_EQ(browser.trail(before),
              (std::vector<std::string>{
                  "Page.enable FRAME", "Runtime.enable FRAME", "Runtime.addBinding FRAME",
                  "Page.addScriptToEvaluateOnNewDocument FRAME",
                  "Page.addScriptToEvaluateOnNewDocument FRAME",
                  "Page.addScriptToEvaluateOnNewDocument FRAME", "Fetch.enable FRAME",
                  "Target.setAutoAttach FRAME", "Runtime.runIfWaitingForDebugger FRAME"}));
    EXPECT_EQ(scriptSources(browser.sent(), before), scriptSources(browser.sent(), 0, before));
    EXPECT_EQ(browser.sent("Fetch.enable").back().params.at("patterns"), hostPatterns(false));
    EXPECT_EQ(browser.sent("Target.setAutoAttach").back().params,
              (Json{{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}));
    // The window hears of the frame (its colour scheme) before the frame runs.
    EXPECT_EQ(
        listener.heard,
        (std::vector<RecordingListener::Heard>{{"attached FRAME", browser.sent().size() - 1}}));

    browser.event("Target.detachedFromTarget", {{"sessionId", "FRAME"}}, kPageSession);
    EXPECT_EQ(listener.heard.back().what, "detached FRAME");
}

TEST_F(OpenedPage, LetsNewPagesRunWithEveryRequestFailedAndOtherTargetsRunAsTheyAre) {
    const auto before = browser.sent().size();
    // window.open's page: its opener waits until it runs, so it runs, but
    // whatever it asks for fails until Target.targetCreated's close has it gone.
    browser.event("Target.attachedToTarget",
                  {{"sessionId", "POPUP-SESSION"},
                   {"targetInfo", {{"targetId", "POPUP"}, {"type", "page"}}},
                   {"waitingForDebugger", true}});
    EXPECT_EQ(browser.trail(before),
              (std::vector<std::string>{"Fetch.enable POPUP-SESSION",
                                        "Runtime.runIfWaitingForDebugger POPUP-SESSION"}));
    EXPECT_EQ(browser.sent("Fetch.enable").back().params,
              (Json{{"patterns", Json::array({{{"urlPattern", "*"}}})}}));
    const auto paused = [&](const std::string& session) {
        return page.requestPausedHere(
            {"Fetch.requestPaused",
             session,
             {{"requestId", "R"}, {"request", {{"url", "http://x.test/"}, {"method", "GET"}}}}});
    };
    auto sent = browser.sent().size();
    EXPECT_TRUE(paused("POPUP-SESSION"));
    ASSERT_EQ(browser.trail(sent), (std::vector<std::string>{"Fetch.failRequest POPUP-SESSION"}));
    EXPECT_EQ(browser.sent().back().params,
              (Json{{"requestId", "R"}, {"errorReason", "BlockedByClient"}}));
    // The room's own requests are not the refused page's.
    sent = browser.sent().size();
    EXPECT_FALSE(paused(kPageSession));
    EXPECT_EQ(browser.sent().size(), sent);

    sent = browser.sent().size();
    browser.event(
        "Target.attachedToTarget",
        {{"sessionId", "WORKER-SESSION"}, {"targetInfo", {{"targetId", "W"}, {"type", "worker"}}}},
        kPageSession);
    EXPECT_EQ(browser.trail(sent),
              (std::vector<std::string>{"Runtime.runIfWaitingForDebugger WORKER-SESSION"}));
    EXPECT_TRUE(listener.heard.empty());
    // Once the refused page is gone, a session of that name is nothing of it.
    browser.event("Target.detachedFromTarget", {{"sessionId", "POPUP-SESSION"}});
    EXPECT_FALSE(paused("POPUP-SESSION"));
}

TEST(ChromiumPageCallMark, KeepsTheKeyedScriptAndPausesOnlyMarkedCalls) {
    ScriptedBrowser browser;
    BrowserEnd end{[] {}};
    StartupWait startup{browser.client(), end};
    RecordingListener listener{browser};
    ChromiumPage page{browser.client(), listener, "0123abcd"};
    browser.answer("Target.attachToTarget", {{"sessionId", kPageSession}});
    browser.answer(
        "Browser.getWindowForTarget",
        {{"windowId", 7}, {"bounds", {{"left", 0}, {"top", 0}, {"width", 1180}, {"height", 800}}}});
    browser.event("Target.targetCreated",
                  {{"targetInfo", {{"targetId", kPageTarget}, {"type", "page"}}}});
    ASSERT_TRUE(page.open(startup, roomWindowSpec()));
    const auto sources = scriptSources(browser.sent());
    EXPECT_EQ(std::vector<std::string>(sources.begin() + 1, sources.end()),
              (std::vector<std::string>{"first();", "topDocumentsOnly();", "last();"}));
    const auto patterns = browser.sent("Fetch.enable").front().params.at("patterns");
    ASSERT_GE(patterns.size(), 2u);
    EXPECT_EQ(patterns[0].at("urlPattern"), "http://ipc.localhost/*?0123abcd");
    EXPECT_EQ(patterns[1].at("urlPattern"), "http://app.localhost/index.html");
}

TEST_F(OpenedPage, BringsTheLastCommittedRoomPageBackWhenItsRendererDies) {
    const auto navigated = [&](const std::string& url) {
        browser.event("Page.frameNavigated", {{"frame", {{"id", kPageTarget}, {"url", url}}}},
                      kPageSession);
    };
    const auto crashed = [&](const std::string& target) {
        browser.event("Target.targetCrashed",
                      {{"targetId", target}, {"status", "killed"}, {"errorCode", 9}});
    };
    // Before anything committed: the first page.
    page.recover();
    EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"), kRoomUrl);
    navigated("http://127.0.0.1:47801/room/2?x=1");
    navigated("http://offline.localhost/");
    navigated("chrome-error://chromewebdata/");
    page.recover();
    EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"),
              "http://127.0.0.1:47801/room/2?x=1");
    EXPECT_EQ(browser.sent("Page.navigate").back().sessionId, kPageSession);
    // Only the app window's page crashing is the listener's news.
    listener.heard.clear();
    crashed("OTHER");
    crashed(kPageTarget);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].what, "crashed killed");
}

TEST_F(OpenedPage, ShowsTheStoppedPageOnceItsRendererDiedTooOftenUntilReloadBringsTheRoomBack) {
    const std::string room = "http://127.0.0.1:47801/room/2?x=1";
    const std::string session = std::string(kPageSession);
    const auto navigated = [&](const std::string& url) {
        browser.event("Page.frameNavigated", {{"frame", {{"id", kPageTarget}, {"url", url}}}},
                      kPageSession);
    };
    const auto stoppedPaused = [&] {
        const auto before = browser.sent().size();
        const bool answered = offlineDocumentPaused();
        return answered && browser.sent().size() == before + 1 ? browser.sent().back().params
                                                               : Json();
    };
    const auto fiveRecoveries = [&] {
        for (int loss = 1; loss <= 5; ++loss) {
            EXPECT_TRUE(page.recover()) << "loss " << loss;
            EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"), room);
        }
    };
    navigated(room);
    fiveRecoveries();
    // The sixth: the offline page's address comes back ahead of the navigation
    // to the stopped page, which the host answers itself; its binding once its
    // document is in (the browser refuses one while the renderer is gone).
    auto before = browser.sent().size();
    ASSERT_FALSE(page.recover());
    EXPECT_EQ(browser.trail(before),
              (std::vector<std::string>{"Fetch.enable " + session, "Page.navigate " + session}));
    EXPECT_EQ(browser.sent("Fetch.enable").back().params.at("patterns"), hostPatterns(true));
    EXPECT_EQ(browser.sent("Page.navigate").back().params,
              (Json{{"url", "http://offline.localhost/"}}));
    before = browser.sent().size();
    navigated("http://offline.localhost/");
    EXPECT_EQ(browser.trail(before), std::vector<std::string>{"Runtime.addBinding " + session});
    EXPECT_EQ(browser.sent("Runtime.addBinding").back().params, (Json{{"name", kOfflineBinding}}));
    const Json answer = stoppedPaused();
    EXPECT_EQ(answer.at("responseCode"), 200);
    EXPECT_EQ(answer.at("body"),
              devtools::encodeBase64(stoppedPageHtml("window.__quillvaneOffline('reload');")));
    // More losses while it shows: the stopped page again, never the room page.
    ASSERT_FALSE(page.recover());
    EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"), "http://offline.localhost/");

    // Reload, only from the stopped page's own document: the room page, as the
    // first page is loaded, and a fresh bound once it is in.
    ExecutionContext elsewhere{kRoomOrigin, kPageTarget, "U1"};
    page.offlineTryAgain(kPageSession, elsewhere);
    ExecutionContext inFrame{"http://offline.localhost", "CHILD", "U2"};
    page.offlineTryAgain(kPageSession, inFrame);
    EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"), "http://offline.localhost/");
    ExecutionContext stopped{"http://offline.localhost", kPageTarget, "U3"};
    page.offlineTryAgain(kPageSession, stopped);
    EXPECT_EQ(browser.sent("Page.navigate").back().params, (Json{{"url", room}}));
    before = browser.sent().size();
    navigated(room);
    EXPECT_EQ(
        browser.trail(before),
        (std::vector<std::string>{"Page.resetNavigationHistory " + session,
                                  "Fetch.enable " + session, "Runtime.removeBinding " + session}));
    EXPECT_EQ(stoppedPaused(), Json());
    fiveRecoveries();
    EXPECT_FALSE(page.recover());
}

TEST_F(OpenedPage, EvaluatesInTheTopDocumentsMainWorldAsItIsNow) {
    // The evaluation sent for a script with no context: where it is pinned, if anywhere.
    const auto pinnedTo = [&]() -> std::string {
        EXPECT_TRUE(page.evaluate("", "reply();"));
        const auto& command = browser.sent().back();
        EXPECT_EQ(command.method, "Runtime.evaluate");
        EXPECT_EQ(command.sessionId, kPageSession);
        EXPECT_EQ(command.params.at("expression"), "reply();");
        return command.params.value("uniqueContextId", "(none)");
    };
    EXPECT_EQ(pinnedTo(), "(none)");
    contextCreated(kPageSession, 1, "MAIN-1", kRoomOrigin, kPageTarget);
    EXPECT_EQ(pinnedTo(), "MAIN-1");
    // Neither another world of the top document nor a child frame's document is it.
    contextCreated(kPageSession, 2, "ISOLATED", kRoomOrigin, kPageTarget, false);
    contextCreated(kPageSession, 3, "CHILD", "https://frame.example", "CHILD-FRAME");
    contextCreated("FRAME", 1, "OTHER-SESSION", kRoomOrigin, kPageTarget);
    EXPECT_EQ(pinnedTo(), "MAIN-1");
    // Once that document is gone, the script runs in whatever comes next, never in it.
    browser.event("Runtime.executionContextDestroyed", {{"executionContextId", 1}}, kPageSession);
    EXPECT_EQ(pinnedTo(), "(none)");
    contextCreated(kPageSession, 4, "MAIN-2", kRoomOrigin, kPageTarget);
    EXPECT_EQ(pinnedTo(), "MAIN-2");
    browser.event("Runtime.executionContextsCleared", Json::object(), kPageSession);
    EXPECT_EQ(pinnedTo(), "(none)");
}

TEST_F(OpenedPage, EvaluatesInAGivenContextOnlyWhileItLives) {
    contextCreated(kPageSession, 1, "MAIN", kRoomOrigin, kPageTarget);
    contextCreated("FRAME", 1, "IN-FRAME", "https://frame.example", "F1");
    contextCreated("FRAME", 2, "IN-FRAME-2", "https://frame.example", "F1");
    // Each context in its own session, whatever the top document is.
    struct Case {
        const char* context;
        const char* expectedSession;
    };
    const Case cases[] = {{"IN-FRAME", "FRAME"}, {"MAIN", kPageSession}};
    for (const auto& c : cases) {
        ASSERT_TRUE(page.evaluate(c.context, "reply();"));
        const auto& command = browser.sent().back();
        EXPECT_EQ(command.sessionId, c.expectedSession);
        EXPECT_EQ(command.params,
                  (Json{{"expression", "reply();"}, {"uniqueContextId", c.context}}));
    }
    // Whether the evaluation was refused for a context that is gone, sending nothing.
    const auto gone = [&](const char* context) {
        const auto before = browser.sent().size();
        auto evaluated = page.evaluate(context, "reply();");
        if (evaluated) return false;
        EXPECT_EQ(browser.sent().size(), before) << context;
        EXPECT_EQ(evaluated.error().message, "the document that made the call is gone");
        return true;
    };
    EXPECT_TRUE(gone("NEVER-SEEN"));
    browser.event("Runtime.executionContextDestroyed", {{"executionContextId", 1}}, "FRAME");
    EXPECT_TRUE(gone("IN-FRAME"));
    // A context id of one session says nothing about another's.
    EXPECT_FALSE(gone("MAIN"));
    // A frame that detaches takes its contexts with it.
    browser.event("Target.detachedFromTarget", {{"sessionId", "FRAME"}}, kPageSession);
    EXPECT_TRUE(gone("IN-FRAME-2"));
    browser.event("Runtime.executionContextsCleared", Json::object(), kPageSession);
    EXPECT_TRUE(gone("MAIN"));
}

TEST(ChromiumPageEvaluate, NeedsThePagesSession) {
    ScriptedBrowser browser;
    RecordingListener listener{browser};
    ChromiumPage page{browser.client(), listener};
    auto evaluated = page.evaluate("", "reply();");
    ASSERT_FALSE(evaluated);
    EXPECT_EQ(evaluated.error().message, "failed to acquire webview reference");
    EXPECT_TRUE(browser.sent().empty());
}

TEST_F(OpenedPage, ReportsTopDocumentsTitlesAndTheWindowClosing) {
    const auto navigated = [&](const std::string& session, Json frame) {
        browser.event("Page.frameNavigated", {{"frame", std::move(frame)}}, session);
    };
    navigated(kPageSession, {{"id", kPageTarget}, {"url", kRoomUrl}});
    navigated(kPageSession, {{"id", "CHILD"}, {"parentId", kPageTarget}, {"url", kRoomUrl}});
    navigated("FRAME", {{"id", "F1"}, {"url", "https://frame.example/"}});
    browser.event("Target.targetInfoChanged",
                  {{"targetInfo", {{"targetId", "OTHER"}, {"title", "Elsewhere"}}}});
    browser.event("Target.targetInfoChanged",
                  {{"targetInfo", {{"targetId", kPageTarget}, {"title", "Room"}}}});
    browser.event("Target.targetDestroyed", {{"targetId", "OTHER"}});
    browser.event("Target.targetDestroyed", {{"targetId", kPageTarget}});
    std::vector<std::string> heard;
    for (const auto& entry : listener.heard) heard.push_back(entry.what);
    EXPECT_EQ(heard, (std::vector<std::string>{"document started", "title Room", "window closed"}));
}

TEST_F(OpenedPage, HandsOverFromTheOfflinePageWhenTheFirstPageCommits) {
    firstPageFails("net::ERR_CONNECTION_REFUSED");
    EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"), "http://offline.localhost/");
    const auto navigated = [&](const std::string& url) {
        browser.event("Page.frameNavigated", {{"frame", {{"id", kPageTarget}, {"url", url}}}},
                      kPageSession);
    };
    const auto offlinePaused = [&] { return offlineDocumentPaused(); };
    // The offline page and the browser's error page are not the first page.
    auto before = browser.sent().size();
    navigated("http://offline.localhost/");
    navigated("chrome-error://chromewebdata/");
    EXPECT_EQ(browser.sent().size(), before);
    EXPECT_TRUE(offlinePaused());

    before = browser.sent().size();
    navigated(kRoomUrl);
    EXPECT_EQ(browser.trail(before),
              (std::vector<std::string>{"Page.resetNavigationHistory " + std::string(kPageSession),
                                        "Fetch.enable " + std::string(kPageSession),
                                        "Runtime.removeBinding " + std::string(kPageSession)}));
    EXPECT_EQ(browser.sent("Fetch.enable").back().params.at("patterns"), hostPatterns(false));
    EXPECT_EQ(browser.sent("Runtime.removeBinding").back().params,
              (Json{{"name", kOfflineBinding}}));
    // Its address is answered no more, and the next documents hand nothing over.
    EXPECT_FALSE(offlinePaused());
    before = browser.sent().size();
    navigated(kRoomUrl);
    EXPECT_EQ(browser.sent().size(), before);
    EXPECT_EQ(listener.heard.size(), 4u);
}

TEST_F(OpenedPage, HandsOverWithTheHistoryKeptWhenTheFirstPageLoadedAtOnce) {
    browser.answer("Page.navigate", {{"frameId", kPageTarget}, {"loaderId", "L"}});
    ASSERT_TRUE(page.loadFirstPage(startup, kRoomUrl));
    EXPECT_EQ(browser.sent("Page.navigate").back().params, (Json{{"url", kRoomUrl}}));
    EXPECT_EQ(browser.sent("Page.navigate").back().sessionId, kPageSession);
    const auto before = browser.sent().size();
    browser.event("Page.frameNavigated", {{"frame", {{"id", kPageTarget}, {"url", kRoomUrl}}}},
                  kPageSession);
    EXPECT_EQ(browser.trail(before),
              (std::vector<std::string>{"Fetch.enable " + std::string(kPageSession),
                                        "Runtime.removeBinding " + std::string(kPageSession)}));
}

}  // namespace
}  // namespace quill::host::test
