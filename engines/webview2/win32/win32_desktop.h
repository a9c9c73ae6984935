// The window system for the host commands on Windows: window and monitor queries,
// web view bounds, menu bars and pop-up menus as HMENUs, tray icons.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/webview2/win32/win32_menus.h"
#include "engines/webview2/win32/win32_trays.h"
#include "shell/engine.h"

namespace quill::host::win32 {

// What the platform tells the desktop about one of its windows.
struct DesktopWindow {
    std::string label;
    HWND hwnd = nullptr;
    bool fullScreen = false;
    // The style outside borderless full screen, which drops caption and frame.
    std::optional<LONG_PTR> normalStyle;
    bool dark = false;
    // The web view's controller bounds inside the window's client area; absent
    // when the window has no web view.
    std::optional<PhysicalRect> webviewBounds;
    // Runs the predefined entries that need the host: "Fullscreen" and the
    // editing commands.
    std::function<void(const std::string& action)> predefined;
};

// Everything the window getters read, from the live window.
WindowState readWindowState(const DesktopWindow& window);

class Win32Desktop final : public Desktop {
  public:
    using WindowList = std::function<std::vector<DesktopWindow>()>;
    // Queues work to run on the main thread once the current message is handled.
    using Post = std::function<void(std::function<void()>)>;

    Win32Desktop(WindowList windows, Post post);
    ~Win32Desktop();
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;

    Result<WindowState> windowState(const std::string& label) override;
    Result<void> toggleMaximize(const std::string& label) override;
    Result<std::optional<MonitorInfo>> currentMonitor(const std::string& windowLabel) override;
    std::optional<MonitorInfo> primaryMonitor() override;
    std::optional<MonitorInfo> monitorFromPoint(double x, double y) override;
    std::vector<MonitorInfo> monitors() override;
    Result<PhysicalPosition> cursorPosition() override;
    Result<PhysicalRect> webviewBounds(const std::string& label) override;
    // The menu opens after the command returns (it runs its own modal loop).
    Result<void> popupMenu(const std::string& windowLabel, const MenuNode& menu,
                           std::optional<PhysicalPosition> at, MenuActivated activated) override;
    Result<void> setWindowMenu(const std::string& windowLabel, const std::optional<MenuNode>& menu,
                               MenuActivated activated) override;
    Result<void> showTray(std::uint32_t key, const TrayState& state,
                          MenuActivated activated) override;
    void removeTray(std::uint32_t key) override;

    Win32Trays& trays() { return trays_; }

  private:
    struct MenuBar {
        std::shared_ptr<NativeMenu> menu;
        MenuActivated activated;
    };

    std::optional<DesktopWindow> find(const std::string& label);
    std::optional<DesktopWindow> findByHandle(HWND hwnd);
    void choose(const NativeMenu& menu, UINT id, const MenuActivated& activated, HWND window);
    void runPredefined(const std::string& action, HWND window);
    void dropMenuBar(HWND hwnd);
    static LRESULT CALLBACK menuBarSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    WindowList windows_;
    Post post_;
    std::map<HWND, MenuBar> menuBars_;
    Win32Trays trays_;
    // Cleared on destruction, so that queued pop-ups of a gone desktop do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill::host::win32
