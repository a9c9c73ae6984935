// The client's browser: its process and the DevTools pipe to it, the start-up
// handshake that runs the main loop until the browser has answered, and what
// ended the browser when it goes away.
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/limited_lines.h"
#include "base/result.h"
#include "engines/chromium/browser_log.h"
#include "engines/chromium/chromium_process.h"
#include "engines/chromium/devtools/devtools_client.h"
#include "engines/chromium/devtools/devtools_pipe.h"
#include "engines/chromium/early_browser.h"

namespace quill::host {

// What ended the browser, settled once. The pipe usually ends first, and the
// process's exit status says more than that: after the pipe's end it is awaited a
// little before the end is put down to the pipe. Once the window has closed, the
// browser going is expected and nothing is settled.
class BrowserEnd {
  public:
    // `lost` runs once, when the end is settled (what() holds it by then).
    explicit BrowserEnd(std::function<void()> lost) : lost_(std::move(lost)) {}
    ~BrowserEnd();
    BrowserEnd(const BrowserEnd&) = delete;
    BrowserEnd& operator=(const BrowserEnd&) = delete;

    void pipeEnded(std::string reason);
    // What the exit status says ("the browser (pid 12) exited with status 1").
    void exited(const std::string& what);
    // The app window closed: the browser ends with it.
    void windowClosed() { windowClosed_ = true; }

    // What happened to the browser, once it ended.
    const std::optional<std::string>& what() const { return what_; }

  private:
    static gboolean onExitStatusWaitOver(gpointer data);
    void settle(const std::string& what);

    std::function<void()> lost_;
    std::optional<std::string> what_;
    std::string pipeEndReason_;
    guint exitStatusWait_ = 0;
    bool windowClosed_ = false;
};

// A command sent during start-up, its answer still to come.
struct PendingReply {
    std::string method;
    std::shared_ptr<std::optional<Result<devtools::Json>>> reply;
};

// The start-up handshake: every command goes out as soon as what it needs is
// known, and the main loop runs until the answers are in, the browser has ended,
// or the browser has kept us waiting too long.
class StartupWait {
  public:
    StartupWait(devtools::Client& client, const BrowserEnd& end) : client_(client), end_(end) {}

    PendingReply send(std::string_view method, devtools::Json params, std::string_view sessionId);
    // The answers in the order the commands were sent; the first failure in that
    // order fails them all, with the text a wait for that command alone gives.
    Result<std::vector<devtools::Json>> awaitReplies(std::vector<PendingReply> commands);
    Result<devtools::Json> await(std::string_view method, devtools::Json params,
                                 std::string_view sessionId);
    // Runs the main loop until `done` holds, the browser ends or time runs out.
    Result<void> waitFor(const std::function<bool()>& done, const std::string& what);

  private:
    devtools::Client& client_;
    const BrowserEnd& end_;
};

class ChromiumBrowser {
  public:
    // Starts argv (the executable first) with the pipe on its fds 3 and 4.
    // `lost` runs when the browser's end is settled (BrowserEnd).
    // The browser's standard error goes to the log at `logPath` when one is
    // given and can be opened (BrowserLog), to ours otherwise.
    static Result<std::unique_ptr<ChromiumBrowser>> start(const std::vector<std::string>& argv,
                                                          std::function<void()> lost,
                                                          const std::string& logPath = {});
    // The same for the browser the launcher started, with its log.
    static std::unique_ptr<ChromiumBrowser> adopt(EarlyBrowser early, std::function<void()> lost);
    // Ends the browser and the pipe to it.
    ~ChromiumBrowser() = default;
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    devtools::Client& client() { return pipe_->client(); }
    pid_t pid() const { return process_->pid(); }
    BrowserEnd& end() { return end_; }
    StartupWait& startup() { return *startup_; }

  private:
    explicit ChromiumBrowser(std::function<void()> lost) : end_(std::move(lost)) {}
    // The pipe to `process` and the start-up handshake on it.
    void connect(std::unique_ptr<ChromiumProcess> process);

    BrowserEnd end_;
    // What the pipe could not read: a page can make the browser send messages
    // that do not decode (lone surrogates) as fast as it likes.
    LimitedLines pipeProblems_{writeStandardErrorLine, [](std::uint64_t count) {
                                   return "DevTools pipe: " + std::to_string(count) +
                                          " more browser messages could not be read";
                               }};
    std::unique_ptr<BrowserLog> log_;  // outlives the process it follows
    std::unique_ptr<ChromiumProcess> process_;
    std::unique_ptr<DevtoolsPipe> pipe_;
    std::optional<StartupWait> startup_;
};

}  // namespace quill::host
