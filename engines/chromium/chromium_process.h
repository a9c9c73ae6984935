// The client's own Chromium: started with the DevTools pipe on its fds 3 and 4,
// in a process group of its own, and ended with the client. The child also gets
// the kernel's parent-death signal, so a client that is killed takes its browser
// with it.
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/posix/unique_fd.h"
#include "base/result.h"

namespace quill::host {

// A browser just started, before anything follows its end: its process group and
// our ends of the pipe. Whoever holds it owns the browser; dropped untaken, it
// kills the browser's group and reaps it.
class SpawnedBrowser {
  public:
    SpawnedBrowser(pid_t pid, UniqueFd toBrowser, UniqueFd fromBrowser)
        : pid_(pid), toBrowser_(std::move(toBrowser)), fromBrowser_(std::move(fromBrowser)) {}
    SpawnedBrowser(SpawnedBrowser&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)),
          toBrowser_(std::move(other.toBrowser_)),
          fromBrowser_(std::move(other.fromBrowser_)) {}
    SpawnedBrowser& operator=(SpawnedBrowser&&) = delete;
    SpawnedBrowser(const SpawnedBrowser&) = delete;
    SpawnedBrowser& operator=(const SpawnedBrowser&) = delete;
    ~SpawnedBrowser();

    pid_t pid() const { return pid_; }
    const UniqueFd& toBrowser() const { return toBrowser_; }
    const UniqueFd& fromBrowser() const { return fromBrowser_; }
    // Gives the browser and the descriptors up, open, to whoever comes next in this
    // process (a program it executes).
    void release() {
        pid_ = -1;
        (void)toBrowser_.release();
        (void)fromBrowser_.release();
    }

  private:
    friend class ChromiumProcess;

    pid_t pid_ = -1;
    UniqueFd toBrowser_, fromBrowser_;
};

// Starts argv (the executable first) with the pipe on its fds 3 and 4, in a
// process group of its own. `standardError`, when given, is the browser's
// standard error instead of ours. Needs no main loop.
Result<SpawnedBrowser> spawnBrowser(const std::vector<std::string>& argv,
                                    UniqueFd standardError = {});

class ChromiumProcess {
  public:
    // Starts argv (the executable first). `exited` runs on the main loop when the
    // browser ends on its own, with what happened ("the browser (pid 12) exited
    // with status 1", "... was killed by signal 11 (Segmentation fault)").
    // `standardError`, when given, is the browser's standard error instead of ours.
    static Result<std::unique_ptr<ChromiumProcess>> start(const std::vector<std::string>& argv,
                                                          std::function<void(std::string)> exited,
                                                          UniqueFd standardError = {});
    // The same for a browser started before: from now on its end is followed.
    static std::unique_ptr<ChromiumProcess> adopt(SpawnedBrowser spawned,
                                                  std::function<void(std::string)> exited);
    // Ends the browser's whole process group: a terminate request first, then a
    // kill for whatever is left after a short grace period.
    ~ChromiumProcess();
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Our ends of the pipe: the browser's replies and events, and our commands.
    UniqueFd takeFromBrowser() { return std::move(fromBrowser_); }
    UniqueFd takeToBrowser() { return std::move(toBrowser_); }

  private:
    ChromiumProcess() = default;
    static void onChildExit(GPid pid, gint status, gpointer data);

    pid_t pid_ = -1;
    bool running_ = false;
    guint childWatch_ = 0;
    UniqueFd fromBrowser_, toBrowser_;
    std::function<void(std::string)> exited_;
};

// How a wait status reads in a message.
std::string describeBrowserEnd(pid_t pid, int waitStatus);

}  // namespace quill::host
