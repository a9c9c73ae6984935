#include "engines/webkitgtk/page_policies.h"

#include <optional>

namespace quill::host {
namespace {

constexpr char kPolicyStateKey[] = "quill-page-policies";

struct SavedGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
};

struct PolicyState {
    GtkWindow* window = nullptr;
    PagePolicyEvents events;
    std::optional<SavedGeometry> beforeFullscreen;
    bool restorePending = false;
};

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    // No new window, tab or browser: window.open gets null.
    return nullptr;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Links and forms aimed at a new window do nothing.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Every top-level navigation proceeds in the same view; the engine decides
    // responses (downloads) as it does by default.
    return FALSE;
}

void onClose(WebKitWebView* view, gpointer data) {
    auto* state = static_cast<PolicyState*>(data);
    auto viewClosed = state->events.viewClosed;  // `state` goes with the view
    gtk_widget_destroy(GTK_WIDGET(view));
    if (viewClosed) viewClosed();
}

gboolean onEnterFullscreen(WebKitWebView*, gpointer data) {
    auto* state = static_cast<PolicyState*>(data);
    SavedGeometry saved;
    gtk_window_get_position(state->window, &saved.x, &saved.y);
    gtk_window_get_size(state->window, &saved.width, &saved.height);
    saved.maximized = gtk_window_is_maximized(state->window);
    state->beforeFullscreen = saved;
    // The view's own handler then makes the window full screen on its monitor.
    return FALSE;
}

gboolean onLeaveFullscreen(WebKitWebView*, gpointer data) {
    auto* state = static_cast<PolicyState*>(data);
    state->restorePending = state->beforeFullscreen.has_value();
    return FALSE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* state = static_cast<PolicyState*>(data);
    const bool leftFullscreen = (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) &&
                                !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN);
    if (leftFullscreen && state->restorePending && state->beforeFullscreen) {
        // Put the window back exactly where and how large it was.
        const SavedGeometry saved = *state->beforeFullscreen;
        state->beforeFullscreen.reset();
        state->restorePending = false;
        if (saved.maximized) {
            gtk_window_maximize(state->window);
        } else {
            gtk_window_move(state->window, saved.x, saved.y);
            gtk_window_resize(state->window, saved.width, saved.height);
        }
    }
    return FALSE;
}

gboolean onWindowStateForView(GtkWidget* window, GdkEventWindowState* event, gpointer view) {
    auto* state = static_cast<PolicyState*>(g_object_get_data(G_OBJECT(view), kPolicyStateKey));
    return state ? onWindowState(window, event, state) : FALSE;
}

}  // namespace

void installPagePolicies(GtkWindow* window, WebKitWebView* view, PagePolicyEvents events) {
    auto* state = new PolicyState{window, std::move(events), std::nullopt, false};
    // Owned by the view; the window handler is disconnected when the view goes.
    g_object_set_data_full(G_OBJECT(view), kPolicyStateKey, state,
                           [](gpointer data) { delete static_cast<PolicyState*>(data); });
    g_signal_connect(view, "create", G_CALLBACK(onCreate), state);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), state);
    g_signal_connect(view, "close", G_CALLBACK(onClose), state);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(onEnterFullscreen), state);
    g_signal_connect(view, "leave-fullscreen", G_CALLBACK(onLeaveFullscreen), state);
    // Connected with the view as its object: disconnected when the view goes.
    g_signal_connect_object(window, "window-state-event", G_CALLBACK(onWindowStateForView), view,
                            static_cast<GConnectFlags>(0));
}

}  // namespace quill::host
