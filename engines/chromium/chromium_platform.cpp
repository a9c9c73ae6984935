// Linux platform on the system's Chromium: the client starts its own browser with
// an app window and drives it over the DevTools protocol on a private pipe. The
// page reaches the host as on Windows: host schemes at http://NAME.localhost/
// (answered through Fetch interception) and window.ipc.postMessage (a binding).
//
// The parts: the browser with its pipe and start-up (chromium_browser.h), the
// page with its sessions and contexts (chromium_page.h), and the window
// (chromium_window.h); the page's traffic to the bridge is below.
#include "engines/chromium/chromium_platform.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "base/diagnostics.h"
#include "engines/chromium/chromium_arguments.h"
#include "engines/chromium/chromium_browser.h"
#include "engines/chromium/chromium_page.h"
#include "engines/chromium/chromium_window.h"
#include "engines/chromium/devtools/devtools_protocol.h"
#include "engines/gtk/desktop_theme.h"
#include "engines/gtk/gobject_ptr.h"
#include "engines/gtk/main_loop.h"
#include "shell/engine_events.h"

namespace quill::host {
namespace {

using devtools::Event;
using devtools::Json;

std::vector<std::uint8_t> decodeBase64(const std::string& text) {
    gsize size = 0;
    GCharPtr bytes(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &size)));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.get());
    return std::vector<std::uint8_t>(data, data + size);
}

class ChromiumPlatform final : public Platform, private PageListener {
  public:
    ChromiumPlatform(WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
                     std::string executable)
        : Platform(windows), configuration_(configuration), executable_(std::move(executable)) {}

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

    // GTK is up: the desktop's theme is read now, while the browser starts, so
    // that the window can set it at once.
    void gtkStarted() {
        theme_ = std::make_unique<DesktopTheme>([this](ColourTheme theme) {
            if (window_) window_->themeChanged(theme);
        });
    }

    Desktop* desktop() override { return &desktop_; }

    PageAddressing pageAddressing() const override { return PageAddressing::LocalhostNames; }
    std::optional<std::string> engineLost() const override {
        if (!browser_ || !browser_->end().what() || !started_ || windowClosed_) {
            return std::nullopt;
        }
        return "the browser ended while its window was open: " + *browser_->end().what();
    }

    void run(std::function<void()> firstReady) override { loop_.run(std::move(firstReady)); }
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
        // The profile lives in the client's data folder, beside WebKitGTK's data.
        GCharPtr profile(g_build_filename(
            g_get_user_data_dir(), configuration_.app.identifier.c_str(), "chromium", nullptr));
        if (g_mkdir_with_parents(profile.get(), 0700) != 0) {
            return fail(std::string("cannot create the profile folder ") + profile.get() + ": " +
                        g_strerror(errno));
        }
        ChromiumLaunch launch{executable_,
                              profile.get(),
                              static_cast<int>(size.width),
                              static_cast<int>(size.height),
                              geteuid() == 0,
#ifdef QUILLVANE_MOCK_CAPTURE_DEVICES
                              true
#else
                              false
#endif
        };
        if (launch.runningAsRoot) writeStandardErrorLine(kRootSandboxNotice);
        QUILL_TRY(browser, ChromiumBrowser::start(chromiumArguments(launch), [this] {
                      // During start-up the waiting step reports it; afterwards the client ends.
                      if (started_) quit();
                  }));
        browser_ = std::move(browser);
        PageListener& listener = *this;
        page_ = std::make_unique<ChromiumPage>(browser_->client(), listener);
        listen();
        auto& startup = browser_->startup();
        launchCommands_.push_back(
            startup.send("Target.setDiscoverTargets", {{"discover", true}}, ""));
        // Pages download nothing: the browser cancels every download it is asked for.
        launchCommands_.push_back(
            startup.send("Browser.setDownloadBehavior", {{"behavior", "deny"}}, ""));
        return {};
    }

    // Ends the browser and everything that speaks to it.
    void stopBrowser() {
        launchCommands_.clear();
        window_.reset();
        page_.reset();
        browser_.reset();  // ends the browser's process group
        launchError_.reset();
    }

    Result<void> start(const NativeWindowSpec& windowSpec) {
        if (launchError_) return fail(*launchError_);
        auto& startup = browser_->startup();
        QUILL_TRY(startup.awaitReplies(std::move(launchCommands_)));
        QUILL_TRY(bounds, page_->open(startup, windowSpec));
        window_ = std::make_unique<ChromiumWindow>(
            browser_->client(), pages(), desktop_, *theme_,
            ChromiumWindow::Target{label_, bounds.windowId, page_->target(), page_->session(),
                                   browser_->pid(), windowSpec.minInnerSize});
        // Scripts, binding and interception are in place: now the first page.
        QUILL_TRY(page_->loadFirstPage(startup, windowSpec.url));
        started_ = true;
        return {};
    }

    // ---- What the page tells the window, the bridge and the shell.

    void documentStarted() override {
        pages().documentStarted(label_);
    }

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

    // ---- The page's traffic. Everything the page sends reaches the bridge
    // through the calls in this section and nowhere else.

    void listen() {
        auto& client = browser_->client();
        client.onAnyEvent("Runtime.bindingCalled", [this](const Event& e) { bindingCalled(e); });
        client.onAnyEvent("Fetch.requestPaused", [this](const Event& e) { requestPaused(e); });
    }

    void bindingCalled(const Event& event) {
        const std::string name = event.params.value("name", "");
        const ExecutionContext* caller =
            page_->context(event.sessionId, event.params.value("executionContextId", 0));
        if (name == kOfflineBinding) {
            if (caller) page_->offlineTryAgain(event.sessionId, *caller);
            return;
        }
        // The origin of the document that called, whichever frame it is in.
        std::string origin = caller ? caller->origin : std::string();
        // The offline page is the host's, not the client's: nothing of it reaches the bridge.
        if (name != kBindingName || origin == kOfflineOrigin) return;
        PostedMessage message;
        message.webviewLabel = label_;
        message.text = event.params.value("payload", "");
        message.documentUrl = std::move(origin);
        message.context = caller ? caller->uniqueId : std::string();
        pages().postedMessage(std::move(message));
    }

    void requestPaused(const Event& event) {
        if (page_->offlineRequestPaused(event)) return;
        const std::string requestId = event.params.value("requestId", "");
        const Json& request = event.params.value("request", Json::object());
        const std::string url = request.value("url", "");
        const std::string session = event.sessionId;
        std::optional<std::string> scheme;
        for (const auto& name : page_->hostSchemes()) {
            if (url.starts_with("http://" + name + ".")) scheme = name;
        }
        if (!scheme) {
            browser_->client().send("Fetch.continueRequest", {{"requestId", requestId}}, session,
                                    [](Result<Json>) {});
            return;
        }
        SchemeRequest incoming;
        incoming.webviewLabel = label_;
        incoming.scheme = *scheme;
        incoming.method = request.value("method", "GET");
        incoming.path = rawPath(url);
        const Json headers = request.value("headers", Json::object());
        for (const auto& [name, value] : headers.items()) {
            if (value.is_string()) incoming.headers.emplace_back(name, value.get<std::string>());
        }
        if (const auto entries = request.find("postDataEntries");
            entries != request.end() && entries->is_array()) {
            for (const auto& entry : *entries) {
                if (incoming.body.size() >= kSchemeBodyReadLimit) break;
                const auto bytes = decodeBase64(entry.value("bytes", ""));
                incoming.body.insert(incoming.body.end(), bytes.begin(), bytes.end());
            }
        } else if (request.value("hasPostData", false)) {
            // The body was too large to come with the event.
            browser_->client().call<devtools::RequestPostData>(
                "Fetch.getRequestPostData", {{"requestId", requestId}}, session,
                [this, alive = alive_, incoming = std::move(incoming), requestId,
                 session](Result<devtools::RequestPostData> data) mutable {
                    if (!*alive) return;
                    if (data) {
                        incoming.body = data->base64Encoded
                                            ? decodeBase64(data->postData)
                                            : std::vector<std::uint8_t>(data->postData.begin(),
                                                                        data->postData.end());
                    }
                    forward(std::move(incoming), requestId, session);
                });
            return;
        }
        forward(std::move(incoming), requestId, session);
    }

    void forward(SchemeRequest incoming, std::string requestId, std::string session) {
        if (incoming.body.size() > kSchemeBodyReadLimit) incoming.body.resize(kSchemeBodyReadLimit);
        // The responder may run later on any thread; the answer goes out on the main one.
        Responder respond([this, alive = alive_, mainThread = mainThread_, requestId,
                           session](std::optional<PageResponse> response) mutable {
            // Released unanswered: the request ends with its document.
            if (!response) return;
            (void)mainThread.run([this, alive = std::move(alive), requestId = std::move(requestId),
                                  session = std::move(session), response = std::move(*response)] {
                if (!*alive || !browser_) return;
                Json headers = Json::array();
                for (const auto& [name, value] : response.headers) {
                    headers.push_back({{"name", name}, {"value", value}});
                }
                browser_->client().send("Fetch.fulfillRequest",
                                        {{"requestId", requestId},
                                         {"responseCode", response.status},
                                         {"responseHeaders", std::move(headers)},
                                         {"body", devtools::encodeBase64(response.body)}},
                                        session, [](Result<Json>) {});
            });
        });
        pages().schemeRequest(std::move(incoming), std::move(respond));
    }

    const config::ConfigurationBundle& configuration_;
    std::string executable_;
    GtkMainLoop loop_;
    MainThread mainThread_ = GtkMainLoop::mainThread();
    std::unique_ptr<ChromiumBrowser> browser_;
    std::unique_ptr<ChromiumPage> page_;  // with the browser
    // Cleared when the platform goes: work queued for later checks it first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::string label_;
    bool windowClosed_ = false;
    bool started_ = false;  // the first page has been requested
    LogicalSize launchSize_;
    std::optional<std::string> launchError_;    // why the browser did not start
    std::vector<PendingReply> launchCommands_;  // sent with the browser's start
    ChromiumDesktop desktop_;
    std::unique_ptr<DesktopTheme> theme_;     // from when GTK is up
    std::unique_ptr<ChromiumWindow> window_;  // shown by desktop_ while it lives
};

}  // namespace

Result<std::unique_ptr<Platform>> createChromiumPlatform(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration,
    std::string executable, const std::function<Result<void>()>& startGtk) {
    auto platform =
        std::make_unique<ChromiumPlatform>(windows, configuration, std::move(executable));
    // Started before the setup step asks for its window (the one window this
    // engine shows), with the main window's size; a first window of another size
    // starts it anew.
    platform->launch(kMainWindowInnerSize);
    QUILL_TRY(startGtk());
    platform->gtkStarted();
    return platform;
}

}  // namespace quill::host
