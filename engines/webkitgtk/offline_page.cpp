#include "engines/webkitgtk/offline_page.h"

#include <string>
#include <utility>

#include "shell/renderer_recovery.h"

namespace quill::host {

std::optional<LoadFailure> classifyLoadFailure(const GError& error, bool networkAvailable) {
    const GQuark domain = error.domain;
    const int code = error.code;
    if (domain == WEBKIT_POLICY_ERROR || domain == WEBKIT_DOWNLOAD_ERROR) return std::nullopt;
    if ((domain == WEBKIT_NETWORK_ERROR && code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
        (domain == G_IO_ERROR && code == G_IO_ERROR_CANCELLED)) {
        return std::nullopt;
    }
    // The server answered: these say something about it, whatever the network does.
    if (domain == G_TLS_ERROR) return LoadFailure::SecureConnection;
    if (domain == G_IO_ERROR && code == G_IO_ERROR_CONNECTION_REFUSED) return LoadFailure::Refused;
    // Without a network no name resolves and no host answers: that is the news.
    if (!networkAvailable) return LoadFailure::NoNetwork;
    if (domain == G_RESOLVER_ERROR) return LoadFailure::NameNotResolved;
    if (domain == G_IO_ERROR && code == G_IO_ERROR_TIMED_OUT) return LoadFailure::TimedOut;
    if (domain == G_IO_ERROR && code == G_IO_ERROR_NETWORK_UNREACHABLE) {
        return LoadFailure::NoNetwork;
    }
    return LoadFailure::Unreachable;
}

namespace {

constexpr char kOfflinePageKey[] = "quill-offline-page";
constexpr char kMessageHandler[] = "offline";
constexpr char kTryAgainCall[] = "window.webkit.messageHandlers.offline.postMessage('try-again');";
constexpr char kReloadCall[] = "window.webkit.messageHandlers.offline.postMessage('reload');";

// Owned by the window's view (its data under kOfflinePageKey); everything it connects
// carries it as data and is disconnected before it goes.
struct OfflineState {
    GtkBox* box = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* offline = nullptr;  // the stand-in view, while it is shown
    std::string html;              // what it shows
    std::string uri;
    // The attempts, until the first page is in (and again after a reload from
    // the stopped page, until the page it loads is in).
    std::optional<FirstPageRetry> retry;
    std::function<void()> reloaded;  // while the stopped page is shown

    OfflineState(GtkBox* b, WebKitWebView* v) : box(b), view(v) { startAttempts(); }
    OfflineState(const OfflineState&) = delete;
    OfflineState& operator=(const OfflineState&) = delete;
    ~OfflineState() { removeOffline(); }

    void startAttempts() {
        retry.emplace([this] { webkit_web_view_load_uri(view, uri.c_str()); });
    }

    void removeOffline() {
        if (!offline) return;
        GtkWidget* standIn = offline;
        offline = nullptr;
        g_signal_handlers_disconnect_by_data(
            webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(standIn)), this);
        g_signal_handlers_disconnect_by_data(standIn, this);
        gtk_widget_destroy(standIn);
    }
};

void onTryAgain(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* state = static_cast<OfflineState*>(data);
    if (!state->offline) return;
    // The stopped page's Reload, once: the page it loads is the first page again.
    if (auto reloaded = std::exchange(state->reloaded, nullptr)) {
        reloaded();
        state->startAttempts();
    }
    if (state->retry) state->retry->attemptNow();
}

gboolean onStandInPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                         WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The page is the host's HTML alone: it goes nowhere and opens nothing.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        g_strcmp0(uri, "about:blank") == 0) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean onStandInContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                              gpointer) {
    return TRUE;  // no Reload, Back or Inspect on this page
}

// The stand-in's own renderer died: the host's page again in a new one, so that
// the window never stands empty without a way back.
void onStandInTerminated(WebKitWebView* standIn, WebKitWebProcessTerminationReason, gpointer data) {
    webkit_web_view_load_html(standIn, static_cast<OfflineState*>(data)->html.c_str(), nullptr);
}

void onStandInDestroyed(GtkWidget*, gpointer data) {
    static_cast<OfflineState*>(data)->offline = nullptr;
}

void show(OfflineState& state, const std::string& html) {
    if (!state.offline) {
        // A view of its own: none of the window's page-start scripts, no bridge
        // message handler, only the one that asks for another attempt.
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
        g_signal_connect(content, "script-message-received::offline", G_CALLBACK(onTryAgain),
                         &state);
        GtkWidget* standIn = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                     webkit_web_view_get_context(state.view),
                                                     "user-content-manager", content, nullptr));
        g_object_unref(content);
        g_signal_connect(standIn, "decide-policy", G_CALLBACK(onStandInPolicy), &state);
        g_signal_connect(standIn, "context-menu", G_CALLBACK(onStandInContextMenu), &state);
        g_signal_connect(standIn, "destroy", G_CALLBACK(onStandInDestroyed), &state);
        g_signal_connect(standIn, "web-process-terminated", G_CALLBACK(onStandInTerminated),
                         &state);
        state.offline = standIn;
        gtk_box_pack_end(state.box, standIn, TRUE, TRUE, 0);
        // Hidden, the window's view keeps loading; it comes back when its page does.
        gtk_widget_hide(GTK_WIDGET(state.view));
        gtk_widget_show(standIn);
        gtk_widget_grab_focus(standIn);
    }
    state.html = html;
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(state.offline), state.html.c_str(), nullptr);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* failingUri, GError* error,
                      gpointer data) {
    auto* state = static_cast<OfflineState*>(data);
    if (!state->retry) return FALSE;  // the page is in: its failures are its own
    const auto failure = classifyLoadFailure(*error, FirstPageRetry::networkAvailable());
    if (!failure) {
        state->retry->ended();
        return FALSE;  // the engine's own handling
    }

    state->uri = failingUri ? failingUri : "";
    state->reloaded = nullptr;
    const auto pause = state->retry->failed(state->uri, error->message);
    show(*state, offlinePageHtml(*failure, state->uri, error->message, pause, kTryAgainCall));
    return TRUE;  // instead of the engine's one-line error page
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* state = static_cast<OfflineState*>(data);
    // The first page is in: from here on its failures are the page's own, and
    // no attempt is left to come.
    state->retry.reset();
    const bool wasShown = state->offline != nullptr;
    state->removeOffline();
    if (wasShown) {
        gtk_widget_show(GTK_WIDGET(view));
        gtk_widget_grab_focus(GTK_WIDGET(view));
    }
}

}  // namespace

void showStoppedPage(WebKitWebView* view, std::string uri, std::function<void()> reloaded) {
    auto* state = static_cast<OfflineState*>(g_object_get_data(G_OBJECT(view), kOfflinePageKey));
    if (!state) return;
    state->uri = std::move(uri);
    state->reloaded = std::move(reloaded);
    show(*state, stoppedPageHtml(kReloadCall));
}

void installOfflinePage(GtkBox* box, WebKitWebView* view) {
    auto* state = new OfflineState(box, view);
    g_object_set_data_full(G_OBJECT(view), kOfflinePageKey, state,
                           [](gpointer data) { delete static_cast<OfflineState*>(data); });
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), state);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), state);
}

}  // namespace quill::host
