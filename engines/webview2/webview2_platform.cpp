// Windows platform: a Win32 message loop on the main thread (a single-threaded COM
// apartment) and top-level windows of the shell's own class.
#include <ole2.h>
#include <windows.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/diagnostics.h"
#include "base/win/system_error.h"
#include "engines/webview2/engine_loader.h"
#include "engines/webview2/web_view.h"
#include "engines/webview2/win32/host_task.h"
#include "engines/webview2/win32/host_window.h"
#include "engines/webview2/win32/missing_engine_dialog.h"
#include "engines/webview2/win32/process_setup.h"
#include "engines/webview2/win32/win32_desktop.h"
#include "shell/engine.h"
#include "shell/renderer_recovery.h"

namespace quill::host {
namespace {

struct WindowEntry {
    std::unique_ptr<win32::HostWindow> window;
    std::unique_ptr<win32::WebView> webView;
    bool webViewFocused = false;
};

// What the presence check found, once per process: no engine, one too old for the
// host (with its version), or one the host can use.
class EngineState {
  public:
    static EngineState none() { return EngineState(false, {}); }
    static EngineState tooOld(std::string version) { return EngineState(true, std::move(version)); }
    static EngineState usable() { return EngineState(true, {}); }
    bool missing() const { return !found_; }
    std::optional<std::string> tooOldVersion() const { return tooOld_; }

  private:
    EngineState(bool found, std::optional<std::string> tooOld)
        : found_(found), tooOld_(std::move(tooOld)) {}
    bool found_;
    std::optional<std::string> tooOld_;
};

class WebView2Platform final : public Platform {
  public:
    WebView2Platform(WindowLifecycle& windows, const config::ConfigurationBundle& configuration)
        : Platform(windows), configuration_(configuration) {}

    ~WebView2Platform() override {
        desktop_.reset();  // takes its menu bars and tray icons away first
        for (auto& [label, entry] : windows_) entry.webView.reset();
        windows_.clear();  // destroys what is left, without reports
        tasks_.reset();
        if (oleReady_) OleUninitialize();
    }

    Result<void> init() {
        win32::declareDpiAwareness();
        win32::optIntoDarkMode();
        // OLE initialises COM as a single-threaded apartment and enables drag and drop.
        const HRESULT ole = OleInitialize(nullptr);
        if (FAILED(ole)) {
            return fail("failed to initialise OLE on the main thread: " + win32::hresultText(ole));
        }
        oleReady_ = true;
        QUILL_TRY(tasks, win32::HostTaskQueue::create());
        tasks_ = std::move(tasks);
        desktop_ = std::make_unique<win32::Win32Desktop>(
            [this] { return desktopWindows(); },
            [this](std::function<void()> task) { post(std::move(task)); });
        // Asked once, before any window exists.
        loader_ = win32::findEngineLoader();
        std::wstring version;
        if (SUCCEEDED(loader_->availableBrowserVersion(version))) {
            // A version the host cannot read is left to the engine to refuse.
            const auto found = win32::RuntimeVersion::find(version);
            engine_ = found && *found < win32::kMinimumRuntimeVersion
                          ? EngineState::tooOld(found->text())
                          : EngineState::usable();
        }
        return win32::registerHostWindowClass();
    }

    Result<void> createWindow(const NativeWindowSpec& windowSpec) override {
        QUILL_TRY(window, win32::HostWindow::create(windowSpec, [this](win32::HostWindow& gone) {
                      windowDestroyed(gone.label());
                  }));
        // Until it is shown, dropping the window destroys it without a report.
        WindowEntry entry{std::move(window), nullptr};
        if (engine_.missing()) {
            win32::showMissingEngineDialog();
            missingEngineShown_ = true;
            return fail(win32::kMissingEngineError);
        }
        if (auto old = engine_.tooOldVersion())
            return fail(win32::tooOldEngineError(*old, win32::kMinimumRuntimeVersion.text()));
        win32::HostWindow& host = *entry.window;
        const std::string label = windowSpec.label;
        win32::WebViewSpec view;
        view.label = label;
        view.parent = host.handle();
        view.url = windowSpec.url;
        // The engine runs a page-start script in every document; one meant for
        // some documents only is left out (the bridge makes none for Windows).
        for (const auto& script : windowSpec.pageStartScripts) {
            if (!script.onlyInTopDocumentsAt) view.pageStartScripts.push_back(script.source);
        }
        view.hostSchemes = windowSpec.hostSchemes;
        view.dataFolder = win32::defaultDataFolder(configuration_.app.identifier);
        view.dark = host.isDark();
        view.handlers.fullScreenElement = [&host](bool fullScreen) {
            host.setFullScreen(fullScreen);
        };
        view.handlers.focus = [this, label](bool gained) { webViewFocus(label, gained); };
        view.handlers.closed = [this, label] {
            // The web view's engine is closed; the rest of it goes outside the
            // engine's event.
            post([this, label] {
                if (auto found = windows_.find(label); found != windows_.end()) {
                    found->second.webView.reset();
                }
            });
            reportWebviewClosed(label);
        };
        // Made again outside the engine's event.
        view.handlers.browserExited = [this, label](const std::string& reason) {
            post([this, label, reason] { browserExited(label, reason); });
        };
        // The web view reports to the bridge connected now: the shell connects it
        // before the event loop, so before any window.
        QUILL_TRY(webView, win32::WebView::create(*loader_, std::move(view), pages()));
        entry.webView = std::move(webView);
        host.onThemeChanged([this, label](bool dark) {
            if (auto found = windows_.find(label);
                found != windows_.end() && found->second.webView) {
                found->second.webView->setColourScheme(dark);
            }
        });
        host.onSessionEnd([this] { endSession(); });
        host.onWindowEvent(
            [this, label](const WindowEvent& event) { pages().windowEvent(label, event); });
        windows_.emplace(windowSpec.label, std::move(entry));
        host.show();
        return {};
    }

    void run(std::function<void()> firstReady) override {
        // The first posted task runs as soon as the loop starts pumping.
        post(std::move(firstReady));
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void quit() override { PostQuitMessage(0); }

    void post(std::function<void()> task) override { tasks_->post(std::move(task)); }

    // The engine replies in the view's current document: no script contexts.
    Result<void> evaluateScript(const std::string& webviewLabel, const std::string&,
                                const std::string& script) override {
        auto found = windows_.find(webviewLabel);
        if (found == windows_.end() || !found->second.webView) {
            return fail("no web view labelled `" + webviewLabel + "`");
        }
        return found->second.webView->evaluateScript(script);
    }

    Desktop* desktop() override { return desktop_.get(); }

    std::optional<std::string> engineLost() const override { return lost_; }

    // The executable has no console: the failure goes into a message box as well,
    // except when the missing-engine dialog has said it already.
    void showFailure(const std::string& message) override {
        if (missingEngineShown_) return;
        MessageBoxW(nullptr, win32::wide(message).c_str(),
                    win32::wide(configuration_.app.productName).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }

  private:
    std::vector<win32::DesktopWindow> desktopWindows() {
        std::vector<win32::DesktopWindow> list;
        for (const auto& [label, entry] : windows_) {
            win32::DesktopWindow window;
            window.label = label;
            window.hwnd = entry.window->handle();
            if (window.hwnd == nullptr) continue;
            window.fullScreen = entry.window->isFullScreen();
            window.normalStyle = entry.window->normalStyle();
            window.dark = entry.window->isDark();
            if (const auto bounds = entry.webView ? entry.webView->bounds() : std::nullopt) {
                window.webviewBounds = PhysicalRect{
                    {bounds->left, bounds->top},
                    {static_cast<std::uint32_t>(std::max<LONG>(0, bounds->right - bounds->left)),
                     static_cast<std::uint32_t>(std::max<LONG>(0, bounds->bottom - bounds->top))}};
            }
            window.predefined = [this, label](const std::string& action) {
                runPredefined(label, action);
            };
            list.push_back(std::move(window));
        }
        return list;
    }

    // Predefined menu entries that need the window's host or its web view. The
    // editing commands go to the focused element of the page.
    void runPredefined(const std::string& label, const std::string& action) {
        const auto found = windows_.find(label);
        if (found == windows_.end()) return;
        WindowEntry& entry = found->second;
        if (action == "Fullscreen") {
            entry.window->setFullScreen(!entry.window->isFullScreen());
            return;
        }
        static const std::map<std::string, std::string> editing{
            {"Copy", "copy"},           {"Cut", "cut"},   {"Paste", "paste"},
            {"SelectAll", "selectAll"}, {"Undo", "undo"}, {"Redo", "redo"}};
        const auto command = editing.find(action);
        if (command == editing.end() || !entry.webView) return;
        (void)entry.webView->evaluateScript("document.execCommand('" + command->second + "')");
    }

    // The engine's focus is the window's. Gained raises focus only when no web view
    // held it; lost always raises blur, as no other web view of the window can hold it
    // (one web view per window).
    void webViewFocus(const std::string& label, bool gained) {
        auto found = windows_.find(label);
        if (found == windows_.end()) return;
        WindowEntry& entry = found->second;
        const bool wasFocused = std::exchange(entry.webViewFocused, gained);
        if (gained && wasFocused) return;
        post([this, label, gained] {
            pages().windowEvent(label, WindowEvent{gained ? WindowEvent::Kind::Focused
                                                          : WindowEvent::Kind::Blurred});
        });
    }

    // The Windows session ends: every web view closes now, so that the room sees a
    // clean leave, and the windows go, which ends the loop with status 0. Done
    // inside WM_ENDSESSION: the process may be ended as soon as it returns.
    void endSession() {
        if (std::exchange(sessionEnded_, true)) return;
        std::vector<HWND> handles;
        for (auto& [label, entry] : windows_) {
            if (entry.webView) entry.webView->closeEngine();
            handles.push_back(entry.window->handle());
        }
        for (HWND handle : handles) {
            if (IsWindow(handle)) DestroyWindow(handle);
        }
    }

    // The engine's browser process ended while the window was open: the web view
    // is made again, unless that has happened too often of late; then the client
    // ends (status 1, engineLost says why).
    void browserExited(const std::string& label, const std::string& reason) {
        auto found = windows_.find(label);
        if (found == windows_.end() || !found->second.webView) return;
        const std::string what = "the WebView2 browser process exited (" + reason + ")";
        if (!browserRestarts_.tryStart()) {
            lost_ = "the browser ended while its window was open: " + what +
                    "; it was started again " + std::to_string(kBrowserRestarts) +
                    " times within " + std::to_string(RendererRecoveries::kWindow.count()) +
                    " minutes";
            quit();
            return;
        }
        writeStandardErrorLine("quillvane: " + what +
                               " while its window was open; starting it again");
        if (auto restarted = found->second.webView->restart(); !restarted) {
            lost_ = "the browser ended while its window was open: " + what +
                    "; starting it again failed: " + restarted.error().message;
            quit();
        }
    }

    void windowDestroyed(const std::string& label) {
        auto found = windows_.find(label);
        if (found == windows_.end()) return;
        // Freed after the window procedure has returned.
        auto gone = std::make_shared<WindowEntry>(std::move(found->second));
        windows_.erase(found);
        post([gone] {});
        reportWindowDestroyed(label);
    }

    const config::ConfigurationBundle& configuration_;
    bool oleReady_ = false;
    std::unique_ptr<win32::HostTaskQueue> tasks_;
    std::unique_ptr<win32::EngineLoader> loader_;
    EngineState engine_ = EngineState::none();
    bool sessionEnded_ = false;
    bool missingEngineShown_ = false;
    static constexpr std::size_t kBrowserRestarts = 3;
    RendererRecoveries browserRestarts_{std::chrono::steady_clock::now, kBrowserRestarts};
    std::optional<std::string> lost_;  // why the engine is gone, when it did not come back
    std::map<std::string, WindowEntry> windows_;
    std::unique_ptr<win32::Win32Desktop> desktop_;
};

}  // namespace

Result<std::unique_ptr<Platform>> createPlatform(WindowLifecycle& windows,
                                                 const config::ConfigurationBundle& configuration) {
    auto platform = std::make_unique<WebView2Platform>(windows, configuration);
    if (auto ready = platform->init(); !ready) return std::unexpected(ready.error());
    return std::unique_ptr<Platform>(std::move(platform));
}

}  // namespace quill::host
