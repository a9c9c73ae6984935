// The page's traffic on a scripted browser: posted messages with the document
// they came from, host-scheme requests as the bridge gets them, and the answers
// that go back.
#include "engines/chromium/chromium_page_traffic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/chromium/devtools/devtools_protocol.h"
#include "tests/unit/engines/chromium/opened_page.h"

namespace quill::host::test {
namespace {

using devtools::Json;

// The bridge's side: what reached it, with the responders to answer.
class RecordingPages final : public PageEvents {
  public:
    // Each request stays beside the responder that answers it, so a test can answer later, out of
    // order, from another thread, or drop the responder and give no answer.
    struct Received {
        SchemeRequest request;
        Responder respond;
    };
    std::vector<Received> received;
    std::vector<PostedMessage> posted;

    // The responder is moved into `received` and nothing is answered here. Until a test uses it,
    // the request stays open, which is how the tests tell a held request from a continued one.
    void schemeRequest(SchemeRequest request, Responder respond) override {
        received.push_back({std::move(request), std::move(respond)});
    }
    void postedMessage(PostedMessage message) override { posted.push_back(std::move(message)); }
    // Document and window events are accepted and ignored, as no test here looks at them.
    void documentStarted(const std::string&) override {}
    void windowEvent(const std::string&, const WindowEvent&) override {}
    void windowDestroyed(const std::string&) override {}
};

class PageTraffic : public OpenedPage {
  protected:
    // The base set-up has to run first, because the traffic is built from its browser client and
    // page.
    void SetUp() override {
        OpenedPage::SetUp();
        // Made here, so the test's thread is the main thread.
        traffic = std::make_unique<ChromiumPageTraffic>(
            browser.client(), page, pages, "main", MainThread([this](std::function<void()> task) {
                // Tasks can be posted from the thread that `answerElsewhere` starts. The task is
                // only stored, so a test can look at the moment between an answer and its
                // delivery, or destroy the traffic in that gap.
                const std::lock_guard lock(queueLock);
                queued.push_back(std::move(task));
                return true;
            }));
    }

    // Plays the event the browser sends when a script calls a binding. A context id means
    // something only together with its session, so each caller gives both. The default payload
    // stands for a posted message, and the offline tests pass their own.
    void bindingCalled(const std::string& name, const std::string& session, int contextId,
                       const std::string& payload = "{\"cmd\":1}") {
        browser.event("Runtime.bindingCalled",
                      {{"name", name}, {"payload", payload}, {"executionContextId", contextId}},
                      session);
    }

    // Plays a request held by the browser. The frame id is the page's even when another session is
    // given, so what the tests expect of a session comes from the session argument and not from
    // the frame.
    void requestPaused(const std::string& requestId, Json request,
                       const std::string& session = kPageSession) {
        browser.event("Fetch.requestPaused",
                      {{"requestId", requestId},
                       {"frameId", kPageTarget},
                       {"resourceType", "XHR"},
                       {"request", std::move(request)}},
                      session);
    }

    // Answers a request from another thread, as a command that finishes elsewhere does.
    static void answerElsewhere(Responder respond, PageResponse response) {
        // Joining before the return keeps the two parameters alive while the thread uses them by
        // reference. It also means `send` has finished when this returns, so a test can check the
        // queue at once without waiting.
        std::thread([&] { std::move(respond).send(std::move(response)); }).join();
    }

    // Plays one turn of the main thread. The tasks are swapped out under the lock and run after it
    // is released, so a task that posts another does not block on the same mutex. Anything posted
    // during the run waits for the next call.
    void runQueued() {
        std::vector<std::function<void()>> tasks;
        {
            const std::lock_guard lock(queueLock);
            tasks.swap(queued);
        }
        for (auto& task : tasks) task();
    }

    // The recorder, the lock and the queue are declared before `traffic`. Members are destroyed in
    // reverse order, so the traffic goes first, while what it was given still exists.
    RecordingPages pages;
    std::mutex queueLock;
    std::vector<std::function<void()>> queued;  // for the main thread, not yet run
    std::unique_ptr<ChromiumPageTraffic> traffic;
};

// Copies by range and not through a C string, so a NUL inside a body survives and counts towards
// the length.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string base64(std::string_view data) {
    return devtools::encodeBase64(data);
}

TEST_F(PageTraffic, PostedMessagesCarryTheDocumentAndContextTheyCameFrom) {
    // Context id 1 exists in both the page's session and FRAME. A lookup by id alone would mix up
    // MAIN and IN-FRAME, so the first two cases fail unless the session is part of the key.
    contextCreated(kPageSession, 1, "MAIN", kRoomOrigin, kPageTarget);
    contextCreated("FRAME", 1, "IN-FRAME", "https://frame.example", "F1");
    contextCreated(kPageSession, 2, "GONE", kRoomOrigin, kPageTarget);
    // Context 2 is gone before its message is played. The message is still expected at the bridge,
    // but with an empty address and context, so it is not credited to a document that no longer
    // exists.
    browser.event("Runtime.executionContextDestroyed", {{"executionContextId", 2}}, kPageSession);
    // This context belongs to the page's own session, so what keeps its message from the bridge is
    // its address.
    contextCreated(kPageSession, 3, "OFFLINE", "http://offline.localhost", kPageTarget);
    // An empty `expectedUrl` on a message that does reach the bridge means the sender could not be
    // told. The two expected fields are not read when `reachesTheBridge` is false.
    struct Case {
        const char* name;
        std::string binding;
        std::string session;
        int contextId;
        bool reachesTheBridge;
        std::string expectedUrl, expectedContext;
    };
    const Case cases[] = {
        {"the top document", kBindingName, kPageSession, 1, true, kRoomOrigin, "MAIN"},
        {"a child frame's document", kBindingName, "FRAME", 1, true, "https://frame.example",
         "IN-FRAME"},
        // Context ids are per session: FRAME has no context 3.
        {"an unknown context", kBindingName, "FRAME", 3, true, "", ""},
        {"a destroyed context", kBindingName, kPageSession, 2, true, "", ""},
        {"the offline page", kBindingName, kPageSession, 3, false, "", ""},
        {"another binding", "somethingElse", kPageSession, 1, false, "", ""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the size check below counts this case's message alone.
        pages.posted.clear();
        bindingCalled(c.binding, c.session, c.contextId);
        if (!c.reachesTheBridge) {
            EXPECT_TRUE(pages.posted.empty()) << c.name;
            continue;
        }
        // Has to be an ASSERT, since `front()` on an empty vector is undefined.
        ASSERT_EQ(pages.posted.size(), 1u) << c.name;
        const auto& message = pages.posted.front();
        EXPECT_EQ(message.webviewLabel, "main") << c.name;
        EXPECT_EQ(message.text, "{\"cmd\":1}") << c.name;
        EXPECT_EQ(message.documentUrl, c.expectedUrl) << c.name;
        EXPECT_EQ(message.context, c.expectedContext) << c.name;
    }
    EXPECT_TRUE(pages.received.empty());
    // A reply goes to the context that posted the call, and nowhere once it is gone.
    ASSERT_TRUE(page.evaluate("IN-FRAME", "reply();"));
    // The reply names just the context. The page finds the session from it, so the command goes to
    // FRAME and not to the page's session.
    EXPECT_EQ(browser.sent().back().sessionId, "FRAME");
    browser.event("Runtime.executionContextsCleared", Json::object(), "FRAME");
    // The count is taken after the clearing event. The failed `evaluate` must leave it unchanged,
    // which shows that the script was not sent to some other context instead.
    const auto before = browser.sent().size();
    EXPECT_FALSE(page.evaluate("IN-FRAME", "reply();"));
    EXPECT_EQ(browser.sent().size(), before);
}

TEST_F(PageTraffic, TryAgainReachesTheOfflinePageOnlyFromThePagesOwnSession) {
    // Puts the page in the state where there is a failed address to try again.
    firstPageFails("net::ERR_CONNECTION_REFUSED");
    contextCreated(kPageSession, 5, "OFFLINE", "http://offline.localhost", kPageTarget);
    // The frame's context has the same id and the same offline address as the page's, so the
    // session is the one thing that tells them apart.
    contextCreated("FRAME", 5, "FRAME-OFFLINE", "http://offline.localhost", kPageTarget);
    // Counts every navigation sent so far, the failed first one included, so the checks compare
    // with `before` and not with zero.
    const auto attempts = [&] { return browser.sent("Page.navigate").size(); };
    const auto before = attempts();
    // Right binding, right address, but the frame's session: no navigation.
    bindingCalled(kOfflineBinding, "FRAME", 5, "try-again");
    // Right session, but no context 9 was ever created there, so the sender's address is unknown
    // and the call is ignored.
    bindingCalled(kOfflineBinding, kPageSession, 9, "try-again");
    EXPECT_EQ(attempts(), before);
    bindingCalled(kOfflineBinding, kPageSession, 5, "try-again");
    ASSERT_EQ(attempts(), before + 1);
    // The retry goes to the room that failed to load, not to the address of the offline page that
    // asked for it.
    EXPECT_EQ(browser.sent("Page.navigate").back().params.at("url"), kRoomUrl);
    // None of the three calls is passed on as a posted message. The offline binding is handled
    // inside the traffic.
    EXPECT_TRUE(pages.posted.empty());
}

TEST_F(PageTraffic, HostSchemeRequestsReachTheBridgeAndEveryOtherRequestGoesOn) {
    struct Case {
        std::string url;
        std::string expectedScheme;  // empty: continued
        std::string expectedPath;
    };
    // The expected path has no query or fragment and keeps its percent escapes:
    // `/plugin%3Aapp%7Cversion?x=1#top` becomes `/plugin%3Aapp%7Cversion`. For `app` the file
    // matters as well as the host, so `index.html` is taken while `other.js` on the same host is
    // continued.
    const Case cases[] = {
        {"http://ipc.localhost/plugin%3Aapp%7Cversion?x=1#top", "ipc", "/plugin%3Aapp%7Cversion"},
        {"http://app.localhost/index.html", "app", "/index.html"},
        {"http://app.localhost/other.js", "", ""},
        {"http://127.0.0.1:47801/room.js", "", ""},
        {"http://other.localhost/x", "", ""},
    };
    for (const auto& c : cases) {
        pages.received.clear();
        const auto before = browser.sent().size();
        // The id is made from the address, so a continued request can be matched to its own case.
        requestPaused("R-" + c.url,
                      {{"url", c.url}, {"method", "GET"}, {"headers", Json::object()}}, "FRAME");
        if (c.expectedScheme.empty()) {
            EXPECT_TRUE(pages.received.empty()) << c.url;
            ASSERT_EQ(browser.trail(before),
                      (std::vector<std::string>{"Fetch.continueRequest FRAME"}))
                << c.url;
            // The whole parameter object is compared. Any extra field, such as a changed address
            // or header, would alter the request, so the id must be all there is.
            EXPECT_EQ(browser.sent().back().params, (Json{{"requestId", "R-" + c.url}}));
            continue;
        }
        // A request taken for the bridge sends no command yet. It stays paused until its responder
        // is used.
        EXPECT_EQ(browser.sent().size(), before) << c.url;
        ASSERT_EQ(pages.received.size(), 1u) << c.url;
        const auto& request = pages.received.front().request;
        EXPECT_EQ(request.webviewLabel, "main");
        EXPECT_EQ(request.scheme, c.expectedScheme) << c.url;
        EXPECT_EQ(request.path, c.expectedPath) << c.url;
    }
}

TEST_F(PageTraffic, BuildsTheRequestWithItsMethodHeadersAndBody) {
    requestPaused(
        "R1", {{"url", "http://ipc.localhost/plugin%3Aapp%7Cname"},
               {"method", "POST"},
               {"headers",
                {{"Content-Type", "application/json"},
                 {"Quillvane-Invoke-Key", "k3y"},
                 {"X-Not-Text", 5}}},
               {"hasPostData", true},
               {"postDataEntries", Json::array({{{"bytes", base64("{\"a\":")}},
                                                {{"bytes", base64(std::string("1\0}", 3))}}})}});
    // The body came with the event, so the request is delivered during the call, with no question
    // to the browser in between.
    ASSERT_EQ(pages.received.size(), 1u);
    const auto& request = pages.received.front().request;
    EXPECT_EQ(request.method, "POST");
    // `X-Not-Text` has a number as its value and is left out, while the text headers around it are
    // kept. One odd header does not cost the whole request.
    EXPECT_EQ(request.headers,
              (HeaderList{{"Content-Type", "application/json"}, {"Quillvane-Invoke-Key", "k3y"}}));
    // Each piece is decoded alone and the bytes are then joined: 5 from `{"a":` and 3 from `1\0}`
    // make 8. Joining the encoded texts first would leave padding in the middle. The explicit
    // length keeps the NUL.
    EXPECT_EQ(text(request.body), std::string("{\"a\":1\0}", 8));
}

TEST_F(PageTraffic, AsksForABodyThatDidNotComeWithTheRequest) {
    // Held commands get no reply until the test gives one, which keeps both requests waiting for
    // their bodies.
    browser.hold("Fetch.getRequestPostData");
    // `hasPostData` without `postDataEntries` is what makes the traffic ask for the body.
    const Json request = {{"url", "http://ipc.localhost/upload"},
                          {"method", "POST"},
                          {"headers", Json::object()},
                          {"hasPostData", true}};
    requestPaused("R1", request, "FRAME");
    requestPaused("R2", request);
    // The bridge hears nothing of a request until its body is there, so it never sees one that is
    // half read.
    EXPECT_TRUE(pages.received.empty());
    const auto asked = browser.sent("Fetch.getRequestPostData");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].params, (Json{{"requestId", "R1"}}));
    // The question must go to the session that paused the request, as the one with the answer.
    EXPECT_EQ(asked[0].sessionId, "FRAME");
    const std::string binary = std::string("\xff\x00", 2) + "binary";
    // The first reply is flagged as base64 and must be decoded, giving 8 bytes that include 0xff
    // and NUL. The second has no flag, so its text is taken as it is.
    browser.reply(asked[0], {{"postData", base64(binary)}, {"base64Encoded", true}});
    browser.reply(asked[1], {{"postData", "plain text"}});
    ASSERT_EQ(pages.received.size(), 2u);
    EXPECT_EQ(text(pages.received[0].request.body), binary);
    EXPECT_EQ(text(pages.received[1].request.body), "plain text");

    // A body that comes after the traffic stopped goes nowhere.
    requestPaused("R3", request);
    // R3's question is still open when the traffic is destroyed. The client lives on and runs the
    // reply's callback, which therefore must not use the traffic or the bridge.
    traffic.reset();
    browser.reply(browser.sent("Fetch.getRequestPostData").back(), {{"postData", "late"}});
    EXPECT_EQ(pages.received.size(), 2u);
}

TEST_F(PageTraffic, ReadsABodyUpToTheReadLimitOnly) {
    // In pieces with the request, and asked for apart: both are cut at the limit.
    const std::string most(kSchemeBodyReadLimit - 1, 'a');
    requestPaused("R1", {{"url", "http://ipc.localhost/upload"},
                         {"method", "POST"},
                         {"headers", Json::object()},
                         {"postDataEntries", Json::array({{{"bytes", base64(most)}},
                                                          {{"bytes", base64("bbbb")}},
                                                          {{"bytes", base64("cc")}}})}});
    browser.hold("Fetch.getRequestPostData");
    requestPaused("R2", {{"url", "http://ipc.localhost/upload"},
                         {"method", "POST"},
                         {"headers", Json::object()},
                         {"hasPostData", true}});
    browser.reply(browser.sent("Fetch.getRequestPostData").back(), {{"postData", most + "bbbbcc"}});
    ASSERT_EQ(pages.received.size(), 2u);
    for (const auto& received : pages.received) {
        const Bytes& body = received.request.body;
        // A body over the limit is delivered cut, not refused, and exactly at the limit whichever
        // way it came.
        ASSERT_EQ(body.size(), kSchemeBodyReadLimit);
        // The `a` bytes fill indexes 0 to limit - 2, and the first `b` takes the last place, limit
        // - 1. This shows the cut falls inside a piece and does not drop the piece whole.
        EXPECT_EQ(body[kSchemeBodyReadLimit - 2], 'a');
        EXPECT_EQ(body[kSchemeBodyReadLimit - 1], 'b');
    }
}

TEST_F(PageTraffic, TheResponderFulfilsTheRequestOnTheMainThreadInItsSession) {
    for (const char* id : {"R1", "R2", "R3"}) {
        requestPaused(
            id, {{"url", "http://ipc.localhost/x"}, {"method", "GET"}, {"headers", Json::object()}},
            "FRAME");
    }
    ASSERT_EQ(pages.received.size(), 3u);
    // Lists the requests fulfilled so far, leaving out the first `from`, and checks the session of
    // each on the way. `from` must not exceed the number already sent, or the iterator would run
    // past the end.
    const auto fulfilled = [&](std::size_t from) {
        std::vector<std::string> ids;
        for (const auto& command : browser.sent("Fetch.fulfillRequest")) {
            EXPECT_EQ(command.sessionId, "FRAME");
            ids.push_back(command.params.at("requestId"));
        }
        return std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.end());
    };
    // Answered elsewhere: the answer waits for the main thread.
    answerElsewhere(
        std::move(pages.received[0].respond),
        {201, {{"Content-Type", "text/plain"}, {"Quillvane-Status", "ok"}}, {'h', 'i', '!'}});
    // The answer was given on another thread, so no command may go out before the queued task
    // runs.
    EXPECT_TRUE(fulfilled(0).empty());
    ASSERT_EQ(queued.size(), 1u);
    runQueued();
    ASSERT_EQ(fulfilled(0), std::vector<std::string>{"R1"});
    // The status goes out as a number, the headers as name and value pairs in their given order,
    // and the body as base64: the three bytes of `hi!` become `aGkh`.
    EXPECT_EQ(
        browser.sent().back().params,
        (Json{{"requestId", "R1"},
              {"responseCode", 201},
              {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", "text/plain"}},
                                               {{"name", "Quillvane-Status"}, {"value", "ok"}}})},
              {"body", "aGkh"}}));
    // Answered on the main thread: at once.
    std::move(pages.received[1].respond).send({404, {}, {}});
    EXPECT_EQ(fulfilled(1), std::vector<std::string>{"R2"});
    // An empty body is sent as an empty string, and the field is not left out.
    EXPECT_EQ(browser.sent().back().params.at("body"), "");
    // Released unanswered: nothing goes out, the request ends with its document.
    std::move(pages.received[2].respond).drop();
    // Dropping a responder posts no task either, so nothing can follow later.
    EXPECT_TRUE(queued.empty());
    // Two commands have been sent by now, so starting from 2 gives an empty list unless R3 was
    // fulfilled after all.
    EXPECT_EQ(fulfilled(2), std::vector<std::string>{});
}

TEST_F(PageTraffic, AnswersAfterTheTrafficStoppedAreDropped) {
    for (const char* id : {"R1", "R2"}) {
        requestPaused(
            id,
            {{"url", "http://ipc.localhost/x"}, {"method", "GET"}, {"headers", Json::object()}});
    }
    ASSERT_EQ(pages.received.size(), 2u);
    const auto before = browser.sent().size();
    // One answered before the engine went, its delivery still queued; one after.
    answerElsewhere(std::move(pages.received[0].respond), {200, {}, {}});
    // R1's delivery is in the queue at this point and outlives the traffic. When it runs below, it
    // has to find out that the traffic is gone before touching it.
    traffic.reset();
    // This answer comes on the main thread, where a live traffic would send at once. It takes the
    // direct path, while R1 covers the queued one.
    std::move(pages.received[1].respond).send({200, {}, {}});
    runQueued();
    // Neither path may leave a command behind.
    EXPECT_EQ(browser.sent().size(), before);
}

}  // namespace
}  // namespace quill::host::test
