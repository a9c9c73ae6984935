#include "engines/chromium/chromium_browser.h"

#include <chrono>

#include "base/diagnostics.h"

namespace quill::host {
namespace {

// How long start-up waits for each answer of the browser.
constexpr auto kStartTimeout = std::chrono::seconds(30);
// After the pipe ends, how long to wait for the browser's exit status before
// reporting the end without it.
constexpr guint kExitStatusWaitMs = 2000;

}  // namespace

BrowserEnd::~BrowserEnd() {
    if (exitStatusWait_) g_source_remove(exitStatusWait_);
}

void BrowserEnd::pipeEnded(std::string reason) {
    if (windowClosed_ || what_ || exitStatusWait_) return;
    pipeEndReason_ = std::move(reason);
    exitStatusWait_ = g_timeout_add(kExitStatusWaitMs, onExitStatusWaitOver, this);
}

gboolean BrowserEnd::onExitStatusWaitOver(gpointer data) {
    auto* self = static_cast<BrowserEnd*>(data);
    self->exitStatusWait_ = 0;
    self->settle(self->pipeEndReason_);
    return G_SOURCE_REMOVE;
}

void BrowserEnd::exited(const std::string& what) {
    if (exitStatusWait_) {
        g_source_remove(exitStatusWait_);
        exitStatusWait_ = 0;
    }
    if (windowClosed_) return;
    settle(what);
}

void BrowserEnd::settle(const std::string& what) {
    if (what_) return;
    what_ = what;
    lost_();
}

PendingReply StartupWait::send(std::string_view method, devtools::Json params,
                               std::string_view sessionId) {
    PendingReply pending{std::string(method),
                         std::make_shared<std::optional<Result<devtools::Json>>>()};
    client_.send(
        method, std::move(params), sessionId,
        [reply = pending.reply](Result<devtools::Json> result) { *reply = std::move(result); });
    return pending;
}

Result<std::vector<devtools::Json>> StartupWait::awaitReplies(std::vector<PendingReply> commands) {
    std::vector<devtools::Json> results;
    for (auto& command : commands) {
        const auto& reply = command.reply;
        QUILL_TRY(waitFor([&reply] { return reply->has_value(); }, command.method));
        if (!**reply && client_.closed()) {
            // The pipe ended: what happened to the browser says more than that.
            QUILL_TRY(waitFor([this] { return end_.what().has_value(); }, command.method));
            return fail(*end_.what() + " while waiting for " + command.method);
        }
        if (!**reply) return std::unexpected(std::move(**reply).error());
        results.push_back(std::move(***reply));
    }
    return results;
}

Result<devtools::Json> StartupWait::await(std::string_view method, devtools::Json params,
                                          std::string_view sessionId) {
    std::vector<PendingReply> one;
    one.push_back(send(method, std::move(params), sessionId));
    QUILL_TRY(replies, awaitReplies(std::move(one)));
    return std::move(replies.front());
}

Result<void> StartupWait::waitFor(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // Wakes the loop now and then so that the deadline is seen.
    const guint tick = g_timeout_add(
        250, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    Result<void> outcome;
    while (!done()) {
        // Once the pipe has ended, the browser's exit status (or the wait for it)
        // says what happened.
        if (end_.what()) {
            outcome = fail(*end_.what() + " while waiting for " + what);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            outcome = fail("the browser did not answer within 30 s (waiting for " + what + ")");
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return outcome;
}

Result<std::unique_ptr<ChromiumBrowser>> ChromiumBrowser::start(
    const std::vector<std::string>& argv, std::function<void()> lost, const std::string& logPath) {
    // Started as the launcher starts it, and taken over at once.
    QUILL_TRY(started, EarlyBrowser::start(argv, logPath));
    return adopt(std::move(started), std::move(lost));
}

std::unique_ptr<ChromiumBrowser> ChromiumBrowser::adopt(EarlyBrowser early,
                                                        std::function<void()> lost) {
    std::unique_ptr<ChromiumBrowser> browser(new ChromiumBrowser(std::move(lost)));
    if (UniqueFd file = early.takeLogFile()) {
        browser->log_ = BrowserLog::adopt(std::move(file));
        browser->log_->follow(early.takeLogOutput());
    }
    BrowserEnd& end = browser->end_;
    browser->connect(ChromiumProcess::adopt(std::move(early.process()),
                                            [&end](std::string what) { end.exited(what); }));
    return browser;
}

void ChromiumBrowser::connect(std::unique_ptr<ChromiumProcess> process) {
    process_ = std::move(process);
    pipe_ = std::make_unique<DevtoolsPipe>(
        process_->takeFromBrowser(), process_->takeToBrowser(),
        [problems = &pipeProblems_](std::string_view problem) {
            problems->write("DevTools pipe: " + std::string(problem));
        },
        [&end = end_](std::string reason) { end.pipeEnded(std::move(reason)); });
    startup_.emplace(pipe_->client(), end_);
}

}  // namespace quill::host
