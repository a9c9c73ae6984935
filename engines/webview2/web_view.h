// One WebView2 web view inside a host window: created in the engine's order, then
// kept fitted to the window. Its pages' requests and messages are PageTraffic's.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/win/com_ptr.h"
#include "engines/webview2/engine_loader.h"
#include "engines/webview2/engine_support.h"
#include "engines/webview2/file_drop_target.h"
#include "engines/webview2/page_traffic.h"
#include "engines/webview2/process_failures.h"
#include "engines/webview2/stopped_page.h"
#include "engines/webview2/webview2_abi.h"
#include "engines/webview2/win32/host_task.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

// What the web view tells its window; its page traffic, document starts and file
// drags go to the bridge's PageEvents directly.
struct WebViewHandlers {
    std::function<void(bool fullScreen)> fullScreenElement;
    std::function<void(bool gained)> focus;
    // The page closed itself: the view is gone, the window stays.
    std::function<void()> closed;
    // The engine's browser process ended under the web view, which is dead now:
    // called inside the engine's event, so whatever follows must be posted.
    std::function<void(const std::string& reason)> browserExited;
};

struct WebViewSpec {
    std::string label;
    HWND parent = nullptr;
    std::string url;
    std::vector<std::string> pageStartScripts;
    std::vector<std::string> hostSchemes;
    std::optional<std::wstring> dataFolder;
    bool dark = false;
    WebViewHandlers handlers;
};

// "--disable-features=..." plus the autoplay switch.
std::wstring defaultBrowserArguments(bool autoplay);
// The user's UI language as a locale name ("pt-BR").
std::wstring userLanguage();
// FOLDERID_LocalAppData joined with the identifier; absent when the folder is unknown.
std::optional<std::wstring> defaultDataFolder(const std::string& identifier);

class WebView {
  public:
    // Fails with "failed to create webview: WebView2 error: ..." for engine failures.
    // `pages` gets the page traffic, the document starts and the file drags; it
    // must outlive the web view.
    static Result<std::unique_ptr<WebView>> create(EngineLoader& loader, WebViewSpec windowSpec,
                                                   PageEvents& pages);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Hides the web view and closes its controller at once: the page's scripts,
    // capture and peer connections stop. What is left (the container, the engine's
    // objects) goes with this object.
    void closeEngine();

    void setColourScheme(bool dark);
    Result<void> evaluateScript(const std::string& script);
    // The browser process under the web view has exited and left it dead: its
    // engine objects and container go, and the web view is made again in the same
    // window by the same set-up steps (page-start scripts and filters included),
    // on a new environment, at the start page.
    Result<void> restart();
    // Runs work on the main thread: queued in the container's inbox, which its
    // HostTaskMessage wakes.
    bool post(std::function<void()> task);
    HWND container() const { return container_; }
    // The engine's bounds in the parent window's client area; absent once the
    // page has closed itself.
    std::optional<RECT> bounds() const;
    bool engineClosed() const { return engineClosed_; }

  private:
    WebView(WebViewSpec windowSpec, PageEvents& pages)
        : spec_(std::move(windowSpec)), pages_(pages) {}
    Result<void> build(EngineLoader& loader);
    Result<void> registerEvents();
    Result<void> addScripts();
    Result<void> addHostSchemes();
    void fitToParent();
    // Runs the scripts held for a document that had not committed yet.
    void runHeldScripts();
    // One of the engine's processes failed (ProcessFailed).
    HRESULT processFailed(ICoreWebView2ProcessFailedEventArgs* args);
    void respond(const FailureResponse& response, const std::string& reason);
    // Registers the file drop target on every engine window in the container that
    // has none of ours yet, in place of the engine's own; the engine creates
    // windows of its own at any time.
    void coverEngineWindows();
    // Revokes the drop targets of `window` and its descendants, or of all when null
    // (and then drags still in progress are refused); before those windows are
    // destroyed.
    void revokeDropTargets(HWND window);
    void close();

    static LRESULT CALLBACK parentSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK containerSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    // First: left after every engine object of the web view is released.
    std::optional<ComApartment> apartment_;
    WebViewSpec spec_;
    PageEvents& pages_;
    EngineLoader* loader_ = nullptr;
    HWND container_ = nullptr;
    bool parentSubclassed_ = false;
    bool engineClosed_ = false;  // closeEngine() has run
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webview_;
    std::shared_ptr<HostTaskInbox> inbox_;
    std::unique_ptr<PageTraffic> traffic_;
    std::vector<std::wstring> heldScripts_;
    std::shared_ptr<const FileDragReport> dragReport_;  // null once drops have ended
    std::vector<std::pair<HWND, ComPtr<IDropTarget>>> dropTargets_;
    ProcessFailures failures_;
    StoppedPage stopped_;
};

}  // namespace quill::host::win32
