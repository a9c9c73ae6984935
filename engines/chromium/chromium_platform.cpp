// Linux platform on the system's Chromium: the client starts its own browser with
// an app window and drives it over the DevTools protocol on a private pipe. The
// page reaches the host as on Windows: host schemes at http://NAME.localhost/
// (answered through Fetch interception) and window.ipc.postMessage (a binding).
#include "engines/chromium/chromium_platform.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/diagnostics.h"
#include "engines/chromium/chromium_arguments.h"
#include "engines/chromium/chromium_browser.h"
#include "engines/chromium/chromium_offline_page.h"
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

// The function the host publishes in every document for posted messages.
constexpr char kBindingName[] = "__quillvaneIpc";
// Published before every other page-start script, as the Windows engine layer
// does with its own message function.
constexpr char kIpcScript[] =
    "(() => { const send = globalThis.__quillvaneIpc; Object.defineProperty(window, 'ipc', "
    "{ value: Object.freeze({ postMessage: (s) => send(s) }) }); })();";

std::vector<std::uint8_t> decodeBase64(const std::string& text) {
    gsize size = 0;
    GCharPtr bytes(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &size)));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.get());
    return std::vector<std::uint8_t>(data, data + size);
}

// An execution context as the browser announced it: one per document and world.
struct Context {
    std::string origin;
    std::string frameId;
    std::string uniqueId;
};

class ChromiumPlatform final : public Platform {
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
        hostSchemes_ = windowSpec.hostSchemes;
        if (auto started = start(windowSpec); !started) {
            stopBrowser();
            label_.clear();
            return fail("failed to start the browser: " + started.error().message);
        }
        return {};
    }

    // A reply to a posted call runs in the context that posted it, a child frame's
    // included; never in another document, so a context that is gone gets nothing.
    // Without a context, the script runs in the current top document.
    Result<void> evaluateScript(const std::string& webviewLabel, const std::string& context,
                                const std::string& script) override {
        if (!context.empty()) return evaluateScriptInContext(webviewLabel, context, script);
        if (webviewLabel != label_ || pageSession_.empty() || !browser_ || windowClosed_) {
            return fail("failed to acquire webview reference");
        }
        Json params = {{"expression", script}};
        // Pinned to the document that is current now: a reply meant for it never
        // runs in the next one.
        if (!mainContext_.empty()) params["uniqueContextId"] = mainContext_;
        client().send("Runtime.evaluate", std::move(params), pageSession_, [](Result<Json>) {});
        return {};
    }

  private:
    Result<void> evaluateScriptInContext(const std::string& webviewLabel,
                                         const std::string& context, const std::string& script) {
        if (webviewLabel != label_ || !browser_ || windowClosed_) {
            return fail("failed to acquire webview reference");
        }
        const auto found = std::find_if(contexts_.begin(), contexts_.end(), [&](const auto& entry) {
            return entry.second.uniqueId == context;
        });
        if (found == contexts_.end()) return fail("the document that made the call is gone");
        client().send("Runtime.evaluate", {{"expression", script}, {"uniqueContextId", context}},
                      found->first.first, [](Result<Json>) {});
        return {};
    }

    devtools::Client& client() { return browser_->client(); }

    // The browser with its pipe, the protocol's events followed, and the commands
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
        offline_.reset();
        window_.reset();
        browser_.reset();  // ends the browser's process group
        pageTarget_.clear();
        launchError_.reset();
    }

    // Every set-up command goes out as soon as what it needs is known, and the
    // answers are awaited together; each is still checked, in the order sent.
    Result<void> start(const NativeWindowSpec& windowSpec) {
        if (launchError_) return fail(*launchError_);
        auto& startup = browser_->startup();
        QUILL_TRY(startup.awaitReplies(std::move(launchCommands_)));
        QUILL_TRY(
            startup.waitFor([this] { return !pageTarget_.empty(); }, "the browser's app window"));
        // Every other page (window.open, target=_blank) waits for us before its
        // first request, and is closed without ever being resumed.
        std::vector<PendingReply> attaching;
        attaching.push_back(startup.send("Target.setAutoAttach",
                                         {{"autoAttach", true},
                                          {"waitForDebuggerOnStart", true},
                                          {"flatten", true},
                                          {"filter", Json::array({{{"type", "page"}}})}},
                                         ""));
        attaching.push_back(startup.send("Target.attachToTarget",
                                         {{"targetId", pageTarget_}, {"flatten", true}}, ""));
        QUILL_TRY(attached, startup.awaitReplies(std::move(attaching)));
        QUILL_TRY(session, devtools::AttachedSession::read(attached.back()));
        pageSession_ = session.sessionId;
        pageScripts_.clear();
        for (const auto& script : windowSpec.pageStartScripts) {
            // This engine cannot restrict a script to some top-level documents.
            if (!script.onlyInTopDocumentsAt) pageScripts_.push_back(script.source);
        }
        // Until the first page commits, a failed load of it shows the offline page.
        offline_ = std::make_unique<ChromiumOfflinePage>(client(), pageSession_, pageTarget_,
                                                         windowSpec.url);
        std::vector<PendingReply> setup;
        for (auto& command : sessionSetup(true)) {
            setup.push_back(startup.send(command.first, std::move(command.second), pageSession_));
        }
        setup.push_back(
            startup.send("Browser.getWindowForTarget", {{"targetId", pageTarget_}}, ""));
        QUILL_TRY(setupReplies, startup.awaitReplies(std::move(setup)));
        QUILL_TRY(bounds, devtools::BrowserWindow::read(setupReplies.back()));
        window_ = std::make_unique<ChromiumWindow>(
            client(), pages(), desktop_, *theme_,
            ChromiumWindow::Target{label_, bounds.windowId, pageTarget_, pageSession_,
                                   browser_->pid(), windowSpec.minInnerSize});
        // Scripts, binding and interception are in place: now the first page.
        QUILL_TRY(navigation,
                  startup.await("Page.navigate", {{"url", windowSpec.url}}, pageSession_));
        // The page may have committed already, and the offline page gone with it.
        if (offline_) offline_->navigated(navigation);
        started_ = true;
        return {};
    }

    // What every session that shows a document of ours gets, in order: the page's
    // and its child frames' alike; the page's also what the offline page needs
    // while it may be shown.
    std::vector<std::pair<std::string, Json>> sessionSetup(bool page) const {
        std::vector<std::pair<std::string, Json>> commands = {
            {"Page.enable", Json::object()},
            {"Runtime.enable", Json::object()},
            {"Runtime.addBinding", {{"name", kBindingName}}},
        };
        commands.emplace_back("Page.addScriptToEvaluateOnNewDocument",
                              Json{{"source", kIpcScript}});
        for (const auto& source : pageScripts_) {
            commands.emplace_back("Page.addScriptToEvaluateOnNewDocument",
                                  Json{{"source", source}});
        }
        Json patterns = hostSchemePatterns();
        if (page && offline_) {
            commands.emplace_back("Runtime.addBinding", Json{{"name", kOfflineBinding}});
            for (auto& pattern : offline_->fetchPatterns()) patterns.push_back(std::move(pattern));
        }
        commands.emplace_back("Fetch.enable", Json{{"patterns", std::move(patterns)}});
        // Child frames of other sites run in processes of their own: each is a
        // target that waits for us before its document starts.
        commands.emplace_back(
            "Target.setAutoAttach",
            Json{{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
        return commands;
    }

    Json hostSchemePatterns() const {
        Json patterns = Json::array();
        for (const auto& scheme : hostSchemes_) {
            patterns.push_back(
                {{"urlPattern", "http://" + scheme + ".localhost/*"}, {"requestStage", "Request"}});
        }
        return patterns;
    }

    // The first page is in: from here on its failures are the page's own (the
    // browser's error page), and the offline page's address is answered no more.
    void firstPageIn() {
        // The failed attempts and offline pages before it are no place to go back to.
        if (offline_->shown()) {
            client().send("Page.resetNavigationHistory", Json::object(), pageSession_,
                          [](Result<Json>) {});
        }
        offline_.reset();
        client().send("Fetch.enable", {{"patterns", hostSchemePatterns()}}, pageSession_,
                      [](Result<Json>) {});
        client().send("Runtime.removeBinding", {{"name", kOfflineBinding}}, pageSession_,
                      [](Result<Json>) {});
    }

    // ---- Protocol events. Everything the page and the window do reaches the
    // bridge and the shell through the calls in this section and nowhere else.

    void listen() {
        auto& c = client();
        c.onEvent("", "Target.targetCreated", [this](const Event& e) { targetCreated(e.params); });
        c.onEvent("", "Target.targetDestroyed", [this](const Event& e) {
            if (e.params.value("targetId", "") == pageTarget_) windowClosed();
        });
        c.onAnyEvent("Target.attachedToTarget", [this](const Event& e) { childAttached(e); });
        c.onAnyEvent("Target.detachedFromTarget", [this](const Event& e) {
            const std::string session = e.params.value("sessionId", "");
            if (window_) window_->frameDetached(session);
            std::erase_if(contexts_,
                          [&](const auto& entry) { return entry.first.first == session; });
            client().forgetSession(session);
        });
        c.onAnyEvent("Runtime.executionContextCreated", [this](const Event& e) {
            const Json& context = e.params.value("context", Json::object());
            const Json& aux = context.value("auxData", Json::object());
            Context created{context.value("origin", ""), aux.value("frameId", ""),
                            context.value("uniqueId", "")};
            if (e.sessionId == pageSession_ && aux.value("isDefault", false) &&
                created.frameId == pageTarget_) {
                mainContext_ = created.uniqueId;
            }
            contexts_[{e.sessionId, context.value("id", 0)}] = std::move(created);
        });
        c.onAnyEvent("Runtime.executionContextDestroyed", [this](const Event& e) {
            const auto found =
                contexts_.find({e.sessionId, e.params.value("executionContextId", 0)});
            if (found == contexts_.end()) return;
            if (found->second.uniqueId == mainContext_) mainContext_.clear();
            contexts_.erase(found);
        });
        c.onAnyEvent("Runtime.executionContextsCleared", [this](const Event& e) {
            std::erase_if(contexts_,
                          [&](const auto& entry) { return entry.first.first == e.sessionId; });
            if (e.sessionId == pageSession_) mainContext_.clear();
        });
        c.onAnyEvent("Runtime.bindingCalled", [this](const Event& e) { bindingCalled(e); });
        c.onAnyEvent("Page.frameNavigated", [this](const Event& e) {
            // A new document committed in the top frame: the old one's state is gone.
            const Json& frame = e.params.value("frame", Json::object());
            if (e.sessionId == pageSession_ && !frame.contains("parentId")) {
                pages().documentStarted(label_);
                if (offline_ && ChromiumOfflinePage::isFirstPage(frame.value("url", ""))) {
                    firstPageIn();
                }
            }
        });
        c.onEvent("", "Target.targetInfoChanged", [this](const Event& e) {
            const Json& info = e.params.value("targetInfo", Json::object());
            if (window_ && info.value("targetId", "") == pageTarget_) {
                window_->titleChanged(info.value("title", ""));
            }
        });
        c.onAnyEvent("Fetch.requestPaused", [this](const Event& e) { requestPaused(e); });
    }

    void targetCreated(const Json& params) {
        const Json& info = params.value("targetInfo", Json::object());
        if (info.value("type", "") != "page") return;
        const std::string id = info.value("targetId", "");
        if (pageTarget_.empty() && !info.contains("openerId")) {
            pageTarget_ = id;
            return;
        }
        // window.open and target=_blank: nothing opens.
        client().send("Target.closeTarget", {{"targetId", id}}, "", [](Result<Json>) {});
    }

    void childAttached(const Event& event) {
        const std::string session = event.params.value("sessionId", "");
        const Json& info = event.params.value("targetInfo", Json::object());
        // A new page of the page's making stays paused until targetCreated's close.
        if (info.value("type", "") == "page" && info.value("targetId", "") != pageTarget_) return;
        if (info.value("type", "") == "iframe") {
            for (auto& command : sessionSetup(false)) {
                client().send(command.first, std::move(command.second), session,
                              [](Result<Json>) {});
            }
            // Before the frame's document starts, so that it starts in the scheme.
            if (window_) window_->frameAttached(session);
        }
        client().send("Runtime.runIfWaitingForDebugger", Json::object(), session,
                      [](Result<Json>) {});
    }

    void bindingCalled(const Event& event) {
        const std::string name = event.params.value("name", "");
        const auto found =
            contexts_.find({event.sessionId, event.params.value("executionContextId", 0)});
        // The origin of the document that called, whichever frame it is in.
        std::string origin = found != contexts_.end() ? found->second.origin : std::string();
        std::string context = found != contexts_.end() ? found->second.uniqueId : std::string();
        if (name == kOfflineBinding) {
            if (offline_ && found != contexts_.end() && event.sessionId == pageSession_) {
                offline_->tryAgain(origin, found->second.frameId);
            }
            return;
        }
        // The offline page is the host's, not the client's: nothing of it reaches the bridge.
        if (name != kBindingName || origin == kOfflineOrigin) return;
        PostedMessage message;
        message.webviewLabel = label_;
        message.text = event.params.value("payload", "");
        message.documentUrl = std::move(origin);
        message.context = std::move(context);
        pages().postedMessage(std::move(message));
    }

    void requestPaused(const Event& event) {
        if (offline_ && offline_->requestPaused(event)) return;
        const std::string requestId = event.params.value("requestId", "");
        const Json& request = event.params.value("request", Json::object());
        const std::string url = request.value("url", "");
        const std::string session = event.sessionId;
        std::optional<std::string> scheme;
        for (const auto& name : hostSchemes_) {
            if (url.starts_with("http://" + name + ".")) scheme = name;
        }
        if (!scheme) {
            client().send("Fetch.continueRequest", {{"requestId", requestId}}, session,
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
            client().call<devtools::RequestPostData>(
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
                client().send("Fetch.fulfillRequest",
                              {{"requestId", requestId},
                               {"responseCode", response.status},
                               {"responseHeaders", std::move(headers)},
                               {"body", devtools::encodeBase64(response.body)}},
                              session, [](Result<Json>) {});
            });
        });
        pages().schemeRequest(std::move(incoming), std::move(respond));
    }

    void windowClosed() {
        if (windowClosed_) return;
        windowClosed_ = true;
        browser_->end().windowClosed();
        reportWindowDestroyed(label_);
    }

    const config::ConfigurationBundle& configuration_;
    std::string executable_;
    GtkMainLoop loop_;
    MainThread mainThread_ = GtkMainLoop::mainThread();
    std::unique_ptr<ChromiumBrowser> browser_;
    // Cleared when the platform goes: work queued for later checks it first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::string label_;
    std::vector<std::string> hostSchemes_;
    std::vector<std::string> pageScripts_;
    std::string pageTarget_;
    std::string pageSession_;
    std::string mainContext_;  // unique id of the top document's main world
    std::map<std::pair<std::string, int>, Context> contexts_;  // by session and id
    bool windowClosed_ = false;
    bool started_ = false;  // the first page has been requested
    LogicalSize launchSize_;
    std::optional<std::string> launchError_;    // why the browser did not start
    std::vector<PendingReply> launchCommands_;  // sent with the browser's start
    ChromiumDesktop desktop_;
    std::unique_ptr<DesktopTheme> theme_;           // from when GTK is up
    std::unique_ptr<ChromiumWindow> window_;        // shown by desktop_ while it lives
    std::unique_ptr<ChromiumOfflinePage> offline_;  // until the first page commits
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
