// The DevTools pipe on the GLib main loop: reads the browser's messages when they
// arrive and hands them to the protocol client, and writes the client's commands
// without blocking the loop.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <string>

#include "base/posix/unique_fd.h"
#include "engines/chromium/devtools/devtools_client.h"

namespace quill::host {

class DevtoolsPipe {
  public:
    // `fromBrowser` carries the browser's replies and events (its fd 4),
    // `toBrowser` our commands (its fd 3). `ended` runs once, on the main loop,
    // when either direction stops; every command still waiting then fails.
    DevtoolsPipe(UniqueFd fromBrowser, UniqueFd toBrowser, devtools::Client::ProblemSink problems,
                 std::function<void(std::string)> ended);
    ~DevtoolsPipe();
    DevtoolsPipe(const DevtoolsPipe&) = delete;
    DevtoolsPipe& operator=(const DevtoolsPipe&) = delete;

    devtools::Client& client() { return client_; }

  private:
    static gboolean onReadable(gint fd, GIOCondition condition, gpointer data);
    static gboolean onWritable(gint fd, GIOCondition condition, gpointer data);
    void write(std::string framed);
    bool flush();  // false once the pipe has ended
    void end(std::string reason);

    UniqueFd fromBrowser_, toBrowser_;
    std::function<void(std::string)> ended_;
    devtools::Client client_;
    std::deque<std::string> outgoing_;
    std::size_t sentOfFront_ = 0;
    guint readWatch_ = 0, writeWatch_ = 0, endedIdle_ = 0;
    std::string endedReason_;
    bool over_ = false;
};

}  // namespace quill::host
