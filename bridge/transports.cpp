#include "bridge/transports.h"

#include "bridge/http_transport.h"
#include "bridge/names.h"
#include "bridge/posted_transport.h"
#include "config/url.h"

namespace quill::bridge {
namespace {

bool startsObjectOrArray(const std::string& text) {
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

}  // namespace

void Transports::schemeRequest(host::SchemeRequest request, host::Responder respond) {
    if (request.scheme == names::kAppScheme) {
        // The application's own files; the table is empty in this program.
        std::string path = config::percentDecode(request.path);
        if (!path.empty() && path.front() == '/') path.erase(0, 1);
        const auto file = configuration_.pageFiles.find(path);
        if (file == configuration_.pageFiles.end()) {
            std::move(respond).send(plainTextResponse(404, "not found"));
            return;
        }
        std::move(respond).send(host::PageResponse{200, {}, file->second});
        return;
    }

    std::optional<std::string> window;
    // OPTIONS and refused methods are answered before anything else is read.
    if (request.method == "POST") {
        window = windows_.windowOf(request.webviewLabel);
        if (!window) {
            std::move(respond).send(plainTextResponse(500, "failed to acquire webview reference"));
            return;
        }
    }
    auto call =
        readHttpCall(std::move(request), std::move(window).value_or(std::string()), httpOrigins_);
    if (!call) {
        std::move(respond).send(std::move(call).error());
        return;
    }
    // The reply answers the scheme request; the responder carries the response to
    // the main thread itself.
    dispatcher_.dispatch(
        std::move(*call),
        Reply([respond = std::move(respond)](std::optional<CommandResult> result) mutable {
            if (result) {
                std::move(respond).send(httpReply(std::move(*result)));
            } else {
                std::move(respond).drop();
            }
        }),
        services_);
}

void Transports::postedMessage(host::PostedMessage message) {
    const auto window = windows_.windowOf(message.webviewLabel);
    if (!window) return;
    auto call = readPostedCall(message.text);
    if (!call) {
        (void)engine_.evaluateScript(message.webviewLabel, message.context,
                                     postedParseErrorScript(call.error().message));
        return;
    }
    call->windowLabel = std::move(*window);
    call->webviewLabel = message.webviewLabel;
    call->origin = std::move(message.documentUrl);
    PostedReplyTarget target{
        std::move(message.webviewLabel), std::move(message.context), call->callback, call->error,
        !call->customProtocolIpcBlocked && call->command != names::kFetchCommand};
    // A command that finishes on another thread has its reply carried to the main one.
    Reply reply([this, target = std::move(target)](std::optional<CommandResult> result) mutable {
        if (!result) return;
        (void)mainThread_.run(
            [this, target = std::move(target), result = std::move(*result)]() mutable {
                deliverPostedReply(target, std::move(result));
            });
    });
    dispatcher_.dispatch(std::move(*call), std::move(reply), services_);
}

void Transports::deliverPostedReply(const PostedReplyTarget& target, CommandResult result) {
    if (result && target.channelAllowed &&
        (result->isBytes() || startsObjectOrArray(result->text()))) {
        Channel channel(Channel::Kind::Reply, target.callback, target.webviewLabel, target.context);
        ChannelBody body = result->isBytes()
                               ? ChannelBody(std::move(std::get<Bytes>(result->body)))
                               : ChannelBody(std::move(std::get<std::string>(result->body)));
        (void)channels_.send(channel, std::move(body));
        return;
    }
    (void)engine_.evaluateScript(target.webviewLabel, target.context,
                                 postedReplyScript(result, target.callback, target.error));
}

}  // namespace quill::bridge
