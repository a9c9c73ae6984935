// The stopped page on WebView2: the room page it brings back, and the one
// message that is its Reload.
#include "engines/webview2/stopped_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engines/webview2/engine_support.h"
#include "shell/renderer_recovery.h"

namespace quill::host::win32 {
namespace {

constexpr char kStart[] = "https://sala.example/";
constexpr char kReload[] = "quillvane:reload-room-page";

TEST(StoppedPage, IsTheSharedPageWhoseReloadPostsItsMessage) {
    StoppedPage page;
    EXPECT_FALSE(page.shown());
    EXPECT_EQ(page.show("https://sala.example/room/7", kStart),
              wide(stoppedPageHtml("window.chrome.webview.postMessage('" + std::string(kReload) +
                                   "');")));
    EXPECT_TRUE(page.shown());
}

TEST(StoppedPage, ReloadIsItsOwnMessageFromItsOwnDocumentOnlyAndOnce) {
    struct Case {
        const char* source;  // the web view's document when its renderer died
        const char* messageSource;
        const char* text;
        std::optional<std::string> loads;
    };
    const Case cases[] = {
        {"https://sala.example/room/7?x=1", "about:blank", kReload,
         "https://sala.example/room/7?x=1"},
        {"http://127.0.0.1:47801/", "about:blank", kReload, "http://127.0.0.1:47801/"},
        // No room page was in: the start page.
        {"about:blank", "about:blank", kReload, kStart},
        {"", "about:blank", kReload, kStart},
        {"data:text/html,x", "about:blank", kReload, kStart},
        // Not the stopped page's document, or not its message: the bridge's.
        {"https://sala.example/", "https://sala.example/", kReload, std::nullopt},
        {"https://sala.example/", "about:blank#x", kReload, std::nullopt},
        {"https://sala.example/", "about:blank", "quillvane:reload-room-page ", std::nullopt},
        {"https://sala.example/", "about:blank", "{\"cmd\":\"x\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        StoppedPage page;
        EXPECT_EQ(page.reload(c.messageSource, c.text), std::nullopt) << "before it is shown";
        page.show(c.source, kStart);
        EXPECT_EQ(page.reload(c.messageSource, c.text), c.loads) << c.source << " " << c.text;
        EXPECT_EQ(page.shown(), !c.loads) << c.source;
        if (c.loads) {
            EXPECT_EQ(page.reload(c.messageSource, c.text), std::nullopt) << "twice";
        }
    }
}

TEST(StoppedPage, ShownAgainItKeepsTheRoomPage) {
    StoppedPage page;
    page.show("https://sala.example/room/7", kStart);
    // Its own renderer died too: the web view's document is the stopped page now.
    page.show("about:blank", kStart);
    EXPECT_EQ(page.reload("about:blank", kReload), "https://sala.example/room/7");
    // Reloaded, it starts afresh.
    page.show("about:blank", kStart);
    EXPECT_EQ(page.reload("about:blank", kReload), kStart);
}

}  // namespace
}  // namespace quill::host::win32
