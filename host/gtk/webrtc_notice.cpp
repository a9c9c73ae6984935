/*
 * Warns the user when the system's WebKitGTK has no WebRTC, by evaluating a short expression in
 * the view after its first finished load. checkWebRtcSupport creates a heap-allocated probe that
 * travels through the load handler into the asynchronous result callback, which frees it. The flag
 * belongs to the caller and is reached by pointer, so it must outlive the probes that use it.
 */
#include "host/gtk/webrtc_notice.h"

#include <cstdio>

#include "host/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

constexpr char kProbeWorld[] = "quill-host-probe";

// Lives from the first load until the probe's answer; the window pointer is
// weak, since the window may close in between.
struct Probe {
    Probe(GtkWindow* w, bool* shown) : window(w), alreadyShown(shown) {
        // GLib sets window to null when the window goes, by writing to this field's address; a
        // copied probe would not be registered, hence the deleted copies.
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
    bool* alreadyShown;
    gulong handler = 0;
};

void showNotice(GtkWindow* window) {
    std::fprintf(stderr, "%s\n", kNoWebRtcMessage);
    GtkWidget* dialog =
        gtk_message_dialog_new(window, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                               GTK_BUTTONS_OK, "%s", "Calls are not available on this system");
    gtk_window_set_title(GTK_WINDOW(dialog), "Quillvane \u2014 calls unavailable");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", kNoWebRtcMessage);
    // Shown beside the page, without taking the keyboard from it.
    gtk_window_set_focus_on_map(GTK_WINDOW(dialog), FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void onProbeResult(GObject* source, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        GCharPtr text(jsc_value_to_string(value));
        // An evaluation error leaves no value and shows nothing. The flag is tested again because
        // another view's probe may have shown the notice while this one waited.
        if (text && g_strcmp0(text.get(), "undefined") == 0 && !*probe->alreadyShown &&
            probe->window) {
            *probe->alreadyShown = true;
            showNotice(probe->window);
        }
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    delete probe;
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* probe = static_cast<Probe*>(data);
    // Later loads must not start a second evaluation with a probe that the first one frees.
    g_signal_handler_disconnect(view, probe->handler);
    if (*probe->alreadyShown) {
        delete probe;
        return;
    }
    // From here onProbeResult owns the probe.
    webkit_web_view_evaluate_javascript(view, "typeof RTCPeerConnection", -1, kProbeWorld, nullptr,
                                        nullptr, onProbeResult, probe);
}

}  // namespace

void checkWebRtcSupport(GtkWindow* window, WebKitWebView* view, bool& alreadyShown) {
    if (alreadyShown) return;
    auto* probe = new Probe(window, &alreadyShown);
    probe->handler = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), probe);
}

}  // namespace quill::host
