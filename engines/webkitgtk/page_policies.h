// What the host answers when the page asks for a new window, a navigation, to
// close itself or to go full screen.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace quill::host {

struct PagePolicyEvents {
    // The page closed itself: its view is gone, the window stays.
    std::function<void()> viewClosed;
};

// Connects the policy handlers of `view` inside `window`. The events object is
// copied and lives as long as the view.
void installPagePolicies(GtkWindow* window, WebKitWebView* view, PagePolicyEvents events);

}  // namespace quill::host
