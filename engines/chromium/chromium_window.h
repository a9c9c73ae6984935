// The Chromium engine's one app window: reads its bounds and state through the
// DevTools protocol whenever the X server reports a change (no polling), raises
// the window events the other hosts raise where they can be observed, keeps the
// page's colour scheme with the desktop's, and holds the Desktop for the host
// commands.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engines/chromium/browser_launch.h"
#include "engines/chromium/browser_window_watch.h"
#include "engines/chromium/chromium_desktop.h"
#include "engines/chromium/devtools/devtools_client.h"
#include "engines/chromium/devtools/devtools_protocol.h"
#include "engines/gtk/desktop_theme.h"
#include "shell/engine.h"

namespace quill::host {

class ChromiumWindow final : public BrowserWindowControl {
  public:
    struct Target {
        std::string label;
        std::int64_t windowId = 0;
        std::string pageTarget;
        std::string pageSession;
        pid_t browserPid = -1;
        std::optional<LogicalSize> minInnerSize;
        // The page area the window opens with. The browser sizes its window with
        // its own title bar inside, so the first bounds read makes up for the bar.
        std::optional<LogicalSize> startInnerSize;
        // The frame the browser's window was asked for with (BrowserLaunchPlan):
        // the page area then opens at startInnerSize, and nothing waits for the
        // first reading to say so.
        std::optional<WindowFrame> launchFrame;
        // What the frame measures, once, at the first reading of the normal
        // window with its page laid out.
        std::function<void(WindowFrame)> frameMeasured;
    };

    // Starts following the window and sets the page's colour scheme: call before
    // the first navigation, so that the first document starts in it.
    // `desktop` shows this window to the host commands while it lives; `events`
    // is the bridge the platform was connected to before its first window. The
    // theme is the platform's, asked as soon as GTK is up, while the browser
    // starts, so that the desktop's answer is mostly in by the first page; it
    // outlives the window.
    ChromiumWindow(devtools::Client& client, PageEvents& events, ChromiumDesktop& desktop,
                   const DesktopTheme& theme, Target target);
    ~ChromiumWindow();
    ChromiumWindow(const ChromiumWindow&) = delete;
    ChromiumWindow& operator=(const ChromiumWindow&) = delete;

    // Whether the window has its start size: it was asked for with the frame
    // kept from the last run, or its first bounds are read and, when the page
    // area was not the size asked for, the resize is sent (the host's answers
    // speak of the new size from then on). The first navigation waits for it, so
    // that the first document starts at that size.
    bool startSizeSettled() const { return startSizeSettled_; }

    // The page's title as the protocol reports it, for when the window's own
    // title cannot be read.
    void titleChanged(std::string title) { pageTitle_ = std::move(title); }
    // The desktop's theme changed: the page follows, and the bridge is told.
    void themeChanged(ColourTheme theme);

    // A child frame of another site runs in a session of its own: it gets the
    // page's colour scheme too, now and with every change, until it goes.
    void frameAttached(const std::string& session);
    void frameDetached(const std::string& session) { frameSessions_.erase(session); }

    void setWindowState(std::string_view state) override;
    void runEditingCommand(std::string_view command) override;
    void closeWindow() override;
    std::string windowTitle() override;

  private:
    void scheduleRead();
    void read();
    void boundsRead(const devtools::BrowserWindow& bounds, std::int64_t pageWidth,
                    std::int64_t pageHeight);
    void keepMinimumSize();
    void takeStartSize();
    // `start`: the start size, taken as the window's at once.
    void resizePageArea(std::int64_t width, std::int64_t height, bool start = false);
    void applyTheme(ColourTheme theme);
    void sendTheme(ColourTheme theme, const std::string& session);

    devtools::Client& client_;
    PageEvents& events_;
    Target target_;
    ChromiumDesktop& desktop_;
    const DesktopTheme& theme_;
    std::unique_ptr<BrowserWindowWatch> watch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    guint readTimer_ = 0;
    bool reading_ = false, readAgain_ = false;
    bool startSizeSettled_ = false;
    bool frameMeasured_ = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> size_, position_;
    std::optional<double> scale_;
    std::string pageTitle_;
    std::set<std::string> frameSessions_;
};

}  // namespace quill::host
