// The GTK main loop as both Linux engines run it: a first-ready hook, quit, and
// work posted from any thread.
#pragma once

#include <functional>

#include "shell/engine.h"

namespace quill::host {

class GtkMainLoop {
  public:
    // Runs until quit(); firstReady runs once, when the loop is first ready.
    void run(std::function<void()> firstReady);
    void quit();
    // Always queued, even when called on the main thread: the task runs after the
    // caller returns, as on Windows, never inside it.
    static void post(std::function<void()> task);
    // The main thread, with this loop's queue (call on the main thread).
    static MainThread mainThread();

  private:
    std::function<void()> firstReady_;
    bool quitRequested_ = false;
};

}  // namespace quill::host
