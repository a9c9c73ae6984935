#include "host/gtk/offline_page.h"

#include <algorithm>
#include <string>

#include "host/diagnostics.h"
#include "host/gtk/gobject_ptr.h"

namespace quill::host {

// The order of the tests decides the answer: a TLS error or a refused connection is reported as
// such even with no network, while the errors tested later give way to the missing network. A
// timeout, for example, is TimedOut while networkAvailable is true and NoNetwork while it is
// false. Codes without a test of their own end as Unreachable.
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

std::chrono::seconds retryPause(int failures) {
    constexpr int kFirstSeconds = 2;
    constexpr int kLongestSeconds = 60;
    // The clamp keeps the shift between 0 and 5, so a long run of failures cannot overflow it. One
    // failure gives 2 << 0 = 2 s, the fifth 2 << 4 = 32 s, and from the sixth on 2 << 5 = 64 is
    // cut to 60 s.
    const int doublings = std::clamp(failures, 1, 6) - 1;
    return std::chrono::seconds(std::min(kFirstSeconds << doublings, kLongestSeconds));
}

std::string_view failureText(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::NoNetwork:
            return "This computer is not connected to a network.";
        case LoadFailure::NameNotResolved:
            return "The server's name could not be found. The network may be down, or its "
                   "name servers may not be answering.";
        case LoadFailure::Refused:
            return "The server refused the connection. It may be down or restarting.";
        case LoadFailure::SecureConnection:
            return "A secure connection to the server could not be made. Its certificate may "
                   "be invalid, or something on the network may be getting in the way.";
        case LoadFailure::TimedOut:
            return "The server did not answer in time.";
        case LoadFailure::Unreachable:
            return "The server could not be reached.";
    }
    return "The server could not be reached.";
}

namespace {

// Turns markup characters such as ampersands and angle brackets into entities, so the text cannot
// open a tag in the page. The length is passed because a string_view need not end in a null byte.
std::string escaped(std::string_view text) {
    GCharPtr escapedText(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return escapedText.get();
}

// The search resumes after the inserted value, so a value that contains its own placeholder is not
// expanded again and the loop ends.
void replaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

// The page allows itself nothing but its own style and script; the button is the
// one thing it can tell the host.
constexpr std::string_view kPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>Quillvane: cannot reach the server</title>
<style>
  :root { color-scheme: light dark; --text: #1d2430; --muted: #5b6577; --card: #ffffff; --page: #eef1f6; }
  @media (prefers-color-scheme: dark) {
    :root { --text: #e6e9ef; --muted: #a3acbc; --card: #232a36; --page: #161b23; }
  }
  html, body { height: 100%; margin: 0; }
  body { display: flex; align-items: center; justify-content: center; background: var(--page);
         color: var(--text); font: 16px/1.5 system-ui, sans-serif; }
  main { max-width: 34em; margin: 2em; padding: 2em 2.5em; background: var(--card);
         border-radius: 12px; box-shadow: 0 2px 12px rgba(0, 0, 0, 0.12); }
  h1 { font-size: 1.5em; margin: 0 0 0.6em; }
  .server { font-family: monospace; overflow-wrap: anywhere; }
  .muted { color: var(--muted); }
  .detail { font-size: 0.85em; overflow-wrap: anywhere; }
  button { margin-top: 0.8em; padding: 0.55em 1.6em; font: inherit; font-weight: 600;
           color: #ffffff; background: #2f6fd6; border: 0; border-radius: 8px; cursor: pointer; }
  button:focus-visible { outline: 3px solid #9fc0f5; outline-offset: 2px; }
</style></head>
<body data-retry-in="@RETRY_IN@">
<main>
  <h1>Cannot reach the Quillvane server</h1>
  <p>@WHAT@</p>
  <p>Server: <span class="server">@SERVER@</span></p>
  <p class="muted">Quillvane tries again by itself when the network comes back, and every
  little while until the server answers. <span id="status"></span></p>
  <button id="retry" autofocus>Try again</button>
  <p class="muted detail">@DETAIL@</p>
</main>
<script>
(function () {
  var status = document.getElementById('status');
  var left = Number(document.body.dataset.retryIn);
  function tick() {
    if (left <= 0) { status.textContent = 'Trying again\u2026'; return; }
    status.textContent = 'Next try in ' + left + (left === 1 ? ' second.' : ' seconds.');
    left -= 1;
    setTimeout(tick, 1000);
  }
  tick();
  document.getElementById('retry').addEventListener('click', function () {
    left = 0;
    tick();
    window.webkit.messageHandlers.offline.postMessage('try-again');
  });
})();
</script>
</body></html>
)";

}  // namespace

std::string offlinePageHtml(LoadFailure failure, std::string_view server, std::string_view detail,
                            std::chrono::seconds nextAttempt) {
    std::string page(kPage);
    replaceAll(page, "@RETRY_IN@", std::to_string(nextAttempt.count()));
    replaceAll(page, "@WHAT@", escaped(failureText(failure)));
    replaceAll(page, "@SERVER@", escaped(server));
    replaceAll(page, "@DETAIL@", escaped(detail));
    return page;
}

namespace {

constexpr char kStateKey[] = "quill-offline-page";
// The page's script posts to this name, and the signal detail in show() repeats it, so the three
// must change together.
constexpr char kMessageHandler[] = "offline";

// Owned by the window's view (its data under kStateKey); everything it connects
// carries it as data and is disconnected before it goes.
struct OfflineState {
    GtkBox* box = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* offline = nullptr;  // the stand-in view, while it is shown
    GNetworkMonitor* monitor = nullptr;
    guint timer = 0;
    int failures = 0;
    // Set while a retry is loading and cleared by onLoadFailed. Success needs no reset, since the
    // state is freed then.
    bool attempting = false;
    std::string uri;

    OfflineState(GtkBox* b, WebKitWebView* v) : box(b), view(v) {}
    OfflineState(const OfflineState&) = delete;
    OfflineState& operator=(const OfflineState&) = delete;
    // Runs after the first commit or when the view itself goes. The timer and the monitor can
    // outlive the view and hold this pointer, so they must be cut loose here.
    ~OfflineState() {
        stopRetrying();
        removeOffline();
    }

    void stopRetrying() {
        if (timer) g_source_remove(timer);
        timer = 0;
        if (monitor) g_signal_handlers_disconnect_by_data(monitor, this);
        monitor = nullptr;
    }

    void removeOffline() {
        if (!offline) return;
        // The field is cleared and the handlers go before the widget is destroyed, so
        // onStandInDestroyed does not run for a removal made here.
        GtkWidget* standIn = offline;
        offline = nullptr;
        g_signal_handlers_disconnect_by_data(
            webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(standIn)), this);
        g_signal_handlers_disconnect_by_data(standIn, this);
        gtk_widget_destroy(standIn);
    }
};

// Loads the recorded address again in the window's view. A call during a running retry does
// nothing, so a button press cannot restart it; otherwise the pending timer is dropped, since this
// attempt takes its place.
void attempt(OfflineState& state) {
    if (state.attempting) return;
    if (state.timer) g_source_remove(state.timer);
    state.timer = 0;
    state.attempting = true;
    webkit_web_view_load_uri(state.view, state.uri.c_str());
}

gboolean onTimer(gpointer data) {
    auto* state = static_cast<OfflineState*>(data);
    // This source ends when the callback returns, so its id is forgotten first; attempt() would
    // otherwise try to remove it.
    state->timer = 0;
    attempt(*state);
    return G_SOURCE_REMOVE;
}

void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* state = static_cast<OfflineState*>(data);
    if (available && state->offline) attempt(*state);
}

void onTryAgain(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* state = static_cast<OfflineState*>(data);
    if (state->offline) attempt(*state);
}

gboolean onStandInPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                         WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so it must leave before the cast below.
    // FALSE hands it to the engine's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The page is the host's HTML alone: it goes nowhere and opens nothing.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Loading HTML with no base address navigates to about:blank, so blocking that too would keep
    // the page itself from showing.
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
        state.offline = standIn;
        gtk_box_pack_end(state.box, standIn, TRUE, TRUE, 0);
        // Hidden, the window's view keeps loading; it comes back when its page does.
        gtk_widget_hide(GTK_WIDGET(state.view));
        gtk_widget_show(standIn);
        gtk_widget_grab_focus(standIn);
    }
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(state.offline), html.c_str(), nullptr);
}

// Records the address and the count, shows the page and plans the next attempt. The third counted
// failure, for example, waits 8 s, and the page's countdown starts from the same 8.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* failingUri, GError* error,
                      gpointer data) {
    auto* state = static_cast<OfflineState*>(data);
    state->attempting = false;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    const auto failure =
        classifyLoadFailure(*error, g_network_monitor_get_network_available(monitor));
    if (!failure) return FALSE;  // the engine's own handling

    state->uri = failingUri ? failingUri : "";
    state->failures += 1;
    const auto pause = retryPause(state->failures);
    writeStandardErrorLine("could not load " + state->uri + ": " + error->message +
                           "; trying again in " + std::to_string(pause.count()) + " s");
    show(*state, offlinePageHtml(*failure, state->uri, error->message, pause));
    // The connection lasts over repeated failures; connecting again each time would make one
    // network change call the handler several times.
    if (!state->monitor) {
        state->monitor = monitor;
        g_signal_connect(monitor, "network-changed", G_CALLBACK(onNetworkChanged), state);
    }
    if (state->timer) g_source_remove(state->timer);
    state->timer = g_timeout_add_seconds(static_cast<guint>(pause.count()), onTimer, state);
    return TRUE;  // instead of the engine's one-line error page
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* state = static_cast<OfflineState*>(data);
    // The first page is in: from here on its failures are the page's own.
    state->stopRetrying();
    // Read before removeOffline clears the pointer; a first load without failures never hid the
    // view, so focus is left alone.
    const bool wasShown = state->offline != nullptr;
    state->removeOffline();
    if (wasShown) {
        gtk_widget_show(GTK_WIDGET(view));
        gtk_widget_grab_focus(GTK_WIDGET(view));
    }
    // Both handlers carry the state as data, so they go before it is freed; nothing may use it
    // after the next line.
    g_signal_handlers_disconnect_by_data(view, state);
    g_object_set_data(G_OBJECT(view), kStateKey, nullptr);  // frees `state`
}

}  // namespace

// Call it before the first load starts, as a failure or commit emitted before the handlers are
// connected is missed.
void installOfflinePage(GtkBox* box, WebKitWebView* view) {
    auto* state = new OfflineState(box, view);
    g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                           [](gpointer data) { delete static_cast<OfflineState*>(data); });
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), state);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), state);
}

}  // namespace quill::host
