// A page of the host's own that stands in for the window's first page while that
// page cannot be loaded, and the retries that bring the first page in.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quill::host {

enum class LoadFailure {
    NoNetwork,
    NameNotResolved,
    Refused,
    SecureConnection,
    TimedOut,
    Unreachable
};

// What a failed load means to the user; nullopt when nothing failed to reach the
// server (the load was cancelled, replaced, or turned into a download).
std::optional<LoadFailure> classifyLoadFailure(const GError& error, bool networkAvailable);

// The pause before the next automatic attempt after `failures` failed ones
// (1 or more): 2 s, doubling with each failure, at most 60 s.
std::chrono::seconds retryPause(int failures);

// What happened, in one or two plain sentences.
std::string_view failureText(LoadFailure failure);

// The whole page: what happened, the server tried, the engine's own words as a
// detail, when the next attempt comes and a "Try again" button. Every text is
// escaped; the page loads nothing and can only ask the host to try again.
std::string offlinePageHtml(LoadFailure failure, std::string_view server, std::string_view detail,
                            std::chrono::seconds nextAttempt);

// Watches `view` until its first page has loaded. While that page cannot be
// loaded, a separate view (no page-start scripts, no bridge) shows the offline
// page in its place inside `box`; attempts follow when the network comes back,
// after a growing pause, and when the user asks. Later failures are left to the
// engine. Lives as long as `view`.
void installOfflinePage(GtkBox* box, WebKitWebView* view);

}  // namespace quill::host
