#include "engines/webview2/process_failures.h"

namespace quill::host::win32 {
namespace {

// The engine's name for a process it starts again by itself.
const char* processName(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
            return "GPU process";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
            return "utility process";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
            return "sandbox helper process";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED:
            return "plug-in process";
        case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED:
            return "plug-in broker process";
        default:
            return "helper process";
    }
}

std::string withReason(const std::string& reason) {
    return reason.empty() ? std::string("exited") : reason;
}

}  // namespace

FailureResponse ProcessFailures::recover(const std::string& reason) {
    FailureResponse response;
    response.documentGone = true;
    const bool recovering = recovery_.rendererEnded() == PageRecovery::Next::LoadAgain;
    response.action =
        recovering ? FailureResponse::Action::Reload : FailureResponse::Action::ShowStoppedPage;
    response.line = RendererRecoveries::line(withReason(reason), recovering);
    return response;
}

FailureResponse ProcessFailures::failed(const ProcessFailure& failure) {
    switch (failure.kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            hangStarted_.reset();
            return recover(failure.reason);
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: {
            const auto now = clock_();
            const bool newHang = !hangStarted_ || now - lastHangReport_ > kUnresponsiveGap;
            lastHangReport_ = now;
            if (newHang) {
                hangStarted_ = now;
                FailureResponse waiting;
                waiting.line =
                    "quillvane: the room page is not answering; it is loaded again if "
                    "it still does not answer in " +
                    std::to_string(kUnresponsiveGrace.count()) + " seconds";
                return waiting;
            }
            // Still hanging, but not for long enough yet: the engine reports again.
            if (now - *hangStarted_ < kUnresponsiveGrace) return {};
            hangStarted_.reset();
            return recover("not answering");
        }
        case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
            // Only child frames are gone; the room page and its state stay.
            return {};
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: {
            hangStarted_.reset();
            FailureResponse response;
            response.action = FailureResponse::Action::RestartBrowser;
            response.documentGone = true;
            return response;
        }
        default: {
            // The runtime starts these again by itself.
            FailureResponse response;
            response.line = std::string("quillvane: the WebView2 ") + processName(failure.kind) +
                            " ended (" + withReason(failure.reason) +
                            "); the engine starts it again";
            return response;
        }
    }
}

std::string failureReason(COREWEBVIEW2_PROCESS_FAILED_REASON reason, std::optional<int> exitCode) {
    std::string text;
    switch (reason) {
        case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE:
            text = "not answering";
            break;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
            text = "terminated";
            break;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
            text = "crashed";
            break;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED:
            text = "failed to start";
            break;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
            text = "out of memory";
            break;
        default:
            text = "exited unexpectedly";
            break;
    }
    if (exitCode && *exitCode != 0) text += ", exit code " + std::to_string(*exitCode);
    return text;
}

}  // namespace quill::host::win32
