/*
 * Bounds how often a page is loaded again after its renderer dies, and builds the local page shown
 * once the bound is reached. Each loss is checked against the recent starts; the first refusal
 * sets a stopped state that lasts until reloaded() clears it. The stopped page's text takes its
 * numbers from the same constants as the default bound.
 */
#include "shell/renderer_recovery.h"

#include "shell/host_page.h"

namespace quill::host {

bool RendererRecoveries::tryStart() {
    const auto now = clock_();
    while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
    // Starts are kept oldest first, so expired ones leave from the front. After five starts at 0
    // to 40 s, a sixth at 60 s is refused and not recorded; at 120 s the first has expired and one
    // fits.
    if (recent_.size() >= limit_) return false;
    recent_.push_back(now);
    return true;
}

std::string RendererRecoveries::line(std::string_view reason, bool recovering) {
    std::string text = "quillvane: the room page's renderer ended (";
    text += reason;
    if (recovering) {
        text += "); loading the page again";
    } else {
        text += "); it ended " + std::to_string(kLimit) + " times within " +
                std::to_string(kWindow.count()) +
                " minutes, so the page is left as it is until it is reloaded";
    }
    return text;
}

PageRecovery::Next PageRecovery::rendererEnded() {
    // Testing stopped_ first keeps later losses from restarting the page, even once old starts
    // have expired.
    if (!stopped_ && recoveries_.tryStart()) return Next::LoadAgain;
    stopped_ = true;
    return Next::ShowStoppedPage;
}

bool PageRecovery::reloaded() {
    if (!stopped_) return false;
    stopped_ = false;
    // A new counter drops the starts that used up the bound; with them, the next loss could stop
    // recovery again.
    recoveries_ = RendererRecoveries(clock_);
    return true;
}

namespace {

// Like the offline page, it allows itself nothing but its own style and script;
// the button is the one thing it can tell the host, once.
constexpr std::string_view kStoppedPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>The room page stopped working</title>
<style>@STYLE@</style></head>
<body>
<main>
  <h1>The room page stopped working</h1>
  <p id="what">The room page stopped working and was restarted @TIMES@ times within @MINUTES@
  minutes, so Quillvane stopped restarting it. Reload to try again.</p>
  <button id="reload" autofocus>Reload</button>
</main>
<script>
(function () {
  var reload = document.getElementById('reload');
  reload.addEventListener('click', function () {
    reload.disabled = true;
    reload.textContent = 'Reloading\u2026';
    @RELOAD@
  });
})();
</script>
</body></html>
)";

}  // namespace

std::string stoppedPageReloadAddress(std::string_view lastDocument, std::string_view firstPage) {
    // An empty or local address fails both prefixes and gives way to firstPage.
    const bool room = lastDocument.starts_with("http://") || lastDocument.starts_with("https://");
    return std::string(room ? lastDocument : firstPage);
}

std::string stoppedPageHtml(std::string_view reloadCall) {
    // @STYLE@ is not listed because fillHostPage supplies it.
    return fillHostPage(kStoppedPage,
                        {{"@TIMES@", std::to_string(RendererRecoveries::kLimit)},
                         {"@MINUTES@", std::to_string(RendererRecoveries::kWindow.count())},
                         {"@RELOAD@", std::string(reloadCall)}});
}

}  // namespace quill::host
