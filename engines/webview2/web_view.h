// One WebView2 web view inside a host window: created in the engine's order, then
// kept fitted to the window and answering the page's requests.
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
#include "engines/webview2/webview2_abi.h"
#include "engines/webview2/win32/host_task.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

struct WebViewHandlers {
    // Host scheme requests (http://NAME.anything/... for a host scheme NAME) with
    // their responders, and text posted by the page.
    std::function<void(SchemeRequest, Responder)> schemeRequest;
    std::function<void(PostedMessage)> postedMessage;
    std::function<void(bool fullScreen)> fullScreenElement;
    std::function<void(bool gained)> focus;
    // A new top-level document has committed: the previous document's state ends.
    // Navigations that never replace the document (downloads, 204 answers,
    // external schemes) start but never get here.
    std::function<void()> documentCommitted;
    // File drags over the engine's windows, delivered after the drag call returns.
    std::function<void(const WindowEvent&)> fileDrag;
    // The page closed itself: the view is gone, the window stays.
    std::function<void()> closed;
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
// NAME://rest becomes http://NAME.rest for a host scheme NAME; anything else is unchanged.
std::string rewriteHostSchemeUrl(const std::string& url, const std::vector<std::string>& schemes);

// Scheme requests waiting for their answers, with what answering them needs.
class SchemeRequests;

class WebView {
  public:
    // Fails with "failed to create webview: WebView2 error: ..." for engine failures.
    static Result<std::unique_ptr<WebView>> create(EngineLoader& loader, WebViewSpec windowSpec);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void setColourScheme(bool dark);
    Result<void> evaluateScript(const std::string& script);
    // Runs work on the main thread: queued in the container's inbox, which its
    // HostTaskMessage wakes.
    bool post(std::function<void()> task);
    HWND container() const { return container_; }
    // The engine's bounds in the parent window's client area; absent once the
    // page has closed itself.
    std::optional<RECT> bounds() const;

  private:
    explicit WebView(WebViewSpec windowSpec) : spec_(std::move(windowSpec)) {}
    Result<void> build(EngineLoader& loader);
    Result<void> registerEvents();
    Result<void> addScripts();
    Result<void> addHostSchemes();
    void answerSchemeRequest(ICoreWebView2WebResourceRequestedEventArgs* args);
    void fitToParent();
    // Registers the file drop target on every engine window in the container that
    // has none yet; the engine creates windows of its own at any time.
    void coverEngineWindows();
    // Revokes the drop targets of `window` and its descendants, or of all when null;
    // before those windows are destroyed.
    void revokeDropTargets(HWND window);
    void close();

    static LRESULT CALLBACK parentSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK containerSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    WebViewSpec spec_;
    HWND container_ = nullptr;
    bool parentSubclassed_ = false;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webview_;
    std::shared_ptr<HostTaskInbox> inbox_;
    std::shared_ptr<SchemeRequests> requests_;
    std::vector<std::pair<HWND, ComPtr<IDropTarget>>> dropTargets_;
};

}  // namespace quill::host::win32
