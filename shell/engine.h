// What the host asks of an engine: the bridge runs scripts in pages, carries
// replies to the main thread and uses the window system (Desktop); the shell
// creates windows and runs the event loop (Platform).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"
#include "config/app_configuration.h"
#include "shell/engine_events.h"

namespace quill::host {

// ---- The window system, for the host commands. Every engine implements it;
// every call is made on the main thread.

// Physical pixels throughout.
struct PhysicalPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalRect {
    PhysicalPosition position;
    PhysicalSize size;
    bool operator==(const PhysicalRect&) const = default;
};

struct MonitorInfo {
    std::optional<std::string> name;
    PhysicalRect bounds;
    PhysicalRect workArea;
    double scaleFactor = 1.0;
    bool operator==(const MonitorInfo&) const = default;
};

enum class WindowTheme { Light, Dark };

// Everything the window getters read, in one snapshot.
struct WindowState {
    double scaleFactor = 1.0;
    PhysicalPosition innerPosition;
    PhysicalPosition outerPosition;
    PhysicalSize innerSize;
    PhysicalSize outerSize;
    bool focused = false;
    bool resizable = false;
    bool visible = false;
    bool enabled = false;
    bool fullscreen = false;
    bool minimized = false;
    bool maximized = false;
    bool decorated = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool alwaysOnTop = false;
    std::string title;
    WindowTheme theme = WindowTheme::Light;
};

// An RGBA image, four bytes per pixel, rows top to bottom.
struct RgbaImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Images are shared, never copied, between the objects that show them.
using SharedRgbaImage = std::shared_ptr<const RgbaImage>;

// A menu as the native side draws it: a snapshot of the page's menu objects.
struct MenuNode {
    enum class Kind { Menu, Submenu, Item, Check, Icon, Predefined };
    Kind kind = Kind::Item;
    std::uint32_t rid = 0;  // reported back when the entry is activated
    std::string text;
    bool enabled = true;
    bool checked = false;                    // Check
    std::optional<std::string> accelerator;  // normalised "Ctrl+Shift+K" form
    SharedRgbaImage icon;                    // Icon
    std::string predefined;                  // Predefined: "Copy", "Separator", ...
    std::vector<MenuNode> children;          // Menu, Submenu
};

// Called with the rid of the activated menu entry.
using MenuActivated = std::function<void(std::uint32_t rid)>;

struct TrayState {
    std::string id;
    SharedRgbaImage icon;
    std::optional<std::string> tooltip;
    std::optional<std::string> title;
    std::optional<MenuNode> menu;
    bool visible = true;
    bool menuOnLeftClick = true;
    std::optional<std::string> tempDirPath;  // where icon files may be written
};

class Desktop {
  public:
    // Windows. A label that names no window fails with "window not found". Which
    // windows and web views exist is the shell's record (WindowDirectory).
    virtual Result<WindowState> windowState(const std::string& label) = 0;
    // The window is restored if maximized, else maximized if it may be; a window
    // that is not resizable stays as it is.
    virtual Result<void> toggleMaximize(const std::string& label) = 0;

    // Monitors.
    virtual Result<std::optional<MonitorInfo>> currentMonitor(const std::string& windowLabel) = 0;
    virtual std::optional<MonitorInfo> primaryMonitor() = 0;
    virtual std::optional<MonitorInfo> monitorFromPoint(double x, double y) = 0;
    virtual std::vector<MonitorInfo> monitors() = 0;
    virtual Result<PhysicalPosition> cursorPosition() = 0;

    // Web views; an unknown label fails with "webview not found".
    virtual Result<PhysicalRect> webviewBounds(const std::string& label) = 0;

    // Menus. `at` is relative to the window's client area; absent: at the cursor.
    virtual Result<void> popupMenu(const std::string& windowLabel, const MenuNode& menu,
                                   std::optional<PhysicalPosition> at, MenuActivated activated) = 0;
    // Shows `menu` as the window's menu bar, or removes the bar when it is absent.
    virtual Result<void> setWindowMenu(const std::string& windowLabel,
                                       const std::optional<MenuNode>& menu,
                                       MenuActivated activated) = 0;

    // Tray icons, by the caller's key. showTray creates or updates.
    virtual Result<void> showTray(std::uint32_t key, const TrayState& state,
                                  MenuActivated activated) = 0;
    virtual void removeTray(std::uint32_t key) = 0;

  protected:
    ~Desktop() = default;
};

// ---- Windows and their pages.

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// The main window's size as it opens. The Chromium engine starts its browser
// with a window of this size before the window is asked for.
inline constexpr LogicalSize kMainWindowInnerSize{1180, 800};

struct PageScript {
    PageScript(std::string text,
               std::optional<std::vector<std::string>> topDocuments = std::nullopt)
        : source(std::move(text)), onlyInTopDocumentsAt(std::move(topDocuments)) {}

    // Runs at the start of every document, in every frame, unless restricted below.
    std::string source;
    // Set for a script that only the client's own top-level documents may run:
    // the engine runs it in the top frame of documents whose URL matches one of
    // these patterns ("scheme://host/*"). Such a script also checks its document
    // before it holds anything, so an engine that cannot restrict scripts by URL
    // runs it everywhere only if it asked for it (Platform::callRequestMark), and
    // otherwise leaves it out.
    std::optional<std::vector<std::string>> onlyInTopDocumentsAt;
};

// A window as the engine creates it: the request with its page address resolved
// and its full list of page-start scripts (bridge scripts first, the window's own
// last).
struct NativeWindowSpec {
    std::string label;
    std::string title;
    LogicalSize innerSize;
    std::optional<LogicalSize> minInnerSize;
    std::string url;
    std::vector<PageScript> pageStartScripts;
    const config::WindowIcon* icon = nullptr;
    // Schemes whose requests go to PageEvents::schemeRequest.
    std::vector<std::string> hostSchemes;
    // The one of them that carries the page scripts' calls (see
    // Platform::callRequestMark); empty when there is none.
    std::string callScheme;
    // What the other host schemes serve (WebviewBridge::servedFiles).
    std::vector<std::string> servedFiles;
};

// How pages of the engine reach the host: WebKitGTK's form (host schemes as
// NAME://localhost/, posted messages through its script message handler) or the
// form of the Chromium-based engines (http://NAME.localhost/, a function the host
// publishes behind window.ipc).
enum class PageAddressing { OwnSchemes, LocalhostNames };

// Which way the page scripts send a call first. Requests to the call scheme carry
// raw bytes both ways; posted messages carry text, answered by a script. An engine
// whose posted messages cost far less than its requests (Chromium: a binding
// against a request paused and answered over the DevTools pipe) has calls posted
// from the start, and keeps requests for what text carries badly: byte payloads
// and the fetches of reply channels.
enum class CallRoute { RequestsFirst, PostedFirst };

// ---- The main thread.

// Carries work to the main thread by the one rule that every reply follows: run
// at once when the caller is on the main thread, else queued behind what the
// loop has to do. Made on the main thread; copyable, and usable from any thread.
class MainThread {
  public:
    // The engine's queue, callable from any thread: false when the work can no
    // longer run (what it was for is gone); the work is then dropped.
    using Queue = std::function<bool(std::function<void()>)>;

    explicit MainThread(Queue queue)
        : id_(std::this_thread::get_id()),
          queue_(std::make_shared<const Queue>(std::move(queue))) {}

    bool isCurrent() const { return std::this_thread::get_id() == id_; }

    // True once `task` ran or was queued. Only a queued task is made into a
    // std::function (and so must be copyable).
    template <typename Task>
    bool run(Task&& task) const {
        if (isCurrent()) {
            std::forward<Task>(task)();
            return true;
        }
        return (*queue_)(std::function<void()>(std::forward<Task>(task)));
    }

  private:
    std::thread::id id_;
    // Shared, so that a copy in every responder costs no allocation.
    std::shared_ptr<const Queue> queue_;
};

// ---- What the bridge asks of the engine.

class PageHost {
  public:
    // Runs a script in a web view (main thread only): in the script context a
    // posted message came from (PostedMessage::context), or in the current
    // document when `context` is empty. Engines that give no contexts always run
    // it in the current document.
    virtual Result<void> evaluateScript(const std::string& webviewLabel, const std::string& context,
                                        const std::string& script) = 0;
    // Queues work to run on the main thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;

  protected:
    ~PageHost() = default;
};

// Where page events go while no bridge is connected: scheme requests are answered
// with 404 (never left hanging), the rest is ignored.
class UnservedPages final : public PageEvents {
  public:
    void schemeRequest(SchemeRequest, Responder respond) override {
        std::move(respond).send({404, {}, {}});
    }
    void postedMessage(PostedMessage) override {}
    void documentStarted(const std::string&) override {}
    void windowEvent(const std::string&, const WindowEvent&) override {}
    void windowDestroyed(const std::string&) override {}
};

// ---- What the shell asks of the engine.

// The platform owns its native windows and web views. It reports their lives to
// the shell (WindowLifecycle) and their page traffic and window events straight to
// the bridge it is connected to (PageEvents); each platform does both only through
// pages() and reportWindowDestroyed().
class Platform : public PageHost {
  public:
    explicit Platform(WindowLifecycle& windows) : windows_(windows) {}
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    // The bridge that gets every page event from here on (main thread). It must
    // outlive the event loop.
    void connectPages(PageEvents& pages) { pages_ = &pages; }

    virtual PageAddressing pageAddressing() const {
#ifdef _WIN32
        return PageAddressing::LocalhostNames;
#else
        return PageAddressing::OwnSchemes;
#endif
    }

    // A secret that the client's own top-level documents add to the address of
    // every call (as its query), so that the engine can tell the page scripts'
    // calls from other requests to the call scheme by address alone, before any
    // body is read. An engine that asks for one also gets the keyed page script
    // (PageScript::onlyInTopDocumentsAt) to run in every document: the script
    // gives the key and the mark only to those documents. Empty: no mark.
    virtual std::string callRequestMark() const {
        return {};
    }

    virtual CallRoute callRoute() const {
        return CallRoute::RequestsFirst;
    }

    virtual Result<void> createWindow(const NativeWindowSpec& windowSpec) = 0;
    // Runs the event loop on the calling (main) thread; firstReady runs once when
    // the loop is first ready. Returns when quit() has been called.
    virtual void run(std::function<void()> firstReady) = 0;
    virtual void quit() = 0;
    // The window system for the host commands; null where the platform offers none.
    virtual Desktop* desktop() {
        return nullptr;
    }
    // Why the event loop ended, when it was not the last window closing but the
    // engine going away under the client (a browser process that died).
    virtual std::optional<std::string> engineLost() const {
        return std::nullopt;
    }
    // The client ends with a failure (start-up failed, or the engine was lost):
    // `message` has gone to the error stream. A platform whose program may have no
    // console to show that stream on shows it to the user as well, unless it has
    // told the user already; returns once the user has seen it.
    virtual void showFailure(const std::string& message) {
        (void)message;
    }

  protected:
    PageEvents& pages() {
        return *pages_;
    }
    // A window is gone: the bridge sends its Destroyed event and forgets its web
    // view first, then the shell forgets the window (and quits after the last).
    void reportWindowDestroyed(const std::string& label) {
        pages_->windowDestroyed(label);
        windows_.windowDestroyed(label);
    }
    void reportWebviewClosed(const std::string& webviewLabel) {
        windows_.webviewClosed(webviewLabel);
    }

  private:
    WindowLifecycle& windows_;
    UnservedPages unserved_;
    PageEvents* pages_ = &unserved_;
};

using PlatformFactory = std::function<Result<std::unique_ptr<Platform>>(
    WindowLifecycle& windows, const config::ConfigurationBundle& configuration)>;

// The platform of this build: src/lib/linux_engines.cpp (the engine choice) and
// engines/webview2/webview2_platform.cpp.
Result<std::unique_ptr<Platform>> createPlatform(WindowLifecycle& windows,
                                                 const config::ConfigurationBundle& configuration);

}  // namespace quill::host
