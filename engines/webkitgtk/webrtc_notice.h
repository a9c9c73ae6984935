// Tells the user, once per run, when this system's WebKitGTK cannot make calls:
// at the moment it matters, when a page first asks for the microphone or camera.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quill::host {

inline constexpr char kNoWebRtcMessage[] =
    "Voice and video calls are not available: this system's WebKitGTK was built without "
    "WebRTC. To join calls, install the chromium package: Quillvane uses it from its next "
    "start. Everything else keeps working.";

// The run's one check; owned by the platform, main thread only.
struct WebRtcNoticeState {
    bool settled = false;  // checked once, and the notice shown if it was due
    bool probing = false;
};

// At the first request of the run for the microphone or camera, checks for
// RTCPeerConnection in a script world of the host's own (the page can neither
// fake nor hide it there) and, when it is missing, shows the notice beside the
// permission prompt. Connect it before the prompts: they stop the request's signal.
void installWebRtcNotice(GtkWindow* window, WebKitWebView* view, WebRtcNoticeState& state);

}  // namespace quill::host
