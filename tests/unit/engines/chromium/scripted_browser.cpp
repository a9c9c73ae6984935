/*
 * Records what the client writes as soon as received() parses it, and queues the answer in due_
 * for an idle callback on the GLib main loop. The plays_ map picks the answer by method name;
 * answer(), refuse() and hold() are onCommand() with a ready-made play. Replies and events both
 * end in deliver(), which frames the JSON text and passes it to the client. Queued answers need a
 * running main loop, while reply() and event() hand their message to the client before they
 * return.
 */
#include "tests/unit/engines/chromium/scripted_browser.h"

#include "engines/chromium/devtools/devtools_frames.h"

namespace quill::host::test {

using devtools::Json;

ScriptedBrowser::ScriptedBrowser()
    : client_([this](std::string framed) { received(std::move(framed)); },
              [this](std::string_view problem) { problems_.emplace_back(problem); }) {}

ScriptedBrowser::~ScriptedBrowser() {
    // A pending idle source holds a raw `this`, so it must go before the object does. Zero means
    // none is pending: onDue() and onLater() clear their id when they start.
    if (dueSource_) g_source_remove(dueSource_);
    if (laterSource_) g_source_remove(laterSource_);
}

void ScriptedBrowser::answer(const std::string& method, Json result) {
    onCommand(method, [this, result = std::move(result)](const SentCommand& command) {
        reply(command, result);
    });
}

void ScriptedBrowser::refuse(const std::string& method, const std::string& message) {
    onCommand(method, [this, message](const SentCommand& command) {
        Json refusal = {{"id", command.id}, {"error", {{"code", -32000}, {"message", message}}}};
        if (!command.sessionId.empty()) refusal["sessionId"] = command.sessionId;
        deliver(refusal.dump());
    });
}

void ScriptedBrowser::hold(const std::string& method) {
    onCommand(method, [](const SentCommand&) {});
}

void ScriptedBrowser::onCommand(const std::string& method,
                                std::function<void(const SentCommand&)> play) {
    plays_[method] = std::move(play);
}

void ScriptedBrowser::reply(const SentCommand& command, const Json& result) {
    Json message = {{"id", command.id}, {"result", result}};
    if (!command.sessionId.empty()) message["sessionId"] = command.sessionId;
    deliver(message.dump());
}

void ScriptedBrowser::event(const std::string& method, const Json& params,
                            const std::string& sessionId) {
    Json message = {{"method", method}, {"params", params}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    deliver(message.dump());
}

std::vector<SentCommand> ScriptedBrowser::sent(std::string_view method) const {
    std::vector<SentCommand> found;
    for (const auto& command : sent_) {
        if (command.method == method) found.push_back(command);
    }
    return found;
}

std::vector<std::string> ScriptedBrowser::trail(std::size_t from) const {
    std::vector<std::string> methods;
    for (std::size_t i = from; i < sent_.size(); ++i) {
        methods.push_back(sent_[i].method + " " + sent_[i].sessionId);
    }
    return methods;
}

void ScriptedBrowser::received(std::string framed) {
    framed.pop_back();  // the NUL that ends each message
    const Json text = Json::parse(framed);
    SentCommand command{text.at("id").get<std::uint64_t>(), text.at("method").get<std::string>(),
                        text.value("sessionId", ""), text.at("params")};
    sent_.push_back(command);
    const auto play = plays_.find(command.method);
    if (play != plays_.end()) {
        // The play is copied into the queue, so scripting the method again later does not change
        // the answer to a command already sent.
        due_.push_back([play = play->second, command] { play(command); });
    } else {
        due_.push_back([this, command] { reply(command, Json::object()); });
    }
    if (!dueSource_) dueSource_ = g_idle_add(onDue, this);
}

gboolean ScriptedBrowser::onDue(gpointer data) {
    auto* self = static_cast<ScriptedBrowser*>(data);
    self->dueSource_ = 0;
    // An answer may make the client send more; those are answered in turn.
    while (!self->due_.empty()) {
        // Taken off the queue before it runs, because the answer may make received() append to the
        // same queue.
        auto answer = std::move(self->due_.front());
        self->due_.pop_front();
        answer();
    }
    return G_SOURCE_REMOVE;
}

void ScriptedBrowser::later(std::function<void()> step) {
    later_.push_back(std::move(step));
    if (!laterSource_) laterSource_ = g_idle_add(onLater, this);
}

gboolean ScriptedBrowser::onLater(gpointer data) {
    auto* self = static_cast<ScriptedBrowser*>(data);
    self->laterSource_ = 0;
    // The steps are moved out first, so a step that calls later() is put off to another turn
    // instead of growing the list being walked.
    auto steps = std::move(self->later_);
    self->later_.clear();
    for (auto& step : steps) step();
    return G_SOURCE_REMOVE;
}

void ScriptedBrowser::deliver(std::string_view text) {
    client_.receive(devtools::frameMessage(text));
}

}  // namespace quill::host::test
