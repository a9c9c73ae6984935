// The browser's top-level window as the X server sees it: the client follows its
// configure, state and activation changes as they happen, which the DevTools
// protocol does not report. Only on X11; elsewhere nothing is found and nothing is
// reported.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace quill::host {

class BrowserWindowWatch {
  public:
    struct Listener {
        // The window was moved, resized, or its state (maximized, ...) changed.
        std::function<void()> geometryChanged;
        // The window became the active one, or stopped being it.
        std::function<void(bool active)> activeChanged;
    };

    // Looks for the window of class `windowClass` that process `browserPid` shows,
    // until it appears.
    BrowserWindowWatch(pid_t browserPid, const char* windowClass, Listener listener);
    ~BrowserWindowWatch();
    BrowserWindowWatch(const BrowserWindowWatch&) = delete;
    BrowserWindowWatch& operator=(const BrowserWindowWatch&) = delete;

    // The browser's window, once found; null before.
    GdkWindow* window() const { return window_; }
    bool active() const { return active_; }
    // The title the browser gives its window; absent before it is found.
    std::optional<std::string> title() const;

  private:
    static GdkFilterReturn onEvent(GdkXEvent* xevent, GdkEvent*, gpointer self);
    static gboolean onSearch(gpointer self);
    bool search();
    void readActive();

    pid_t browserPid_;
    const char* windowClass_;
    Listener listener_;
    GdkWindow* window_ = nullptr;  // foreign window, ours to unref
    unsigned long xid_ = 0;
    guint searchTimer_ = 0;
    guint searches_ = 0;
    bool filtering_ = false;
    bool active_ = false;
};

}  // namespace quill::host
