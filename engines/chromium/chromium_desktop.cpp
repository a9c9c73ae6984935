#include "engines/chromium/chromium_desktop.h"

#include <gdk/gdkx.h>

#include <cmath>
#include <map>

#include "engines/gtk/gdk_screen.h"
#include "engines/gtk/gtk_menus.h"

namespace quill::host {
namespace {

std::uint32_t physicalSize(std::int64_t logical, double scale) {
    return static_cast<std::uint32_t>(
        std::max<std::int64_t>(0, physicalLength(static_cast<double>(logical), scale)));
}

}  // namespace

ChromiumDesktop::ChromiumDesktop()
    : GdkScreenDesktop([this](const std::string& action) { runPredefined(action); }) {}

ChromiumDesktop::~ChromiumDesktop() = default;

void ChromiumDesktop::attach(BrowserWindowControl* control) {
    control_ = control;
    if (!control) snapshot_ = {};
}

bool ChromiumDesktop::known(const std::string& label) const {
    return control_ && !snapshot_.label.empty() && label == snapshot_.label;
}

double ChromiumDesktop::scaleFactor() {
    const auto monitor = snapshot_.native ? gdkMonitorOfWindow(snapshot_.native) : std::nullopt;
    if (monitor) return monitor->scaleFactor;
    const auto primary = gdkPrimaryMonitor();
    return primary ? primary->scaleFactor : 1.0;
}

Result<WindowState> ChromiumDesktop::windowState(const std::string& label) {
    if (!known(label)) return fail("window not found");
    const auto& s = snapshot_;
    WindowState state;
    const double scale = scaleFactor();
    state.scaleFactor = scale;
    state.outerPosition = {physicalLength(static_cast<double>(s.left), scale),
                           physicalLength(static_cast<double>(s.top), scale)};
    state.outerSize = {physicalSize(s.width, scale), physicalSize(s.height, scale)};
    // The page fills the window below the browser's own title bar.
    const std::int64_t pageWidth = std::min(s.pageWidth, s.width);
    const std::int64_t pageHeight = std::min(s.pageHeight, s.height);
    state.innerSize = {physicalSize(pageWidth, scale), physicalSize(pageHeight, scale)};
    state.innerPosition = {
        physicalLength(static_cast<double>(s.left + (s.width - pageWidth) / 2), scale),
        physicalLength(static_cast<double>(s.top + s.height - pageHeight), scale)};
    state.focused = s.focused;
    state.fullscreen = s.state == "fullscreen";
    state.minimized = s.state == "minimized";
    state.maximized = s.state == "maximized";
    // The browser's app window: always resizable, framed by its own title bar,
    // never kept above the others.
    state.resizable = true;
    state.visible = true;
    state.enabled = true;
    state.decorated = true;
    state.maximizable = true;
    state.minimizable = true;
    state.closable = true;
    state.alwaysOnTop = false;
    state.title = control_->windowTitle();
    state.theme = s.theme;
    return state;
}

Result<void> ChromiumDesktop::toggleMaximize(const std::string& label) {
    if (!known(label)) return fail("window not found");
    const bool maximized = snapshot_.state == "maximized";
    control_->setWindowState(maximized ? "normal" : "maximized");
    // Answered at once, as a GTK window's state reads at once after the request.
    snapshot_.state = maximized ? "normal" : "maximized";
    return {};
}

Result<std::optional<MonitorInfo>> ChromiumDesktop::currentMonitor(const std::string& windowLabel) {
    if (!known(windowLabel)) return fail("window not found");
    if (snapshot_.native) return gdkMonitorOfWindow(snapshot_.native);
    // Not found on the X server (another display server): by the window's middle.
    return monitorAtPoint(monitors(), static_cast<double>(snapshot_.left + snapshot_.width / 2),
                          static_cast<double>(snapshot_.top + snapshot_.height / 2));
}

Result<PhysicalRect> ChromiumDesktop::webviewBounds(const std::string& label) {
    if (!known(label)) return fail("webview not found");
    QUILL_TRY(state, windowState(label));
    // The page is the whole of the window's client area.
    return PhysicalRect{{0, 0}, state.innerSize};
}

Result<void> ChromiumDesktop::popupMenu(const std::string& windowLabel, const MenuNode& menu,
                                        std::optional<PhysicalPosition> at,
                                        MenuActivated activated) {
    if (!known(windowLabel)) return fail("window not found");
    GdkWindow* native = snapshot_.native;
    if (!native) {
        if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
            return fail(std::string(kNoPopupOnWayland));
        return fail("the window is not shown");
    }
    const double scale = scaleFactor();
    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
        // `at` is relative to the page area; the rectangle to the browser's window.
        const auto& s = snapshot_;
        const std::int64_t left = (s.width - std::min(s.pageWidth, s.width)) / 2;
        const std::int64_t top = s.height - std::min(s.pageHeight, s.height);
        rect.x = static_cast<int>(std::lround(static_cast<double>(at->x) / scale) + left);
        rect.y = static_cast<int>(std::lround(static_cast<double>(at->y) / scale) + top);
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
            gdk_window_get_device_position(native, pointer, &rect.x, &rect.y, nullptr);
        }
    }
    popUpGtkMenu(buildGtkMenu(menu, activated, nullptr,
                              [this](const std::string& action) { runPredefined(action); }),
                 native, nullptr, rect);
    return {};
}

Result<void> ChromiumDesktop::setWindowMenu(const std::string& windowLabel,
                                            const std::optional<MenuNode>& menu,
                                            MenuActivated activated) {
    (void)activated;
    if (!known(windowLabel)) return fail("window not found");
    // Removing a bar that cannot be there leaves the window as it is.
    if (!menu) return {};
    return fail(std::string(kNoMenuBarOnChromium));
}

void ChromiumDesktop::runPredefined(const std::string& action) {
    if (!control_) return;
    static const std::map<std::string, std::string_view> editing{
        {"Copy", "copy"},           {"Cut", "cut"},   {"Paste", "paste"},
        {"SelectAll", "selectAll"}, {"Undo", "undo"}, {"Redo", "redo"}};
    if (const auto found = editing.find(action); found != editing.end()) {
        control_->runEditingCommand(found->second);
    } else if (action == "Minimize" || action == "Hide") {
        control_->setWindowState("minimized");
    } else if (action == "Maximize") {
        control_->setWindowState(snapshot_.state == "maximized" ? "normal" : "maximized");
    } else if (action == "Fullscreen") {
        control_->setWindowState(snapshot_.state == "fullscreen" ? "normal" : "fullscreen");
    } else if (action == "CloseWindow" || action == "Quit") {
        control_->closeWindow();
    } else if (action == "About") {
        gtk_show_about_dialog(nullptr, "program-name", control_->windowTitle().c_str(), nullptr);
    }
}

}  // namespace quill::host
