// A page of the host's own that stands in for the window's first page while that
// page cannot be loaded, and the retries that bring the first page in.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "engines/gtk/first_page_retry.h"

namespace quill::host {

// What a failed load of WebKitGTK means to the user; nullopt when nothing failed
// to reach the server (the load was cancelled, replaced, or turned into a download).
std::optional<LoadFailure> classifyLoadFailure(const GError& error, bool networkAvailable);

// Watches `view` until its first page has loaded. While that page cannot be
// loaded, a separate view (no page-start scripts, no bridge) shows the offline
// page in its place inside `box`; attempts follow when the network comes back,
// after a growing pause, and when the user asks. Later failures are left to the
// engine. Lives as long as `view`.
void installOfflinePage(GtkBox* box, WebKitWebView* view);

// Shows the stopped page in the same separate view, in the place of `view`
// (whose renderer died too often), once installOfflinePage has been called on
// it. Its Reload runs `reloaded`, then loads `uri` in `view` as the first page
// is loaded: failures show the offline page, and the view comes back once the
// page commits.
void showStoppedPage(WebKitWebView* view, std::string uri, std::function<void()> reloaded);

}  // namespace quill::host
