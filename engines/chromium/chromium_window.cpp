#include "engines/chromium/chromium_window.h"

#include <cmath>

#include "engines/chromium/chromium_arguments.h"

namespace quill::host {
namespace {

using devtools::Json;

// X reports a drag as a stream of configure events: one read of the bounds covers
// those of this span, which also lets the browser take in the change first.
constexpr guint kReadDelayMs = 50;

}  // namespace

ChromiumWindow::ChromiumWindow(devtools::Client& client, PageEvents& events,
                               ChromiumDesktop& desktop, const DesktopTheme& theme, Target target)
    : client_(client),
      events_(events),
      target_(std::move(target)),
      desktop_(desktop),
      theme_(theme) {
    desktop_.attach(this);
    desktop_.snapshot().label = target_.label;
    applyTheme(theme_.current());
    watch_ = std::make_unique<BrowserWindowWatch>(
        target_.browserPid, kWindowClass.data(),
        BrowserWindowWatch::Listener{
            [this] {
                desktop_.snapshot().native = watch_ ? watch_->window() : nullptr;
                scheduleRead();
            },
            [this](bool active) {
                desktop_.snapshot().focused = active;
                events_.windowEvent(
                    target_.label,
                    WindowEvent{active ? WindowEvent::Kind::Focused : WindowEvent::Kind::Blurred});
            }});
    desktop_.snapshot().native = watch_->window();
    if (target_.launchFrame && target_.startInnerSize) {
        // Until the first reading: the window as it was asked for.
        auto& s = desktop_.snapshot();
        s.pageWidth = static_cast<std::int64_t>(std::ceil(target_.startInnerSize->width));
        s.pageHeight = static_cast<std::int64_t>(std::ceil(target_.startInnerSize->height));
        s.width = s.pageWidth + target_.launchFrame->width;
        s.height = s.pageHeight + target_.launchFrame->height;
        startSizeSettled_ = true;
    }
    read();
}

ChromiumWindow::~ChromiumWindow() {
    *alive_ = false;
    desktop_.attach(nullptr);
    if (readTimer_) g_source_remove(readTimer_);
}

void ChromiumWindow::themeChanged(ColourTheme theme) {
    applyTheme(theme);
    WindowEvent changed{WindowEvent::Kind::ThemeChanged};
    changed.dark = theme == ColourTheme::Dark;
    events_.windowEvent(target_.label, changed);
}

void ChromiumWindow::applyTheme(ColourTheme theme) {
    desktop_.snapshot().theme = theme == ColourTheme::Dark ? WindowTheme::Dark : WindowTheme::Light;
    sendTheme(theme, target_.pageSession);
    for (const auto& session : frameSessions_) sendTheme(theme, session);
}

void ChromiumWindow::frameAttached(const std::string& session) {
    frameSessions_.insert(session);
    sendTheme(theme_.current(), session);
}

void ChromiumWindow::sendTheme(ColourTheme theme, const std::string& session) {
    // The page's prefers-color-scheme follows the desktop, as on WebKitGTK.
    client_.send("Emulation.setEmulatedMedia",
                 {{"features",
                   Json::array({{{"name", "prefers-color-scheme"}, {"value", themeName(theme)}}})}},
                 session, [](Result<Json>) {});
}

void ChromiumWindow::scheduleRead() {
    if (readTimer_) return;
    readTimer_ = g_timeout_add(
        kReadDelayMs,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<ChromiumWindow*>(data);
            self->readTimer_ = 0;
            self->read();
            return G_SOURCE_REMOVE;
        },
        this);
}

// The window's bounds and state from the browser, then the page area from the page.
void ChromiumWindow::read() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    // Both at once: the page area does not wait for the window's bounds.
    struct Reading {
        std::optional<Result<Json>> bounds, metrics;
    };
    auto reading = std::make_shared<Reading>();
    const auto finish = [this, alive = alive_, reading] {
        if (!*alive || !reading->bounds || !reading->metrics) return;
        reading_ = false;
        Json wrapped = {
            {"windowId", target_.windowId},
            {"bounds", *reading->bounds ? (*reading->bounds)->value("bounds", Json::object())
                                        : Json::object()}};
        auto bounds = devtools::BrowserWindow::read(wrapped);
        if (bounds && *reading->metrics) {
            const Json viewport = (*reading->metrics)->value("cssLayoutViewport", Json::object());
            boundsRead(*bounds, viewport.value("clientWidth", 0),
                       viewport.value("clientHeight", 0));
        }
        startSizeSettled_ = true;
        if (readAgain_) {
            readAgain_ = false;
            read();
        }
    };
    client_.send("Browser.getWindowBounds", {{"windowId", target_.windowId}}, "",
                 [reading, finish](Result<Json> reply) {
                     reading->bounds = std::move(reply);
                     finish();
                 });
    client_.send("Page.getLayoutMetrics", Json::object(), target_.pageSession,
                 [reading, finish](Result<Json> reply) {
                     reading->metrics = std::move(reply);
                     finish();
                 });
}

void ChromiumWindow::boundsRead(const devtools::BrowserWindow& bounds, std::int64_t pageWidth,
                                std::int64_t pageHeight) {
    auto& s = desktop_.snapshot();
    s.state = bounds.state;
    // A minimized window keeps the bounds it had.
    if (bounds.state != "minimized" && bounds.width > 0 && bounds.height > 0) {
        s.left = bounds.left;
        s.top = bounds.top;
        s.width = bounds.width;
        s.height = bounds.height;
        if (pageWidth > 0 && pageHeight > 0) {
            s.pageWidth = pageWidth;
            s.pageHeight = pageHeight;
        }
    }
    if (!frameMeasured_ && bounds.state == "normal" && pageWidth > 0 && pageHeight > 0 &&
        bounds.width >= pageWidth && bounds.height >= pageHeight) {
        frameMeasured_ = true;
        if (target_.frameMeasured) {
            target_.frameMeasured({bounds.width - pageWidth, bounds.height - pageHeight});
        }
    }
    auto state = desktop_.windowState(target_.label);
    if (!state) return;
    const std::pair<std::int64_t, std::int64_t> size{state->innerSize.width,
                                                     state->innerSize.height};
    const std::pair<std::int64_t, std::int64_t> position{state->outerPosition.x,
                                                         state->outerPosition.y};
    if (scale_ && *scale_ != state->scaleFactor) {
        WindowEvent changed{WindowEvent::Kind::ScaleChanged};
        changed.scaleFactor = state->scaleFactor;
        changed.width = state->innerSize.width;
        changed.height = state->innerSize.height;
        events_.windowEvent(target_.label, changed);
    }
    scale_ = state->scaleFactor;
    if (size_ != size) {
        size_ = size;
        WindowEvent resized{WindowEvent::Kind::Resized};
        resized.width = state->innerSize.width;
        resized.height = state->innerSize.height;
        events_.windowEvent(target_.label, resized);
    }
    if (position_ != position) {
        position_ = position;
        WindowEvent moved{WindowEvent::Kind::Moved};
        moved.x = position.first;
        moved.y = position.second;
        events_.windowEvent(target_.label, moved);
    }
    takeStartSize();
    keepMinimumSize();
}

// Once, at the first bounds of the normal window with its page laid out: what the
// browser's own frame takes is now known.
void ChromiumWindow::takeStartSize() {
    const auto& s = desktop_.snapshot();
    if (!target_.startInnerSize || s.state != "normal" || s.pageWidth <= 0 || s.pageHeight <= 0) {
        return;
    }
    const LogicalSize wanted = *target_.startInnerSize;
    target_.startInnerSize.reset();
    resizePageArea(static_cast<std::int64_t>(std::ceil(wanted.width)),
                   static_cast<std::int64_t>(std::ceil(wanted.height)), /*start=*/true);
}

// The browser takes no minimum size for its window: one made smaller than the
// window's minimum is grown back to it.
void ChromiumWindow::keepMinimumSize() {
    const auto& s = desktop_.snapshot();
    if (!target_.minInnerSize || s.state != "normal" || s.pageWidth <= 0 || s.pageHeight <= 0) {
        return;
    }
    const auto minWidth = static_cast<std::int64_t>(std::ceil(target_.minInnerSize->width));
    const auto minHeight = static_cast<std::int64_t>(std::ceil(target_.minInnerSize->height));
    if (s.pageWidth >= minWidth && s.pageHeight >= minHeight) return;
    resizePageArea(std::max(s.pageWidth, minWidth), std::max(s.pageHeight, minHeight));
}

// The browser sizes its window, frame included; the frame is what the window has
// beyond the page area.
void ChromiumWindow::resizePageArea(std::int64_t width, std::int64_t height, bool start) {
    const auto& s = desktop_.snapshot();
    if (width == s.pageWidth && height == s.pageHeight) return;
    const std::int64_t windowWidth = s.width + (width - s.pageWidth);
    const std::int64_t windowHeight = s.height + (height - s.pageHeight);
    client_.send("Browser.setWindowBounds",
                 {{"windowId", target_.windowId},
                  {"bounds", {{"width", windowWidth}, {"height", windowHeight}}}},
                 "", [this, alive = alive_, start](Result<Json>) {
                     if (*alive && start) scheduleRead();
                 });
    if (!start) return;
    // The start size is taken as asked until the next reading says otherwise, as a
    // GTK window's size reads at once after the request: the browser applies it
    // before the first navigation, which is sent after it on the same pipe.
    auto& now = desktop_.snapshot();
    now.width = windowWidth;
    now.height = windowHeight;
    now.pageWidth = width;
    now.pageHeight = height;
}

void ChromiumWindow::setWindowState(std::string_view state) {
    const std::string now = desktop_.snapshot().state;
    // The browser moves between two of its other states only through the normal one.
    if (now != "normal" && state != "normal" && now != state) {
        client_.send("Browser.setWindowBounds",
                     {{"windowId", target_.windowId}, {"bounds", {{"windowState", "normal"}}}}, "",
                     [](Result<Json>) {});
    }
    client_.send("Browser.setWindowBounds",
                 {{"windowId", target_.windowId}, {"bounds", {{"windowState", state}}}}, "",
                 [this, alive = alive_](Result<Json>) {
                     if (*alive) scheduleRead();
                 });
}

void ChromiumWindow::runEditingCommand(std::string_view command) {
    // As if from the keyboard: editing commands need a user's gesture.
    client_.send("Runtime.evaluate",
                 {{"expression", "document.execCommand(" + Json(command).dump() + ")"},
                  {"userGesture", true}},
                 target_.pageSession, [](Result<Json>) {});
}

void ChromiumWindow::closeWindow() {
    // As the user's close: the window goes, and the client with it.
    client_.send("Target.closeTarget", {{"targetId", target_.pageTarget}}, "", [](Result<Json>) {});
}

std::string ChromiumWindow::windowTitle() {
    // The X window's name is what the user sees; the protocol's title may lag.
    if (auto shown = watch_ ? watch_->title() : std::nullopt) return std::move(*shown);
    return pageTitle_;
}

}  // namespace quill::host
