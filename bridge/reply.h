// The one reply of a call: move-only, and sending consumes it, so a call is
// answered at most once by construction (`std::move(reply).send(result)`).
//
// A reply can be sent from any thread. The delivery it was made with carries the
// result to the main thread and to the transport that must deliver it: the scheme
// request's responder (HTTP) or a script in the page (posted messages).
//
// A reply destroyed unsent answers the page with kNoReplyMessage, so that a command
// that loses its reply on some path still settles the page's call. drop() is the
// one way to end a call without an answer (a call with a wrong invocation key).
#pragma once

#include <optional>
#include <utility>

#include "base/once.h"
#include "bridge/call.h"

namespace quill::bridge {

inline constexpr const char* kNoReplyMessage = "the command ended without a reply";

inline std::optional<CommandResult> noReply() {
    return CommandResult(fail(kNoReplyMessage));
}
class Reply final : public Once<CommandResult, noReply> {
  public:
    using Once::Once;
};

}  // namespace quill::bridge
