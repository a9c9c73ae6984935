// Linux platform on the system's Chromium: the client starts its own browser with
// an app window and drives it over the DevTools protocol on a private pipe. The
// page reaches the host as on Windows: host schemes at http://NAME.localhost/
// (answered through Fetch interception) and window.ipc.postMessage (a binding).
//
// The parts: the browser with its pipe and start-up (chromium_browser.h), the
// page with its sessions and contexts (chromium_page.h), the page's traffic to
// the bridge (chromium_page_traffic.h), and the window (chromium_window.h).
#include "engines/chromium/chromium_platform.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/diagnostics.h"
#include "engines/chromium/browser_hand_offs.h"
#include "engines/chromium/browser_launch.h"
#include "engines/chromium/call_mark.h"
#include "engines/chromium/chromium_arguments.h"
#include "engines/chromium/chromium_browser.h"
#include "engines/chromium/chromium_page.h"
#include "engines/chromium/chromium_page_traffic.h"
#include "engines/chromium/chromium_window.h"
#include "engines/chromium/host_scheme_requests.h"
#include "engines/gtk/desktop_theme.h"
#include "engines/gtk/main_loop.h"
#include "shell/renderer_recovery.h"

namespace quill::host {
namespace {

class ChromiumPlatform final : public Platform, private PageListener {
  public:
    ChromiumPlatform(WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
                     std::string executable, std::optional<DisplayServer> displayServer,
                     std::string callMark, std::optional<EarlyBrowser> early)
        : Platform(windows),
          configuration_(configuration),
          executable_(std::move(executable)),
          displayServer_(displayServer),
          callMark_(std::move(callMark)),
          early_(std::move(early)) {}

    ~ChromiumPlatform() override {
        *alive_ = false;
        stopBrowser();
    }

    // Starts the browser and the commands that need no window. It needs nothing
    // of GTK, so GTK starts while the browser does; a failure here is the
    // window's to report, as when the browser is started for it.
    void launch(LogicalSize size) {
        launchSize_ = size;
        if (auto launched = startBrowser(size); !launched) launchError_ = launched.error().message;
    }

    // Whether the browser came up (browserUp), with where its own output went.
    Result<void> awaitBrowser() {
        if (launchError_) return fail(*launchError_);
        if (auto up = browserUp(); !up) {
            // Why it could not show a window is in its own output.
            return fail(up.error().message + " (its output: " + plan_.logPath + ")");
        }
        return {};
    }

    // GTK is up: the desktop's theme is read now, while the browser starts, so
    // that the window can set it at once.
    void gtkStarted() {
        theme_ = std::make_unique<DesktopTheme>([this](ColourTheme theme) {
            if (window_) window_->themeChanged(theme);
        });
    }

    Desktop* desktop() override { return &desktop_; }

    PageAddressing pageAddressing() const override { return PageAddressing::LocalhostNames; }
    std::string callRequestMark() const override { return callMark_; }
    // A binding call and its answering script take a few hundred microseconds; a
    // request paused by Fetch and fulfilled over the pipe takes several times that.
    CallRoute callRoute() const override { return CallRoute::PostedFirst; }
    std::optional<std::string> engineLost() const override {
        if (lost_) return lost_;
        if (!browser_ || !browser_->end().what() || !started_ || windowClosed_ || closing_) {
            return std::nullopt;
        }
        return "the browser ended while its window was open: " + *browser_->end().what();
    }

    void run(std::function<void()> firstReady) override {
        loop_.run(std::move(firstReady), [this] { closeWindow(); });
    }
    void quit() override { loop_.quit(); }
    void post(std::function<void()> task) override { GtkMainLoop::post(std::move(task)); }

    Result<void> createWindow(const NativeWindowSpec& windowSpec) override {
        if (!label_.empty()) {
            return fail("the Chromium engine shows one window; `" + windowSpec.label +
                        "` cannot open beside `" + label_ + "`");
        }
        // The browser started with the platform for a window of this size, unless
        // it could not start at all; a failed window ended it.
        const bool sized = windowSpec.innerSize.width == launchSize_.width &&
                           windowSpec.innerSize.height == launchSize_.height;
        if (!sized || (!browser_ && !launchError_)) {
            stopBrowser();
            launch(windowSpec.innerSize);
        }
        label_ = windowSpec.label;
        windowSpec_ = windowSpec;
        if (auto started = start(windowSpec); !started) {
            stopBrowser();
            label_.clear();
            return fail("failed to start the browser: " + started.error().message);
        }
        return {};
    }

    Result<void> evaluateScript(const std::string& webviewLabel, const std::string& context,
                                const std::string& script) override {
        if (webviewLabel != label_ || !page_ || windowClosed_) {
            return fail("failed to acquire webview reference");
        }
        return page_->evaluate(context, script);
    }

  private:
    // The browser with its pipe, the page's targets followed, and the commands
    // that need no window sent; start() waits for their answers.
    Result<void> startBrowser(LogicalSize size) {
        QUILL_TRY(plan, planBrowserLaunch({executable_, configuration_.app.identifier,
                                           configuration_.app.frontendOrigin,
                                           static_cast<int>(size.width),
                                           static_cast<int>(size.height), displayServer_}));
        if (plan.runningAsRoot) writeStandardErrorLine(kRootSandboxNotice);
        auto lost = [this] {
            // During start-up the waiting step reports it; afterwards the client
            // ends, as the window does when it was asked to close.
            if (closing_) return windowClosed();
            // Not from inside the browser's own report of its end.
            if (started_)
                post([this, alive = alive_] {
                    if (*alive) browserLost();
                });
        };
        // The launcher's browser serves the first start only, and only when it was
        // started for this very window; any other ends here.
        std::optional<EarlyBrowser> early = std::exchange(early_, std::nullopt);
        std::unique_ptr<ChromiumBrowser> browser;
        if (early && early->startedWith(plan.argv)) {
            browser = ChromiumBrowser::adopt(std::move(*early), std::move(lost));
        } else {
            early.reset();
            QUILL_TRY(started, ChromiumBrowser::start(plan.argv, std::move(lost), plan.logPath));
            browser = std::move(started);
        }
        plan_ = std::move(plan);
        browser_ = std::move(browser);
        PageListener& listener = *this;
        page_ = std::make_unique<ChromiumPage>(browser_->client(), listener, callMark_);
        auto& startup = browser_->startup();
        launchCommands_.push_back(
            startup.send("Target.setDiscoverTargets", {{"discover", true}}, ""));
        // Pages download nothing: the browser cancels every download it is asked for.
        launchCommands_.push_back(
            startup.send("Browser.setDownloadBehavior", {{"behavior", "deny"}}, ""));
        return {};
    }

    // The browser is up once it has announced its app window's page, so the
    // page is taken from then on; the answers to the commands sent with its start
    // are checked after that. Answers without the page (a refusal, or a pipe
    // that ended) say why it is not up.
    Result<void> browserUp() {
        if (launchCommands_.empty()) return {};
        const auto settled = [this] {
            return !page_->target().empty() ||
                   std::all_of(
                       launchCommands_.begin(), launchCommands_.end(),
                       [](const PendingReply& command) { return command.reply->has_value(); });
        };
        QUILL_TRY(browser_->startup().waitFor(settled, launchCommands_.front().method));
        if (page_->target().empty()) return launchAnswers();
        return {};
    }

    // Awaits the answers to the commands sent with the browser's start; the
    // first failure among them fails the start.
    Result<void> launchAnswers() {
        auto answers = browser_->startup().awaitReplies(std::move(launchCommands_));
        launchCommands_.clear();
        if (!answers) return fail(answers.error().message);
        return {};
    }

    // Ends the browser and everything that speaks to it.
    void stopBrowser() {
        launchCommands_.clear();
        traffic_.reset();
        handOffs_.reset();
        window_.reset();
        page_.reset();
        browser_.reset();  // ends the browser's process group
        launchError_.reset();
    }

    // The window: its page opened and set up, the browser's window followed, then
    // the first page. The bridge is connected by now (before the first window), so
    // the page's traffic goes to it from here on.
    Result<void> start(const NativeWindowSpec& windowSpec) {
        if (launchError_) return fail(*launchError_);
        auto& startup = browser_->startup();
        traffic_ = std::make_unique<ChromiumPageTraffic>(browser_->client(), *page_, pages(),
                                                         label_, GtkMainLoop::mainThread());
        QUILL_TRY(browserUp());
        QUILL_TRY(bounds, page_->open(startup, windowSpec));
        QUILL_TRY(launchAnswers());
        window_ = std::make_unique<ChromiumWindow>(
            browser_->client(), pages(), desktop_, *theme_,
            ChromiumWindow::Target{
                label_, bounds.windowId, page_->target(), page_->session(), browser_->pid(),
                windowSpec.minInnerSize, windowSpec.innerSize, plan_.frame,
                [path = plan_.framePath, kept = plan_.frame](WindowFrame measured) {
                    // For the next run's window, when it differs.
                    if (kept != measured) keepWindowFrame(path, measured);
                }});
        // Scripts, binding and interception are in place, and the page area has its
        // size: now the first page.
        QUILL_TRY(startup.waitFor([this] { return window_->startSizeSettled(); },
                                  "the window's first bounds"));
        QUILL_TRY(page_->loadFirstPage(startup, windowSpec.url));
        // From now on what other processes hand the browser is refused; taken
        // after the first navigation, off its way. Without it the client still
        // works, as any browser on a profile does.
        if (auto handOffs = BrowserHandOffs::take(plan_.profileFolder); handOffs) {
            handOffs_ = std::move(*handOffs);
        } else {
            writeStandardErrorLine("quillvane: hand-offs to the browser stay open: " +
                                   handOffs.error().message);
        }
        started_ = true;
        return {};
    }

    // The browser ended while its window was open: it starts again with the same
    // profile and the room page, unless it has ended too often of late.
    void browserLost() {
        if (windowClosed_ || closing_ || !browser_) return;
        const std::string what = browser_->end().what().value_or("the browser ended");
        if (!browserRestarts_.tryStart()) return quit();  // engineLost() says why
        writeStandardErrorLine("quillvane: " + what +
                               " while its window was open; starting it again");
        pages().documentStarted(label_);
        stopBrowser();
        started_ = false;
        launch(launchSize_);
        if (auto started = start(windowSpec_); !started) {
            lost_ = "the browser ended while its window was open: " + what +
                    "; starting it again failed: " + started.error().message;
            quit();
        }
    }

    // As the window's close button does: the browser closes its window, and
    // ends with its profile released.
    void closeWindow() {
        if (!browser_ || !started_ || windowClosed_) return quit();
        closing_ = true;
        browser_->client().send("Browser.close", devtools::Json::object(), "",
                                [](Result<devtools::Json>) {});
    }

    // ---- What the page tells the window, the bridge and the shell.

    void documentStarted() override { pages().documentStarted(label_); }

    void windowClosed() override {
        if (windowClosed_) return;
        windowClosed_ = true;
        browser_->end().windowClosed();
        reportWindowDestroyed(label_);
    }

    void titleChanged(std::string title) override {
        if (window_) window_->titleChanged(std::move(title));
    }

    void frameAttached(const std::string& session) override {
        if (window_) window_->frameAttached(session);
    }

    void frameDetached(const std::string& session) override {
        if (window_) window_->frameDetached(session);
    }

    // The dead document's state goes now, as for a new document; the page comes
    // back unless it has died too often of late (then the stopped page shows).
    void pageCrashed(std::string reason) override {
        pages().documentStarted(label_);
        const bool recovering = page_ && page_->recover();
        writeStandardErrorLine(RendererRecoveries::line(reason, recovering));
    }

    const config::ConfigurationBundle& configuration_;
    std::string executable_;
    std::optional<DisplayServer> displayServer_;
    BrowserLaunchPlan plan_;  // the running browser's: its profile, log and frame
    // Only the client's own top-level documents hold it (callRequestMark).
    std::string callMark_;
    std::optional<EarlyBrowser> early_;  // the launcher's, until the first start
    GtkMainLoop loop_;
    std::unique_ptr<ChromiumBrowser> browser_;
    std::unique_ptr<ChromiumPage> page_;         // with the browser
    std::unique_ptr<BrowserHandOffs> handOffs_;  // from the first navigation, with the browser

    std::string label_;
    bool windowClosed_ = false;
    bool closing_ = false;  // the browser was asked to close its window
    // The browser starts again at most 3 times within 2 minutes.
    RendererRecoveries browserRestarts_{std::chrono::steady_clock::now, 3};
    NativeWindowSpec windowSpec_;      // the window's, to start it again
    std::optional<std::string> lost_;  // why the engine is gone, when it did not come back
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;  // the first page has been requested
    LogicalSize launchSize_;
    std::optional<std::string> launchError_;    // why the browser did not start
    std::vector<PendingReply> launchCommands_;  // sent with the browser's start
    ChromiumDesktop desktop_;
    std::unique_ptr<DesktopTheme> theme_;           // from when GTK is up
    std::unique_ptr<ChromiumPageTraffic> traffic_;  // from the window's start
    std::unique_ptr<ChromiumWindow> window_;        // shown by desktop_ while it lives
};

}  // namespace

Result<ChromiumPlatformStart> createChromiumPlatform(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    ChromiumStart start) {
    QUILL_TRY(callMark, makeCallMark());
    auto platform = std::make_unique<ChromiumPlatform>(windows, configuration, start.executable,
                                                       start.displayServer, std::move(callMark),
                                                       std::move(start.early));
    // Started before the setup step asks for its window (the one window this
    // engine shows), with the main window's size; a first window of another size
    // starts it anew.
    platform->launch(kMainWindowInnerSize);
    QUILL_TRY(start.startGtk());
    platform->gtkStarted();
    if (start.awaitBrowser) {
        if (auto up = platform->awaitBrowser(); !up) {
            return ChromiumPlatformStart(BrowserDidNotStart{up.error().message});
        }
    }
    return ChromiumPlatformStart(std::unique_ptr<Platform>(std::move(platform)));
}

}  // namespace quill::host
