// A Chromium started on a profile that a running browser holds does not open a
// window: it hands its arguments (URLs among them) to the running browser
// through the socket the profile links to (SingletonSocket), and the running
// browser opens them. Any process of the user could so make the client's
// browser load a page with the client's profile. BrowserHandOffs puts a socket
// of ours in the browser's place: each hand-off is answered as taken, so the
// other process ends as it would after a hand-off, and nothing of it reaches the
// browser.
#pragma once

#include <glib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/limited_lines.h"
#include "base/posix/unique_fd.h"
#include "base/result.h"
#include "engines/gtk/private_folder.h"

namespace quill::host {

class BrowserHandOffs {
  public:
    // What the handing process waits for once it has sent its arguments.
    static constexpr std::string_view kTakenAnswer = "ACK";
    // A hand-off is the handing process's working folder and arguments: a few
    // kilobytes. More than this is no hand-off, and its connection is closed
    // unanswered rather than held in memory.
    static constexpr std::size_t kMaxHandOffBytes = std::size_t{64} << 10;

    // Links `profile`'s socket to ours. The browser must be up on `profile`: its
    // cookie (SingletonCookie), which a handing process checks beside the socket
    // it is linked to, is copied from there. Nothing (and no failure) when the
    // browser keeps no socket there: it takes no hand-offs then.
    static Result<std::unique_ptr<BrowserHandOffs>> take(const std::string& profile);
    ~BrowserHandOffs();
    BrowserHandOffs(const BrowserHandOffs&) = delete;
    BrowserHandOffs& operator=(const BrowserHandOffs&) = delete;

  private:
    struct HandOff;

    BrowserHandOffs();
    static gboolean onConnection(gint fd, GIOCondition condition, gpointer data);
    static gboolean onHandOffData(gint fd, GIOCondition condition, gpointer data);
    // Ends `handOff`'s connection, answering it when it ended as a hand-off does.
    void finish(HandOff* handOff, bool answer);

    PrivateFolder folder_{"quillvane-browser"};
    UniqueFd listener_;
    guint listenerWatch_ = 0;
    // Connections still sending, each with its watch.
    std::vector<std::unique_ptr<HandOff>> handOffs_;
    LimitedLines lines_;
};

}  // namespace quill::host
