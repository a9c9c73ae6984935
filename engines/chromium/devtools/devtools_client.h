// The client side of the DevTools protocol, without I/O: numbers our commands,
// matches each reply to its command, and routes events by session and method.
// The pipe (devtools_pipe.h) feeds it bytes and sends what it writes.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "engines/chromium/devtools/devtools_frames.h"
#include "engines/chromium/devtools/devtools_messages.h"

namespace quill::host::devtools {

// A command's result read as T, through a `static Result<T> T::read(const Json&)`.
template <typename T>
concept ProtocolResult = requires(const Json& json) {
    { T::read(json) } -> std::same_as<Result<T>>;
};

class Client {
  public:
    // Sends one framed message (NUL included) to the browser.
    using Writer = std::function<void(std::string framed)>;
    // The command's result object, or the error text: the browser's refusal
    // (refusalText) or the pipe's end before a reply came.
    using ReplyHandler = std::function<void(Result<Json>)>;
    using EventHandler = std::function<void(const Event& event)>;
    // Messages that cannot be read are reported here and otherwise dropped.
    using ProblemSink = std::function<void(std::string_view problem)>;

    Client(Writer writer, ProblemSink problems)
        : writer_(std::move(writer)), problems_(std::move(problems)) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends a command; the handler runs once, with the reply or the failure.
    // `sessionId` is empty for the browser's own session.
    void send(std::string_view method, Json params, std::string_view sessionId,
              ReplyHandler onReply);

    template <ProtocolResult T>
    void call(std::string_view method, Json params, std::string_view sessionId,
              std::function<void(Result<T>)> onResult) {
        send(method, std::move(params), sessionId,
             [onResult = std::move(onResult)](Result<Json> reply) {
                 if (!reply) return onResult(std::unexpected(std::move(reply).error()));
                 onResult(T::read(*reply));
             });
    }

    // Events of `method` from one session (empty: the browser's own). A later
    // handler for the same pair replaces the earlier one.
    void onEvent(std::string sessionId, std::string method, EventHandler handler);
    // Events of `method` from every session that has no handler of its own for it.
    void onAnyEvent(std::string method, EventHandler handler);
    // Drops a session's handlers once the browser has detached it.
    void forgetSession(const std::string& sessionId);

    // Bytes read from the pipe, in order.
    void receive(std::string_view bytes);
    // The pipe has ended: every command still waiting fails with `reason`, and no
    // command sent later is written.
    void close(const std::string& reason);

    bool closed() const { return closed_.has_value(); }
    std::size_t waitingCommands() const { return waiting_.size(); }

  private:
    struct Waiting {
        std::string method;
        ReplyHandler onReply;
    };
    void handle(std::string_view text);
    void route(Incoming decoded);

    Writer writer_;
    ProblemSink problems_;
    FrameReader reader_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Waiting> waiting_;
    std::map<std::pair<std::string, std::string>, EventHandler> sessionHandlers_;
    std::map<std::string, EventHandler> anyHandlers_;
    std::optional<std::string> closed_;
};

}  // namespace quill::host::devtools
