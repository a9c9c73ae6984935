#include "engines/chromium/devtools/devtools_client.h"

namespace quill::host::devtools {

void Client::send(std::string_view method, Json params, std::string_view sessionId,
                  ReplyHandler onReply) {
    if (closed_) {
        onReply(fail(*closed_));
        return;
    }
    const std::uint64_t id = nextId_++;
    waiting_.emplace(id, Waiting{std::string(method), std::move(onReply)});
    writer_(frameMessage(encodeCommand(id, method, params, sessionId)));
}

void Client::onEvent(std::string sessionId, std::string method, EventHandler handler) {
    sessionHandlers_[{std::move(sessionId), std::move(method)}] = std::move(handler);
}

void Client::onAnyEvent(std::string method, EventHandler handler) {
    anyHandlers_[std::move(method)] = std::move(handler);
}

void Client::forgetSession(const std::string& sessionId) {
    std::erase_if(sessionHandlers_,
                  [&](const auto& entry) { return entry.first.first == sessionId; });
}

void Client::receive(std::string_view bytes) {
    reader_.feed(bytes, [this](Result<std::string> message) {
        if (!message) return problems_(message.error().message);
        handle(*message);
    });
}

void Client::handle(std::string_view text) {
    auto decoded = decodeMessage(text);
    if (!decoded) return problems_(decoded.error().message);
    // Handlers read the browser's fields with the JSON library, which throws when a
    // field has another type than the protocol gives it. Such a message goes no
    // further than a message that does not decode.
    try {
        route(std::move(*decoded));
    } catch (const Json::exception& error) {
        problems_(std::string("browser message with a field of an unexpected type: ") +
                  error.what());
    }
}

void Client::route(Incoming decoded) {
    if (auto* reply = std::get_if<Reply>(&decoded)) {
        const auto found = waiting_.find(reply->id);
        if (found == waiting_.end()) {
            return problems_("browser reply to unknown command " + std::to_string(reply->id));
        }
        Waiting waiting = std::move(found->second);
        waiting_.erase(found);
        if (reply->result) {
            waiting.onReply(std::move(*reply->result));
        } else {
            waiting.onReply(fail(refusalText(waiting.method, reply->result.error())));
        }
        return;
    }
    const auto& event = std::get<Event>(decoded);
    // Looked up afresh for every event: a handler may add or drop handlers.
    if (const auto found = sessionHandlers_.find({event.sessionId, event.method});
        found != sessionHandlers_.end()) {
        EventHandler handler = found->second;
        return handler(event);
    }
    if (const auto found = anyHandlers_.find(event.method); found != anyHandlers_.end()) {
        EventHandler handler = found->second;
        handler(event);
    }
}

void Client::close(const std::string& reason) {
    if (closed_) return;
    closed_ = reason;
    if (auto truncated = reader_.finish(); !truncated) problems_(truncated.error().message);
    // Handlers may send more commands; those fail at once now.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [id, command] : waiting) {
        command.onReply(fail("no reply to " + command.method + ": " + reason));
    }
}

}  // namespace quill::host::devtools
