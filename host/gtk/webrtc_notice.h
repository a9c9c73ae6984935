// Tells the user once per run when this system's WebKitGTK cannot make calls.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quill::host {

inline constexpr char kNoWebRtcMessage[] =
    "Voice and video calls are not available: this system's WebKitGTK was built without "
    "WebRTC. Install a WebKitGTK built with WebRTC support to join calls; everything else "
    "keeps working.";

// After the view's first finished load, checks for RTCPeerConnection in a world
// of the host's own (the page cannot fake or hide it there) and, when it is
// missing and `alreadyShown` is false, shows the notice and sets the flag.
void checkWebRtcSupport(GtkWindow* window, WebKitWebView* view, bool& alreadyShown);

}  // namespace quill::host
