#include "engines/chromium/browser_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <cstring>
#include <vector>

namespace quill::host {
namespace {

// The browser maps its window shortly after it answers for it: look for it this
// often, and give up after this many tries (50 s).
constexpr guint kSearchIntervalMs = 100;
constexpr guint kSearchLimit = 500;

// One window property as 32-bit values (longs, as Xlib returns them).
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                           &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

bool hasClass(Display* display, Window window, const char* windowClass) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool match = hint.res_class && std::strcmp(hint.res_class, windowClass) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
}

// Depth first below `parent`: a window manager puts client windows into frames.
Window findWindow(Display* display, Window parent, pid_t pid, const char* windowClass, int depth) {
    Window root = None, parentOut = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        const auto pids = cardinals(display, children[i], "_NET_WM_PID", XA_CARDINAL);
        XWindowAttributes attributes{};
        if (!pids.empty() && static_cast<pid_t>(pids[0]) == pid &&
            hasClass(display, children[i], windowClass) &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && !attributes.override_redirect) {
            found = children[i];
        } else if (depth < 3) {
            found = findWindow(display, children[i], pid, windowClass, depth + 1);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

BrowserWindowWatch::BrowserWindowWatch(pid_t browserPid, const char* windowClass, Listener listener)
    : browserPid_(browserPid), windowClass_(windowClass), listener_(std::move(listener)) {
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    if (!search()) searchTimer_ = g_timeout_add(kSearchIntervalMs, onSearch, this);
}

BrowserWindowWatch::~BrowserWindowWatch() {
    if (searchTimer_) g_source_remove(searchTimer_);
    if (filtering_) gdk_window_remove_filter(nullptr, onEvent, this);
    if (window_) g_object_unref(window_);
}

gboolean BrowserWindowWatch::onSearch(gpointer data) {
    auto* self = static_cast<BrowserWindowWatch*>(data);
    if (self->search() || ++self->searches_ >= kSearchLimit) {
        self->searchTimer_ = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

bool BrowserWindowWatch::search() {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    // Windows of other programs may go away while they are read.
    gdk_x11_display_error_trap_push(gdkDisplay);
    const Window found =
        findWindow(display, DefaultRootWindow(display), browserPid_, windowClass_, 0);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    if (found == None) return false;
    xid_ = found;
    window_ = gdk_x11_window_foreign_new_for_display(gdkDisplay, found);
    if (!window_) return false;
    gdk_window_set_events(window_,
                          static_cast<GdkEventMask>(GDK_STRUCTURE_MASK | GDK_PROPERTY_CHANGE_MASK));
    // The window manager names the active window on the root window.
    GdkWindow* root = gdk_get_default_root_window();
    gdk_window_set_events(
        root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(nullptr, onEvent, this);
    filtering_ = true;
    readActive();
    if (listener_.geometryChanged) listener_.geometryChanged();
    return true;
}

std::optional<std::string> BrowserWindowWatch::title() const {
    if (!window_) return std::nullopt;
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> title;
    gdk_x11_display_error_trap_push(gdkDisplay);
    if (XGetWindowProperty(display, xid_, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &actualType, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        title.emplace(reinterpret_cast<const char*>(data), count);
    }
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    if (data) XFree(data);
    return title;
}

void BrowserWindowWatch::readActive() {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    const auto active =
        cardinals(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    const bool now = !active.empty() && active[0] == xid_;
    if (now == active_) return;
    active_ = now;
    if (listener_.activeChanged) listener_.activeChanged(now);
}

GdkFilterReturn BrowserWindowWatch::onEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<BrowserWindowWatch*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    Display* display = event->xany.display;
    if (event->type == ConfigureNotify && event->xconfigure.window == self->xid_) {
        if (self->listener_.geometryChanged) self->listener_.geometryChanged();
    } else if (event->type == PropertyNotify) {
        const Atom atom = event->xproperty.atom;
        if (event->xproperty.window == self->xid_ &&
            atom == XInternAtom(display, "_NET_WM_STATE", False)) {
            if (self->listener_.geometryChanged) self->listener_.geometryChanged();
        } else if (event->xproperty.window == DefaultRootWindow(display) &&
                   atom == XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {
            self->readActive();
        }
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace quill::host
