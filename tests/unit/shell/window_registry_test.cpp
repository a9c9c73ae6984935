/*
 * Tests how window labels are claimed, confirmed and given up, first on WindowRegistry alone and
 * then through Shell with a scripted platform and a watching bridge. reserve() yields a slot that
 * holds the label; web views are added through it, confirm() makes the window show up in labels()
 * and webviews(), and a slot that ends unconfirmed takes its label and web views with it. The
 * Shell test follows the same path from createWindow to the platform's report that a window is
 * gone, which reaches the bridge first and the registry after.
 */
#include "shell/window_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/shell.h"

namespace quill::host {
namespace {

TEST(WindowRegistry, RefusesBadAndTakenLabelsWithTheirTexts) {
    WindowRegistry registry;
    // Stays unconfirmed and in scope for the whole test, so `main` is refused because of its slot
    // alone, while `other` is refused as a confirmed window.
    auto creating = registry.reserve("main");
    ASSERT_TRUE(creating) << creating.error().message;
    auto created = registry.reserve("other");
    ASSERT_TRUE(created);
    std::move(*created).confirm();

    struct Case {
        const char* label;
        const char* message;
    };
    for (const Case& each : {
             Case{"main window",
                  "Window label must include only alphanumeric characters, `-`, `/`, `:` and "
                  "`_`."},
             Case{"",
                  "Window label must include only alphanumeric characters, `-`, `/`, `:` "
                  "and `_`."},
             Case{"main", "a window with label `main` already exists"},    // being created
             Case{"other", "a window with label `other` already exists"},  // created
         }) {
        const auto refused = registry.reserve(each.label);
        ASSERT_FALSE(refused) << each.label;
        EXPECT_EQ(refused.error().message, each.message);
    }
}

TEST(WindowRegistry, AWebViewIsKnownFromItsSlotAndAWindowListedOnceConfirmed) {
    WindowRegistry registry;
    {
        auto slot = registry.reserve("main");
        ASSERT_TRUE(slot);
        slot->addWebview("main");
        EXPECT_EQ(registry.windowOf("main"), "main");
        EXPECT_TRUE(registry.contains("main"));
        EXPECT_TRUE(registry.labels().empty());
        std::move(*slot).confirm();
        EXPECT_EQ(registry.labels(), std::vector<std::string>{"main"});
    }
    // The spent slot's end gave nothing up.
    EXPECT_EQ(registry.labels(), std::vector<std::string>{"main"});
    EXPECT_EQ(registry.windowOf("main"), "main");
}

TEST(WindowRegistry, ListsTheWebViewsOfCreatedWindowsByWindowThenAsRecorded) {
    WindowRegistry registry;
    // Reserved and confirmed before `first`, yet listed after it below: windows come in label
    // order, not in order of creation. Within a window the order of adding counts, so second-top
    // stays ahead of second-side although it sorts after it.
    auto second = registry.reserve("second");
    ASSERT_TRUE(second);
    second->addWebview("second-top");
    second->addWebview("second-side");
    std::move(*second).confirm();
    auto first = registry.reserve("first");
    ASSERT_TRUE(first);
    first->addWebview("first-view");
    // `first` already has a web view, but its window is unconfirmed, so webviews() leaves it out.
    EXPECT_EQ(registry.webviews(),
              (std::vector<WebviewRecord>{{"second-top", "second"}, {"second-side", "second"}}));
    std::move(*first).confirm();
    EXPECT_EQ(registry.webviews(),
              (std::vector<WebviewRecord>{
                  {"first-view", "first"}, {"second-top", "second"}, {"second-side", "second"}}));

    // A page that closed itself takes its web view out; the window stays.
    registry.removeWebview("second-top");
    EXPECT_EQ(registry.windowOf("second-top"), std::nullopt);
    EXPECT_EQ(registry.webviews(),
              (std::vector<WebviewRecord>{{"first-view", "first"}, {"second-side", "second"}}));
    EXPECT_EQ(registry.labels(), (std::vector<std::string>{"first", "second"}));
}

TEST(WindowRegistry, AnUnconfirmedSlotLeavesNothingBehind) {
    WindowRegistry registry;
    {
        auto slot = registry.reserve("main");
        ASSERT_TRUE(slot);
        slot->addWebview("main");
        // Moved, the slot still holds the label once, in its new place.
        WindowSlot moved = std::move(*slot);
        EXPECT_TRUE(registry.contains("main"));
    }
    // `moved` ended with the block and gave up the label; the moved-from slot ended after it and
    // had nothing left to release.
    EXPECT_FALSE(registry.contains("main"));
    EXPECT_EQ(registry.windowOf("main"), std::nullopt);
    EXPECT_TRUE(registry.empty());
    // Reserving again shows that the label is really free, not just hidden from the queries.
    EXPECT_TRUE(registry.reserve("main"));
}

TEST(WindowRegistry, RemovingAWindowForgetsItsWebViews) {
    WindowRegistry registry;
    for (const char* label : {"a", "b"}) {
        auto slot = registry.reserve(label);
        ASSERT_TRUE(slot);
        slot->addWebview(std::string(label) + "-view");
        std::move(*slot).confirm();
    }
    registry.remove("a");
    EXPECT_EQ(registry.windowOf("a-view"), std::nullopt);
    // Removal must match on the owning window: a-view goes with `a`, while b-view still leads to
    // `b`.
    EXPECT_EQ(registry.windowOf("b-view"), "b");
    EXPECT_EQ(registry.labels(), std::vector<std::string>{"b"});
    EXPECT_FALSE(registry.empty());
    registry.remove("b");
    EXPECT_TRUE(registry.empty());
}

// A platform may report a window gone while it is still being created; its slot
// then neither brings it back nor frees a later window under the same label.
TEST(WindowRegistry, AWindowGoneDuringCreationStaysGone) {
    WindowRegistry registry;
    auto first = registry.reserve("main");
    ASSERT_TRUE(first);
    first->addWebview("main");
    registry.remove("main");

    auto second = registry.reserve("main");
    ASSERT_TRUE(second) << "the label is free again";
    second->addWebview("main");
    // The label now belongs to the second reservation, which is still unconfirmed. Confirming the
    // outdated slot must not confirm that one in its place, so labels() stays empty.
    std::move(*first).confirm();
    EXPECT_TRUE(registry.labels().empty());
    first = std::move(second);  // ends the first slot, then holds the second
    // Had the outdated slot released `main` by label alone when it was replaced, the second
    // reservation and its web view would be gone here.
    EXPECT_EQ(registry.windowOf("main"), "main");
    std::move(*first).confirm();
    EXPECT_EQ(registry.labels(), std::vector<std::string>{"main"});
}

// The bridge reads from other threads while the main thread opens and closes windows.
TEST(WindowRegistry, ReadsFromAnotherThreadSeeWholeRecords) {
    WindowRegistry registry;
    const WindowDirectory& directory = registry;
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!done) {
            // With one label and one view in play, a lookup may find nothing or exactly `main`,
            // depending on when it falls; other values count as torn.
            const auto window = directory.windowOf("view");
            if (window && *window != "main") ++torn;
            for (const auto& label : directory.labels()) {
                if (label != "main") ++torn;
            }
        }
    });
    // Even passes confirm and then remove the window, odd passes let the slot end unconfirmed, so
    // each road is taken 1000 times and must leave the label free for the next pass.
    for (int i = 0; i < 2000; ++i) {
        auto slot = registry.reserve("main");
        ASSERT_TRUE(slot);
        slot->addWebview("view");
        if (i % 2 == 0) {
            std::move(*slot).confirm();
            registry.remove("main");
        }
    }
    // Must come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(registry.empty());
}

// The shell over a platform that fails or succeeds as told, and closes on demand.
class ScriptedPlatform final : public Platform {
  public:
    explicit ScriptedPlatform(WindowLifecycle& windows) : Platform(windows) {}
    Result<void> createWindow(const NativeWindowSpec& windowSpec) override {
        // Fails before the label is recorded, so `created` holds successful creations only.
        if (failNext) return fail("no native window");
        created.push_back(windowSpec.label);
        return {};
    }
    void run(std::function<void()> firstReady) override { firstReady(); }
    void quit() override { ++quits; }
    // Runs the task inside the call, so posted work is done by the time post() returns and the
    // test needs no event loop.
    void post(std::function<void()> task) override { task(); }
    Result<void> evaluateScript(const std::string&, const std::string&,
                                const std::string&) override {
        return {};
    }
    // Called by the test to play the window system's part: close() reports a whole window gone,
    // closeView() just a page that closed itself.
    void close(const std::string& label) { reportWindowDestroyed(label); }
    void closeView(const std::string& label) { reportWebviewClosed(label); }

    // Stays in force until the test clears it, so a creation fails for as long as it is set.
    bool failNext = false;
    std::vector<std::string> created;
    int quits = 0;
};

// A bridge that notes what the shell's registry held when each window's end reached it.
class WatchingBridge final : public WebviewBridge {
  public:
    explicit WatchingBridge(const Shell& shell) : shell_(shell) {}
    std::vector<PageScript> pageStartScripts(const std::string&, const std::string&) override {
        return {};
    }
    std::vector<std::string> hostSchemes() const override { return {}; }
    std::vector<std::string> servedFiles() const override { return {}; }
    void windowCreated(const std::string&) override {}
    void webviewCreated(const std::string&, const std::string& webviewLabel) override {
        // Sampled inside the callback, so it tells whether the registry already knew the web view
        // when the bridge heard of it, not merely later.
        createdKnown = shell_.windows().windowOf(webviewLabel).has_value();
    }
    void schemeRequest(SchemeRequest, Responder) override {}
    void postedMessage(PostedMessage) override {}
    void documentStarted(const std::string&) override {}
    void windowEvent(const std::string&, const WindowEvent&) override {}
    void windowDestroyed(const std::string& windowLabel) override {
        // Looks up a window label among the web views, which works because the web view here
        // shares its window's label. Once closeView() has taken that view out the lookup finds
        // nothing, so the test reads this flag after closing `main`, whose view is still there.
        goneStillKnown = shell_.windows().windowOf(windowLabel).has_value();
    }

    bool createdKnown = false;
    bool goneStillKnown = false;

  private:
    const Shell& shell_;
};

TEST(ShellWindows, TheShellsRegistryFollowsCreationAndDestruction) {
    Shell shell;
    // The factory gives the platform away as a unique_ptr and keeps this plain pointer, through
    // which the test drives it afterwards.
    ScriptedPlatform* platform = nullptr;
    ASSERT_TRUE(shell.build({},
                            [&](WindowLifecycle& windows, const config::ConfigurationBundle&)
                                -> Result<std::unique_ptr<Platform>> {
                                auto made = std::make_unique<ScriptedPlatform>(windows);
                                platform = made.get();
                                return made;
                            }));
    WatchingBridge bridge(shell);
    shell.setWebviewBridge(bridge);
    WindowRequest request;
    request.label = "main";
    request.pagePath = "index.html";

    platform->failNext = true;
    const auto failed = shell.createWindow(request);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "no native window");
    EXPECT_FALSE(shell.windows().contains("main")) << "a failed window leaves nothing behind";

    platform->failNext = false;
    // The same request as in the failed attempt, so success also shows that the failure gave the
    // label back.
    ASSERT_TRUE(shell.createWindow(request));
    request.label = "second";
    ASSERT_TRUE(shell.createWindow(request));
    EXPECT_EQ(shell.windows().labels(), (std::vector<std::string>{"main", "second"}));
    EXPECT_EQ(shell.windows().windowOf("second"), "second");
    EXPECT_TRUE(bridge.createdKnown);

    platform->close("main");
    EXPECT_TRUE(bridge.goneStillKnown) << "the bridge hears of the end before the shell forgets";
    EXPECT_EQ(shell.windows().windowOf("main"), std::nullopt);
    EXPECT_EQ(platform->quits, 0);
    // The page of the last window closes itself: the window stays, without it.
    platform->closeView("second");
    EXPECT_TRUE(shell.windows().webviews().empty());
    EXPECT_EQ(shell.windows().labels(), std::vector<std::string>{"second"});
    // No web view is left but one window is, and that is enough to keep the program running:
    // quitting depends on windows, not on web views.
    EXPECT_EQ(platform->quits, 0);
    platform->close("second");
    EXPECT_TRUE(shell.windows().labels().empty());
    EXPECT_EQ(platform->quits, 1) << "quits after the last window";
}

}  // namespace
}  // namespace quill::host
