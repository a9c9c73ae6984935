// How often a window's page is brought back after the process that renders it
// died: a page that kills its renderer as it loads must not load for ever.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace quill::host {

class RendererRecoveries {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t kLimit = 5;
    static constexpr std::chrono::minutes kWindow{2};

    explicit RendererRecoveries(Clock clock = std::chrono::steady_clock::now,
                                std::size_t limit = kLimit)
        : clock_(std::move(clock)), limit_(limit) {}

    // Whether the page may be loaded again now (fewer than `limit` recoveries in
    // the last kWindow); the recovery is counted when it may.
    bool tryStart();

    // The diagnostic line for a renderer that ended for `reason`, recovered or not.
    static std::string line(std::string_view reason, bool recovering);

  private:
    Clock clock_;
    std::size_t limit_;
    std::deque<std::chrono::steady_clock::time_point> recent_;
};

// The room page's recovery after renderer losses: it loads again while under the
// bound; once the bound is reached recovery stops, and the page of the client's
// own that says so (stoppedPageHtml) stands in for the room page until the user
// reloads, which starts a fresh bound.
class PageRecovery {
  public:
    enum class Next {
        LoadAgain,        // load the room page again
        ShowStoppedPage,  // show the stopped page; the room page stays away
    };

    explicit PageRecovery(RendererRecoveries::Clock clock = std::chrono::steady_clock::now)
        : clock_(std::move(clock)), recoveries_(clock_) {}

    // The room page's renderer ended: what to do about it.
    Next rendererEnded();

    // The user pressed the stopped page's Reload: recovery starts again with a
    // fresh bound. False when recovery had not stopped (nothing to reload).
    bool reloaded();

    bool stopped() const { return stopped_; }

  private:
    RendererRecoveries::Clock clock_;
    RendererRecoveries recoveries_;
    bool stopped_ = false;
};

// The stopped page: a whole local document in plain words, in the look of the
// offline page, with a Reload button whose click runs `reloadCall` (a script
// statement, the engine's one way to tell the host). It loads nothing.
std::string stoppedPageHtml(std::string_view reloadCall);

// Where the stopped page's Reload goes: the document whose renderer died when it
// was a room page (http or https), else the window's first page.
std::string stoppedPageReloadAddress(std::string_view lastDocument, std::string_view firstPage);

}  // namespace quill::host
