// A ChromiumPage on a scripted browser, opened the way start-up opens it: the
// app window's page PAGE, attached on session PAGE-SESSION, with two host
// schemes and three page-start scripts, one of them for top documents only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/chromium/chromium_browser.h"
#include "engines/chromium/chromium_page.h"
#include "tests/unit/engines/chromium/scripted_browser.h"

namespace quill::host::test {

inline constexpr char kPageTarget[] = "PAGE";
inline constexpr char kPageSession[] = "PAGE-SESSION";
inline constexpr char kRoomUrl[] = "http://127.0.0.1:47801/";
inline constexpr char kRoomOrigin[] = "http://127.0.0.1:47801";

inline NativeWindowSpec roomWindowSpec() {
    NativeWindowSpec window;
    window.label = "main";
    window.innerSize = kMainWindowInnerSize;
    window.url = kRoomUrl;
    window.pageStartScripts = {
        PageScript("first();"),
        PageScript("topDocumentsOnly();", std::vector<std::string>{std::string(kRoomUrl) + "*"}),
        PageScript("last();")};
    window.hostSchemes = {"ipc", "app"};
    window.callScheme = "ipc";
    window.servedFiles = {"index.html"};
    return window;
}

// What the page told the engine around it, each with the number of commands
// sent before, so that the order of both can be checked.
class RecordingListener final : public PageListener {
  public:
    explicit RecordingListener(const ScriptedBrowser& browser) : browser_(browser) {}

    struct Heard {
        std::string what;
        std::size_t commandsBefore = 0;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;

    void documentStarted() override { note("document started"); }
    void windowClosed() override { note("window closed"); }
    void titleChanged(std::string title) override { note("title " + title); }
    void frameAttached(const std::string& session) override { note("attached " + session); }
    void frameDetached(const std::string& session) override { note("detached " + session); }
    void pageCrashed(std::string reason) override { note("crashed " + reason); }

  private:
    void note(std::string what) { heard.push_back({std::move(what), browser_.sent().size()}); }
    const ScriptedBrowser& browser_;
};

class OpenedPage : public testing::Test {
  protected:
    void SetUp() override {
        browser.answer("Target.attachToTarget", {{"sessionId", kPageSession}});
        browser.answer("Browser.getWindowForTarget",
                       {{"windowId", 7},
                        {"bounds", {{"left", 0}, {"top", 0}, {"width", 1180}, {"height", 800}}}});
        browser.event("Target.targetCreated",
                      {{"targetInfo", {{"targetId", kPageTarget}, {"type", "page"}}}});
        auto opened = page.open(startup, roomWindowSpec());
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(opened->windowId, 7);
    }

    // Runtime.executionContextCreated for a document's world.
    void contextCreated(const std::string& session, int id, const std::string& uniqueId,
                        const std::string& origin, const std::string& frameId,
                        bool isDefault = true) {
        browser.event("Runtime.executionContextCreated",
                      {{"context",
                        {{"id", id},
                         {"uniqueId", uniqueId},
                         {"origin", origin},
                         {"auxData", {{"frameId", frameId}, {"isDefault", isDefault}}}}}},
                      session);
    }

    // The browser pauses the request for the offline page's document in the top
    // frame: whether the page answered it.
    bool offlineDocumentPaused() {
        return page.requestPausedHere(
            {"Fetch.requestPaused",
             kPageSession,
             {{"requestId", "R"},
              {"frameId", kPageTarget},
              {"resourceType", "Document"},
              {"request", {{"url", "http://offline.localhost/"}, {"method", "GET"}}}}});
    }

    // The first page fails to load with `errorText`: the offline page shows.
    void firstPageFails(const std::string& errorText) {
        browser.answer("Page.navigate", {{"frameId", kPageTarget}, {"errorText", errorText}});
        ASSERT_TRUE(page.loadFirstPage(startup, kRoomUrl));
    }

    ScriptedBrowser browser;
    BrowserEnd end{[] {}};
    StartupWait startup{browser.client(), end};
    RecordingListener listener{browser};
    ChromiumPage page{browser.client(), listener};
};

}  // namespace quill::host::test
