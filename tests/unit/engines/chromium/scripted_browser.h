// The browser's side of the DevTools protocol, played by a test: the engine's
// parts run on a real devtools::Client with no browser behind it. Every command
// the client sends is recorded and answered from the main loop, as the pipe
// delivers answers: as the test scripted for its method, or with an empty result.
// Events and late answers go to the client at once. Everything travels as framed
// protocol text, as it would on the pipe.
#pragma once

#include <glib.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engines/chromium/devtools/devtools_client.h"

namespace quill::host::test {

struct SentCommand {
    std::uint64_t id = 0;
    std::string method;
    std::string sessionId;
    devtools::Json params;
};

class ScriptedBrowser {
  public:
    ScriptedBrowser();
    ~ScriptedBrowser();
    ScriptedBrowser(const ScriptedBrowser&) = delete;
    ScriptedBrowser& operator=(const ScriptedBrowser&) = delete;

    devtools::Client& client() { return client_; }

    // How commands of `method` are answered from now on, from the main loop.
    void answer(const std::string& method, devtools::Json result);
    void refuse(const std::string& method, const std::string& message);
    // Not answered unless the test does (reply()).
    void hold(const std::string& method);
    // Runs in place of the answer, from the main loop.
    void onCommand(const std::string& method, std::function<void(const SentCommand&)> play);

    // Answers now.
    void reply(const SentCommand& command, const devtools::Json& result);
    // Sends an event now; no session is the browser's own.
    void event(const std::string& method, const devtools::Json& params,
               const std::string& sessionId = "");
    // The pipe ends: commands still waiting fail, later ones are never written.
    void endPipe(const std::string& reason) { client_.close(reason); }
    // Runs `step` from the main loop, in a later turn than the answers due now.
    void later(std::function<void()> step);

    const std::vector<SentCommand>& sent() const { return sent_; }
    std::vector<SentCommand> sent(std::string_view method) const;
    // "METHOD SESSION" of each command from the `from`th on, to check order.
    std::vector<std::string> trail(std::size_t from = 0) const;
    // What the client could not read.
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    void received(std::string framed);
    void deliver(std::string_view text);
    static gboolean onDue(gpointer data);
    static gboolean onLater(gpointer data);

    devtools::Client client_;
    std::map<std::string, std::function<void(const SentCommand&)>> plays_;
    std::vector<SentCommand> sent_;
    std::vector<std::string> problems_;
    std::deque<std::function<void()>> due_;  // answers for the main loop
    guint dueSource_ = 0;
    std::deque<std::function<void()>> later_;
    guint laterSource_ = 0;
};

}  // namespace quill::host::test
