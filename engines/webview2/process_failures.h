// What the web view does when one of the engine's processes fails: the room page
// comes back after its renderer died or stopped answering, a page that kills its
// renderer as it loads does not load for ever, and the processes the runtime
// starts again by itself are only logged.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engines/webview2/webview2_abi.h"
#include "shell/renderer_recovery.h"

namespace quill::host::win32 {

// What the engine's report says, as far as the answer depends on it.
struct ProcessFailure {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
    // In words ("crashed", "exit code 3"); empty when the engine gave no reason.
    std::string reason;
};

// What to do about one report.
struct FailureResponse {
    enum class Action {
        None,
        Reload,           // load the room page again in the same web view
        ShowStoppedPage,  // recovery has stopped: the stopped page until the user reloads
        RestartBrowser,   // the browser process is gone: a new environment and controller
    };
    Action action = Action::None;
    // The top-level document is gone: its state goes as for a new document.
    bool documentGone = false;
    // One line for the error stream, when there is something to say.
    std::optional<std::string> line;
};

class ProcessFailures {
  public:
    using Clock = RendererRecoveries::Clock;

    // A renderer that still does not answer this long after it was first reported
    // is given up on and the page loaded again.
    static constexpr std::chrono::seconds kUnresponsiveGrace{10};
    // Reports further apart than this belong to different hangs: the renderer
    // answered in between (the engine repeats its report every few seconds while
    // the hang lasts).
    static constexpr std::chrono::seconds kUnresponsiveGap{30};

    explicit ProcessFailures(Clock clock = std::chrono::steady_clock::now)
        : clock_(clock), recovery_(clock) {}

    FailureResponse failed(const ProcessFailure& failure);

    // The user pressed the stopped page's Reload: recovery starts again with a
    // fresh bound. False when recovery had not stopped.
    bool reloaded() { return recovery_.reloaded(); }

  private:
    FailureResponse recover(const std::string& reason);

    Clock clock_;
    PageRecovery recovery_;
    // The current hang of the room page's renderer: its first and its last report.
    std::optional<std::chrono::steady_clock::time_point> hangStarted_;
    std::chrono::steady_clock::time_point lastHangReport_{};
};

// "crashed", "terminated", ... for the engine's reason; with the exit code when
// the process exited with one.
std::string failureReason(COREWEBVIEW2_PROCESS_FAILED_REASON reason, std::optional<int> exitCode);

}  // namespace quill::host::win32
