// The GTK main loop as both Linux engines run it: a first-ready hook, quit, and
// work posted from any thread.
#pragma once

#include <glib.h>

#include <functional>

#include "shell/engine.h"

namespace quill::host {

class GtkMainLoop {
  public:
    // Runs until quit(); firstReady runs once, when the loop is first ready.
    // The first SIGTERM, SIGINT or SIGHUP while it runs calls `terminated` (close
    // the windows as their close buttons do, so that the room sees a clean
    // leave); the next one quits at once.
    void run(std::function<void()> firstReady, std::function<void()> terminated);
    void quit();
    // Always queued, even when called on the main thread: the task runs after the
    // caller returns, as on Windows, never inside it.
    static void post(std::function<void()> task);
    // The main thread, with this loop's queue (call on the main thread).
    static MainThread mainThread();

  private:
    static gboolean onSignal(gpointer data);

    std::function<void()> firstReady_;
    std::function<void()> terminated_;
    bool quitRequested_ = false;
};

}  // namespace quill::host
