#include "engines/chromium/chromium_page.h"

#include <algorithm>
#include <string>

#include "shell/engine_events.h"

namespace quill::host {
namespace {

using devtools::Event;
using devtools::Json;

// Published before every other page-start script, as the Windows engine layer
// does with its own message function. A message of more UTF-16 units than the
// host takes bytes is too large whatever it holds; the browser would write it
// as up to six bytes a unit, past what the pipe takes, and the call would never
// be answered. Such a message goes with its largest member cut to plain text
// just over the bound, so that the host reads who sent it and refuses it for
// its size.
std::string makeIpcScript() {
    // The bridge refuses a message of more bytes than this, as it does a body.
    const std::string bound = std::to_string(kSchemeBodyReadLimit - 1);
    return "(() => { const send = globalThis.__quillvaneIpc; const bound = " + bound +
           ";"
           " const cut = (s) => { let m = null; try { m = JSON.parse(s) } catch (e) {}"
           " if (m === null || typeof m !== 'object' || Array.isArray(m)) return s.slice(0, bound "
           "+ 1);"
           " let largest = null; let size = -1;"
           " for (const k of Object.keys(m)) { const n = String(JSON.stringify(m[k])).length;"
           " if (n > size) { size = n; largest = k } }"
           " m[largest] = 'x'.repeat(bound); return JSON.stringify(m) };"
           " Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: (s) =>"
           " send(typeof s === 'string' && s.length > bound ? cut(s) : s) }) });"
           // Whether the browser honours a page's window.close() depends on how its
           // history began; the page never ends the client's window.
           " if (window === window.top) Object.defineProperty(window, 'close', { value: function"
           " close() {} }); })();";
}

// Made once: every session the page and its frames open gets it.
const std::string& ipcScript() {
    static const std::string script = makeIpcScript();
    return script;
}

void ignoreReply(Result<Json>) {}

}  // namespace

ChromiumPage::ChromiumPage(devtools::Client& client, PageListener& listener, std::string callMark)
    : client_(client), listener_(listener), callMark_(std::move(callMark)) {
    listen();
}

Result<devtools::BrowserWindow> ChromiumPage::open(StartupWait& startup,
                                                   const NativeWindowSpec& windowSpec) {
    QUILL_TRY(startup.waitFor([this] { return !target_.empty(); }, "the browser's app window"));
    // Every other page (window.open, target=_blank) waits for us before its
    // first request, and is closed without ever being resumed.
    // Its answer waits for the blank page's renderer, so it is awaited with the
    // renderer's part of the set-up below: the session's commands need only the
    // attachment, and go out without waiting for that renderer twice.
    PendingReply autoAttach = startup.send("Target.setAutoAttach",
                                           {{"autoAttach", true},
                                            {"waitForDebuggerOnStart", true},
                                            {"flatten", true},
                                            {"filter", Json::array({{{"type", "page"}}})}},
                                           "");
    QUILL_TRY(attached, startup.await("Target.attachToTarget",
                                      {{"targetId", target_}, {"flatten", true}}, ""));
    QUILL_TRY(session, devtools::AttachedSession::read(attached));
    session_ = session.sessionId;
    hostRequests_ = HostSchemeRequests(windowSpec.hostSchemes, windowSpec.callScheme, callMark_,
                                       windowSpec.servedFiles);
    scripts_.clear();
    for (const auto& script : windowSpec.pageStartScripts) {
        // This engine cannot restrict a script to some top-level documents: with a
        // call mark asked for, the keyed script runs everywhere and keeps its key
        // and mark from every other document itself.
        if (!script.onlyInTopDocumentsAt || !callMark_.empty()) {
            scripts_.push_back(script.source);
        }
    }
    // Until the first page commits, a failed load of it shows the offline page.
    offline_ = std::make_unique<ChromiumOfflinePage>(client_, session_, target_, windowSpec.url);
    firstUrl_ = windowSpec.url;
    // The interception is the browser's own and answered at once; the rest waits
    // for the renderer of the blank first page, which is still starting (the
    // session's auto-attach too: it answers once that renderer has listed its
    // frames). All of it is awaited before the first navigation: one that the
    // browser takes before the renderer has answered can commit a document
    // without the page-start scripts.
    std::vector<PendingReply> setup;
    std::vector<PendingReply> rendererSetup;
    rendererSetup.push_back(std::move(autoAttach));
    for (auto& command : sessionSetup(SessionKind::Page)) {
        const bool browserSide = command.first.starts_with("Fetch.");
        auto reply = startup.send(command.first, std::move(command.second), session_);
        (browserSide ? setup : rendererSetup).push_back(std::move(reply));
    }
    setup.push_back(startup.send("Browser.getWindowForTarget", {{"targetId", target_}}, ""));
    QUILL_TRY(replies, startup.awaitReplies(std::move(setup)));
    QUILL_TRY(startup.awaitReplies(std::move(rendererSetup)));
    return devtools::BrowserWindow::read(replies.back());
}

Result<void> ChromiumPage::loadFirstPage(StartupWait& startup, const std::string& url) {
    QUILL_TRY(navigation, startup.await("Page.navigate", {{"url", url}}, session_));
    // The page may have committed already, and the offline page gone with it.
    if (offline_) offline_->navigated(navigation);
    return {};
}

Result<void> ChromiumPage::evaluate(const std::string& context, const std::string& script) {
    if (context.empty()) {
        if (session_.empty()) return fail("failed to acquire webview reference");
        Json params = {{"expression", script}};
        // Pinned to the document that is current now: a reply meant for it never
        // runs in the next one.
        if (!mainContext_.empty()) params["uniqueContextId"] = mainContext_;
        client_.send("Runtime.evaluate", std::move(params), session_, ignoreReply);
        return {};
    }
    // A reply to a posted call runs in the context that posted it, a child frame's
    // included; never in another document, so a context that is gone gets nothing.
    const auto found = std::find_if(contexts_.begin(), contexts_.end(), [&](const auto& entry) {
        return entry.second.uniqueId == context;
    });
    if (found == contexts_.end()) return fail("the document that made the call is gone");
    client_.send("Runtime.evaluate", {{"expression", script}, {"uniqueContextId", context}},
                 found->first.first, ignoreReply);
    return {};
}

bool ChromiumPage::recover() {
    const std::string& url = committedUrl_.empty() ? firstUrl_ : committedUrl_;
    if (recovery_.rendererEnded() == PageRecovery::Next::LoadAgain) {
        client_.send("Page.navigate", {{"url", url}}, session_, ignoreReply);
        return true;
    }
    // The stopped page is the offline page's, at its address: its interception
    // comes back first (the session sends it ahead of the navigation), its
    // binding once its document is in (frameNavigated), and its Reload loads the
    // room page as the first page.
    if (!offline_) {
        offline_ = std::make_unique<ChromiumOfflinePage>(client_, session_, target_, url);
        client_.send("Fetch.enable", {{"patterns", fetchPatterns(SessionKind::Page)}}, session_,
                     ignoreReply);
    }
    offline_->showStopped([this] { recovery_.reloaded(); });
    return false;
}

const ExecutionContext* ChromiumPage::context(const std::string& session, int id) const {
    const auto found = contexts_.find({session, id});
    return found != contexts_.end() ? &found->second : nullptr;
}

bool ChromiumPage::requestPausedHere(const Event& event) {
    if (refusedSessions_.contains(event.sessionId)) {
        client_.send("Fetch.failRequest",
                     {{"requestId", event.params.value("requestId", "")},
                      {"errorReason", "BlockedByClient"}},
                     event.sessionId, ignoreReply);
        return true;
    }
    return offline_ && offline_->requestPaused(event);
}

void ChromiumPage::offlineTryAgain(const std::string& session, const ExecutionContext& context) {
    if (offline_ && session == session_) offline_->tryAgain(context.origin, context.frameId);
}

// The host's schemes, and the page's the offline page's address while it may be shown.
Json ChromiumPage::fetchPatterns(SessionKind kind) const {
    Json patterns = hostRequests_.patterns();
    if (kind == SessionKind::Page && offline_) {
        for (auto& pattern : offline_->fetchPatterns()) patterns.push_back(std::move(pattern));
    }
    return patterns;
}

// What every session that shows a document of ours gets, in order: the page's
// and its child frames' alike; the page's also what the offline page needs
// while it may be shown.
std::vector<std::pair<std::string, Json>> ChromiumPage::sessionSetup(SessionKind kind) const {
    std::vector<std::pair<std::string, Json>> commands = {
        {"Page.enable", Json::object()},
        {"Runtime.enable", Json::object()},
        {"Runtime.addBinding", {{"name", kBindingName}}},
    };
    commands.emplace_back("Page.addScriptToEvaluateOnNewDocument", Json{{"source", ipcScript()}});
    for (const auto& source : scripts_) {
        commands.emplace_back("Page.addScriptToEvaluateOnNewDocument", Json{{"source", source}});
    }
    if (kind == SessionKind::Page && offline_) {
        commands.emplace_back("Runtime.addBinding", Json{{"name", kOfflineBinding}});
    }
    commands.emplace_back("Fetch.enable", Json{{"patterns", fetchPatterns(kind)}});
    // Child frames of other sites run in processes of their own: each is a
    // target that waits for us before its document starts.
    commands.emplace_back(
        "Target.setAutoAttach",
        Json{{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
    return commands;
}

// The first page is in: from here on its failures are the page's own (the
// browser's error page), and the offline page's address is answered no more.
void ChromiumPage::firstPageIn() {
    // The failed attempts and offline pages before it are no place to go back to.
    if (offline_->shown()) {
        client_.send("Page.resetNavigationHistory", Json::object(), session_, ignoreReply);
    }
    offline_.reset();
    client_.send("Fetch.enable", {{"patterns", hostRequests_.patterns()}}, session_, ignoreReply);
    client_.send("Runtime.removeBinding", {{"name", kOfflineBinding}}, session_, ignoreReply);
}

void ChromiumPage::listen() {
    client_.onEvent("", "Target.targetCreated",
                    [this](const Event& e) { targetCreated(e.params); });
    client_.onEvent("", "Target.targetDestroyed", [this](const Event& e) {
        if (e.params.value("targetId", "") == target_) listener_.windowClosed();
    });
    client_.onEvent("", "Target.targetCrashed", [this](const Event& e) {
        if (target_.empty() || e.params.value("targetId", "") != target_) return;
        listener_.pageCrashed(e.params.value("status", "crashed"));
    });
    client_.onAnyEvent("Target.attachedToTarget", [this](const Event& e) { childAttached(e); });
    client_.onAnyEvent("Target.detachedFromTarget", [this](const Event& e) {
        const std::string session = e.params.value("sessionId", "");
        listener_.frameDetached(session);
        refusedSessions_.erase(session);
        std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == session; });
        client_.forgetSession(session);
    });
    client_.onAnyEvent("Runtime.executionContextCreated",
                       [this](const Event& e) { contextCreated(e); });
    client_.onAnyEvent("Runtime.executionContextDestroyed", [this](const Event& e) {
        const auto found = contexts_.find({e.sessionId, e.params.value("executionContextId", 0)});
        if (found == contexts_.end()) return;
        if (found->second.uniqueId == mainContext_) mainContext_.clear();
        contexts_.erase(found);
    });
    client_.onAnyEvent("Runtime.executionContextsCleared", [this](const Event& e) {
        std::erase_if(contexts_,
                      [&](const auto& entry) { return entry.first.first == e.sessionId; });
        if (e.sessionId == session_) mainContext_.clear();
    });
    client_.onAnyEvent("Page.frameNavigated", [this](const Event& e) { frameNavigated(e); });
    client_.onEvent("", "Target.targetInfoChanged", [this](const Event& e) {
        const Json& info = e.params.value("targetInfo", Json::object());
        if (info.value("targetId", "") == target_) listener_.titleChanged(info.value("title", ""));
    });
}

void ChromiumPage::targetCreated(const Json& params) {
    const Json& info = params.value("targetInfo", Json::object());
    if (info.value("type", "") != "page") return;
    const std::string id = info.value("targetId", "");
    if (target_.empty() && !info.contains("openerId")) {
        target_ = id;
        return;
    }
    // window.open and target=_blank: nothing opens.
    client_.send("Target.closeTarget", {{"targetId", id}}, "", ignoreReply);
}

void ChromiumPage::childAttached(const Event& event) {
    const std::string session = event.params.value("sessionId", "");
    const Json& info = event.params.value("targetInfo", Json::object());
    // A new page (window.open, target=_blank, a URL handed to the browser from
    // outside): targetCreated closes it. It runs on until then, because its
    // opener waits for it, but every request it makes fails.
    if (info.value("type", "") == "page" && info.value("targetId", "") != target_) {
        refusedSessions_.insert(session);
        client_.send("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}}, session,
                     ignoreReply);
        client_.send("Runtime.runIfWaitingForDebugger", Json::object(), session, ignoreReply);
        return;
    }
    if (info.value("type", "") == "iframe") {
        for (auto& command : sessionSetup(SessionKind::ChildFrame)) {
            client_.send(command.first, std::move(command.second), session, ignoreReply);
        }
        // Before the frame's document starts, so that it starts in the scheme.
        listener_.frameAttached(session);
    }
    client_.send("Runtime.runIfWaitingForDebugger", Json::object(), session, ignoreReply);
}

void ChromiumPage::contextCreated(const Event& event) {
    const Json& context = event.params.value("context", Json::object());
    const Json& aux = context.value("auxData", Json::object());
    ExecutionContext created{context.value("origin", ""), aux.value("frameId", ""),
                             context.value("uniqueId", "")};
    if (event.sessionId == session_ && aux.value("isDefault", false) &&
        created.frameId == target_) {
        mainContext_ = created.uniqueId;
    }
    contexts_[{event.sessionId, context.value("id", 0)}] = std::move(created);
}

void ChromiumPage::frameNavigated(const Event& event) {
    // A new document committed in the top frame: the old one's state is gone.
    const Json& frame = event.params.value("frame", Json::object());
    if (event.sessionId == session_ && !frame.contains("parentId")) {
        const std::string url = frame.value("url", "");
        // The client's pages only: not the offline page, not the browser's error page.
        if ((url.starts_with("http://") || url.starts_with("https://")) &&
            !url.starts_with(kOfflineOrigin)) {
            committedUrl_ = url;
        }
        listener_.documentStarted();
        if (offline_ && ChromiumOfflinePage::isFirstPage(url)) firstPageIn();
        // The browser refuses a binding while the page's renderer is gone: the
        // stopped page's own renderer gets it, in the document that is in now.
        if (offline_ && offline_->stoppedShown() && url.starts_with(kOfflineOrigin)) {
            client_.send("Runtime.addBinding", {{"name", kOfflineBinding}}, session_, ignoreReply);
        }
    }
}

}  // namespace quill::host
