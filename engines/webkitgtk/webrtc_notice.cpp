#include "engines/webkitgtk/webrtc_notice.h"

#include <cstdio>

#include "engines/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

constexpr char kProbeWorld[] = "quill-host-probe";

// Lives from the media request until the probe's answer; the window pointer is
// weak, since the window may close in between.
struct Probe {
    Probe(GtkWindow* w, WebRtcNoticeState* s) : window(w), state(s) {
        g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    }
    ~Probe() {
        if (window) {
            g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    GtkWindow* window;
    WebRtcNoticeState* state;
};

void showNotice(GtkWindow* window) {
    std::fprintf(stderr, "%s\n", kNoWebRtcMessage);
    GtkWidget* dialog =
        gtk_message_dialog_new(window, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                               GTK_BUTTONS_OK, "%s", "Calls are not available on this system");
    gtk_window_set_title(GTK_WINDOW(dialog), "Quillvane \u2014 calls unavailable");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", kNoWebRtcMessage);
    // Shown beside the page and the prompt, without taking the keyboard from them.
    gtk_window_set_focus_on_map(GTK_WINDOW(dialog), FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void onProbeResult(GObject* source, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    probe->state->probing = false;
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        GCharPtr text(jsc_value_to_string(value));
        // A failed probe (the page went away) leaves the check for the next request.
        probe->state->settled = true;
        if (text && g_strcmp0(text.get(), "undefined") == 0 && probe->window) {
            showNotice(probe->window);
        }
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    delete probe;
}

bool asksForMicrophoneOrCamera(WebKitPermissionRequest* request) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return false;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return false;
    return webkit_user_media_permission_is_for_audio_device(media) ||
           webkit_user_media_permission_is_for_video_device(media);
}

gboolean probeWebRtcOnMediaRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                                   gpointer data) {
    auto* state =
        static_cast<WebRtcNoticeState*>(g_object_get_data(G_OBJECT(view), "quill-webrtc-notice"));
    if (!state || state->settled || state->probing || !asksForMicrophoneOrCamera(request)) {
        return FALSE;
    }
    state->probing = true;
    auto* probe = new Probe(GTK_WINDOW(data), state);
    webkit_web_view_evaluate_javascript(view, "typeof RTCPeerConnection", -1, kProbeWorld, nullptr,
                                        nullptr, onProbeResult, probe);
    return FALSE;  // the prompt answers the request itself
}

}  // namespace

void installWebRtcNotice(GtkWindow* window, WebKitWebView* view, WebRtcNoticeState& state) {
    g_object_set_data(G_OBJECT(view), "quill-webrtc-notice", &state);
    g_signal_connect(view, "permission-request", G_CALLBACK(probeWebRtcOnMediaRequest), window);
}

}  // namespace quill::host
