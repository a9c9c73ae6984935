/*
 * Handles a first page that does not load: it sorts the browser's error name into a kind of
 * failure, builds the page shown meanwhile and schedules further attempts. After a failure the
 * engine calls failed(), which arms a timer and watches the network. The timer, the network signal
 * and the user's request all meet in attemptNow(), where one flag keeps attempts from overlapping.
 * That flag stays set until failed() or ended() is called.
 */
#include "engines/gtk/first_page_retry.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "engines/gtk/gobject_ptr.h"
#include "shell/host_page.h"

namespace quill::host {

std::optional<LoadFailure> classifyNetError(std::string_view name, bool networkAvailable) {
    if (name.starts_with("net::")) name.remove_prefix(5);
    if (!name.starts_with("ERR_")) return std::nullopt;
    // The browser stopped it itself: a newer navigation, a policy, a download.
    if (name == "ERR_ABORTED" || name.starts_with("ERR_BLOCKED_BY_")) return std::nullopt;
    // The server answered: these say something about it, whatever the network does.
    if (name.starts_with("ERR_SSL_") || name.starts_with("ERR_CERT_") ||
        name == "ERR_BAD_SSL_CLIENT_AUTH_CERT") {
        return LoadFailure::SecureConnection;
    }
    // Tested before the network state, so a refusal is reported as such even when the system says
    // there is no network.
    if (name == "ERR_CONNECTION_REFUSED") return LoadFailure::Refused;
    // Without a network no name resolves and no host answers: that is the news.
    if (!networkAvailable || name == "ERR_INTERNET_DISCONNECTED") return LoadFailure::NoNetwork;
    if (name == "ERR_NAME_NOT_RESOLVED" || name == "ERR_NAME_RESOLUTION_FAILED") {
        return LoadFailure::NameNotResolved;
    }
    if (name == "ERR_CONNECTION_TIMED_OUT" || name == "ERR_TIMED_OUT") return LoadFailure::TimedOut;
    return LoadFailure::Unreachable;
}

std::chrono::seconds retryPause(int failures) {
    constexpr int kFirstSeconds = 2;
    constexpr int kLongestSeconds = 60;
    // One failure gives 2 << 0 = 2 s, five give 2 << 4 = 32 s, and six give 64, cut to 60 s. The
    // clamp also bounds the shift, so any higher count stays at 60 s and a count below 1 acts like
    // 1.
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
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is not handled.
    return "The server could not be reached.";
}

namespace {

std::string escaped(std::string_view text) {
    // The length is passed because a string_view need not end in a null byte.
    GCharPtr escapedText(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return escapedText.get();
}

// The page allows itself nothing but its own style and script; the button is the
// one thing it can tell the host.
constexpr std::string_view kPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>Quillvane</title>
<style>@STYLE@</style></head>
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
    @TRY_AGAIN@
  });
})();
</script>
</body></html>
)";

}  // namespace

std::string offlinePageHtml(LoadFailure failure, std::string_view server, std::string_view detail,
                            std::chrono::seconds nextAttempt, std::string_view tryAgainCall) {
    // The script statement goes in as it is, since it has to run as code. The failure text, server
    // and detail land in markup and are escaped, so a "<" in an engine's message shows as a
    // character.
    return fillHostPage(kPage, {{"@TRY_AGAIN@", std::string(tryAgainCall)},
                                {"@RETRY_IN@", std::to_string(nextAttempt.count())},
                                {"@WHAT@", escaped(failureText(failure))},
                                {"@SERVER@", escaped(server)},
                                {"@DETAIL@", escaped(detail)}});
}

FirstPageRetry::~FirstPageRetry() {
    // The timer and the signal both hold a bare pointer to this object, so both must go with it.
    // The monitor is GLib's shared instance and is not released here.
    if (timer_) g_source_remove(timer_);
    if (monitor_) g_signal_handlers_disconnect_by_data(monitor_, this);
}

bool FirstPageRetry::networkAvailable() {
    return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

std::chrono::seconds FirstPageRetry::failed(std::string_view uri, std::string_view detail) {
    // Cleared first, or the attempt scheduled below would be turned away by attemptNow().
    attempting_ = false;
    failures_ += 1;
    const auto pause = retryPause(failures_);
    writeStandardErrorLine("could not load " + std::string(uri) + ": " + std::string(detail) +
                           "; trying again in " + std::to_string(pause.count()) + " s");
    // Connected on the first failure only; connecting each time would pile up handlers.
    if (!monitor_) {
        monitor_ = g_network_monitor_get_default();
        g_signal_connect(monitor_, "network-changed", G_CALLBACK(onNetworkChanged), this);
    }
    // Replaces a timer that is still pending, so at most one is armed.
    if (timer_) g_source_remove(timer_);
    timer_ = g_timeout_add_seconds(static_cast<guint>(pause.count()), onTimer, this);
    return pause;
}

void FirstPageRetry::attemptNow() {
    if (attempting_) return;
    // An attempt started by the network or the user makes the waiting timer pointless; left alone,
    // it could fire after this attempt had ended.
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
    // Set before load_(), which may report a failure before it returns: failed() then clears the
    // flag, and setting it afterwards would block later attempts.
    attempting_ = true;
    load_();
}

gboolean FirstPageRetry::onTimer(gpointer data) {
    auto* self = static_cast<FirstPageRetry*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; attemptNow() would
    // otherwise remove it, and a timer newly set by failed() must not be overwritten afterwards.
    self->timer_ = 0;
    self->attemptNow();
    return G_SOURCE_REMOVE;
}

void FirstPageRetry::onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data) {
    // The signal also comes for changes while a network is available, and attemptNow() ignores
    // those that arrive during an attempt.
    if (available) static_cast<FirstPageRetry*>(data)->attemptNow();
}

}  // namespace quill::host
