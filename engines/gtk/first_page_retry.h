// What both engines share while the window's first page cannot be loaded: why a
// load failed, in the user's words, the host's own page that says so, and the
// attempts that bring the first page in (a growing pause, the network coming
// back, the user's "Try again").
#pragma once

#include <gio/gio.h>
#include <glib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quill::host {

enum class LoadFailure {
    NoNetwork,
    NameNotResolved,
    Refused,
    SecureConnection,
    TimedOut,
    Unreachable
};

// Chromium's net error name ("net::ERR_CONNECTION_REFUSED", or without "net::")
// as a failure; nullopt when nothing failed to reach the server (the load was
// aborted or blocked by the browser itself).
std::optional<LoadFailure> classifyNetError(std::string_view name, bool networkAvailable);

// The pause before the next automatic attempt after `failures` failed ones
// (1 or more): 2 s, doubling with each failure, at most 60 s.
std::chrono::seconds retryPause(int failures);

// What happened, in one or two plain sentences.
std::string_view failureText(LoadFailure failure);

// The whole page: what happened, the server tried, the engine's own words as a
// detail, when the next attempt comes and a "Try again" button, whose click runs
// `tryAgainCall` (a script statement, the engine's one way to tell the host).
// Every text is escaped; the page loads nothing.
std::string offlinePageHtml(LoadFailure failure, std::string_view server, std::string_view detail,
                            std::chrono::seconds nextAttempt, std::string_view tryAgainCall);

// The attempts to load the first page after a failure: one after a pause that
// grows with each failure, one at once when the network comes back, and one when
// the user asks. Never two at a time. Stops when it goes.
class FirstPageRetry {
  public:
    // `load` starts one attempt; its end is reported through failed() or by
    // destroying this object once the page is in.
    explicit FirstPageRetry(std::function<void()> load) : load_(std::move(load)) {}
    ~FirstPageRetry();
    FirstPageRetry(const FirstPageRetry&) = delete;
    FirstPageRetry& operator=(const FirstPageRetry&) = delete;

    // The attempt under way (or the first load) failed: writes the failure line
    // ("could not load URI: DETAIL; trying again in N s") and sets the next
    // attempt. Returns the pause before it.
    std::chrono::seconds failed(std::string_view uri, std::string_view detail);

    // The attempt under way ended without failing (the engine cancelled it).
    void ended() { attempting_ = false; }

    // "Try again": an attempt now, unless one is under way.
    void attemptNow();

    static bool networkAvailable();

  private:
    static gboolean onTimer(gpointer data);
    static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data);

    std::function<void()> load_;
    GNetworkMonitor* monitor_ = nullptr;  // the default monitor, once something failed
    guint timer_ = 0;
    int failures_ = 0;
    bool attempting_ = false;
};

}  // namespace quill::host
