// What the host commands ask of the window system, platform-neutral: window and
// monitor queries, web view bounds, native menus and tray icons.
// Every engine implements it; every call is made on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace quill::host {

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

}  // namespace quill::host
