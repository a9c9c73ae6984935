#include "shell/renderer_recovery.h"

namespace quill::host {

bool RendererRecoveries::tryStart() {
    const auto now = clock_();
    while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
    if (recent_.size() >= limit_) return false;
    recent_.push_back(now);
    return true;
}

std::string RendererRecoveries::line(std::string_view reason, bool recovering) {
    std::string text = "quillvane: the room page's renderer ended (";
    text += reason;
    if (recovering) {
        text += "); loading the page again";
    } else {
        text += "); it ended " + std::to_string(kLimit) + " times within " +
                std::to_string(kWindow.count()) +
                " minutes, so the page is left as it is until it is reloaded";
    }
    return text;
}

}  // namespace quill::host
