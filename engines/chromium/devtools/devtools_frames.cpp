#include "engines/chromium/devtools/devtools_frames.h"

#include <algorithm>

namespace quill::host::devtools {

void FrameReader::feed(std::string_view bytes, const Sink& sink) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        const std::string_view piece = bytes.substr(0, end);
        if (!skipping_) {
            if (partial_.size() + piece.size() > maxMessageBytes_) {
                partial_.clear();
                partial_.shrink_to_fit();
                skipping_ = true;
                sink(fail(std::string(kIncomingTooLargeMessage)));
            } else {
                partial_.append(piece);
            }
        }
        if (end == std::string_view::npos) return;
        if (!skipping_) {
            std::string message;
            message.swap(partial_);
            sink(std::move(message));
        }
        skipping_ = false;
        bytes.remove_prefix(end + 1);
    }
}

Result<void> FrameReader::finish() const {
    if (skipping_ || !partial_.empty()) {
        return fail("the browser's pipe ended inside a message (" +
                    std::to_string(partial_.size()) + " bytes unread)");
    }
    return {};
}

std::string frameMessage(std::string_view text) {
    std::string framed;
    framed.reserve(text.size() + 1);
    framed.append(text);
    framed.push_back('\0');
    return framed;
}

}  // namespace quill::host::devtools
