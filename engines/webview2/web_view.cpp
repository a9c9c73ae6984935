#include "engines/webview2/web_view.h"

#include <windows.h>
// windows.h first: these need its types.
#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/diagnostics.h"
#include "base/win/system_error.h"
#include "engines/webview2/com_callback.h"
#include "engines/webview2/engine_support.h"
#include "engines/webview2/environment_options.h"
#include "engines/webview2/file_drop_target.h"
#include "engines/webview2/win32/host_task.h"

namespace quill::host::win32 {
namespace {

constexpr wchar_t kContainerClass[] = L"QuillvaneWebViewContainer";
constexpr UINT_PTR kParentSubclassId = 0x5157;     // "QW"
constexpr UINT_PTR kContainerSubclassId = 0x5154;  // "QT"
// Also draws the document's mark (document_marks.h), once per top-level
// document, which the bridge's requests carry.
constexpr wchar_t kIpcScript[] =
    L"Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
    L"window.chrome.webview.postMessage(s), documentMark: window === window.top ? "
    L"Array.from(crypto.getRandomValues(new Uint32Array(4)), n=> n.toString(16)).join('-') "
    L": undefined }) });";

Error engineError(HRESULT result) {
    return Error{"failed to create webview: WebView2 error: " + hresultText(result)};
}

#define QUILL_ENGINE_CALL(expression)                                                  \
    do {                                                                               \
        const HRESULT engineResult_ = (expression);                                    \
        if (FAILED(engineResult_)) return std::unexpected(engineError(engineResult_)); \
    } while (false)

// What an engine completion delivers. Shared by the completion handler and the
// wait: a completion that arrives after the wait has ended (a quit message ends
// it early) writes here, never into the waiting frame.
struct Completion {
    bool done = false;
    HRESULT result = E_FAIL;
};
template <typename Value>
struct Awaited : Completion {
    ComPtr<Value> value;
};

// Runs the thread's message loop until `done` is set by an engine completion.
Result<void> pumpUntil(const bool& done) {
    MSG message;
    while (!done) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            // Leave the quit request for the loop that owns it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return fail(
                "failed to create webview: the event loop ended while waiting for the engine");
        }
        if (got == -1) {
            return fail("failed to create webview: the event loop failed: " +
                        systemErrorText(GetLastError()));
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return {};
}

LRESULT CALLBACK containerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        // The engine's own window takes the keyboard.
        if (HWND child = GetWindow(hwnd, GW_CHILD)) SetFocus(child);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND createContainer(HWND parent) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = containerProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kContainerClass;
    RegisterClassExW(&windowClass);  // already registered by an earlier web view is fine
    RECT client{};
    GetClientRect(parent, &client);
    return CreateWindowExW(0, kContainerClass, nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0,
                           0, client.right - client.left, client.bottom - client.top, parent,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

std::wstring defaultBrowserArguments(bool autoplay) {
    std::wstring arguments = L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
    if (autoplay) arguments += L" --autoplay-policy=no-user-gesture-required";
    return arguments;
}

std::wstring userLanguage() {
    wchar_t name[32] = {};
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
    // Unpaired surrogates would be replaced, not refused.
    const std::string text = narrowLossy(name, std::wcslen(name));
    return wide(text);
}

std::optional<std::wstring> defaultDataFolder(const std::string& identifier) {
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
        CoTaskMemFree(folder);
        return std::nullopt;
    }
    std::wstring path = folder;
    CoTaskMemFree(folder);
    return path + L"\\" + wide(identifier);
}

Result<std::unique_ptr<WebView>> WebView::create(EngineLoader& loader, WebViewSpec windowSpec,
                                                 PageEvents& pages) {
    std::unique_ptr<WebView> view(new WebView(std::move(windowSpec), pages));
    view->loader_ = &loader;
    if (auto built = view->build(loader); !built) {
        view->close();
        return std::unexpected(built.error());
    }
    return view;
}

WebView::~WebView() {
    close();
}

Result<void> WebView::restart() {
    close();
    engineClosed_ = false;
    stopped_ = StoppedPage();  // the new web view starts at the start page
    return build(*loader_);
}

Result<void> WebView::build(EngineLoader& loader) {
    // The data folder must exist before the engine is involved. The shell's call
    // rather than std::filesystem, whose path conversions would bring the C++ locale
    // library into the executable.
    if (spec_.dataFolder) {
        const int made = SHCreateDirectoryExW(nullptr, spec_.dataFolder->c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
            return fail("failed to create the data folder " + narrow(spec_.dataFolder->c_str()) +
                        ": " + systemErrorText(static_cast<DWORD>(made)));
        }
    }

    // Apartment-threaded COM on this thread for the web view's life; an earlier
    // initialisation is fine.
    if (!apartment_) apartment_.emplace();

    EnvironmentOptionValues values;
    values.additionalBrowserArguments = defaultBrowserArguments(true);
    values.language = userLanguage();
    values.targetCompatibleBrowserVersion = kTargetCompatibleBrowserVersion;
    auto options = makeEnvironmentOptions(std::move(values));

    auto environmentState = share(new Awaited<ICoreWebView2Environment>());
    auto environmentCompleted = EnvironmentCompleted::make(
        [environmentState](HRESULT result, ICoreWebView2Environment* environment) {
            environmentState->result = result;
            environmentState->value = ComPtr<ICoreWebView2Environment>::share(environment);
            environmentState->done = true;
            return S_OK;
        });
    const std::wstring dataFolder = spec_.dataFolder.value_or(L"");
    QUILL_ENGINE_CALL(
        loader.createEnvironment(dataFolder.c_str(), options.get(), environmentCompleted.get()));
    if (auto waited = pumpUntil(environmentState->done); !waited) return waited;
    if (environmentState->result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
        // The runtime's browser process for this folder runs with another version
        // or other options: only the user can end it.
        return fail("failed to create webview: the data folder " + narrow(dataFolder.c_str()) +
                    " is in use by another version of the WebView2 runtime; close the "
                    "programs that use it and start again");
    }
    QUILL_ENGINE_CALL(environmentState->result);
    environment_ = std::move(environmentState->value);
    if (!environment_) return std::unexpected(engineError(E_POINTER));

    container_ = createContainer(spec_.parent);
    if (container_ == nullptr) {
        return fail("failed to create webview: " + systemErrorText(GetLastError()));
    }

    auto controllerState = share(new Awaited<ICoreWebView2Controller>());
    auto controllerCompleted = ControllerCompleted::make(
        [controllerState](HRESULT result, ICoreWebView2Controller* controller) {
            controllerState->result = result;
            controllerState->value = ComPtr<ICoreWebView2Controller>::share(controller);
            controllerState->done = true;
            return S_OK;
        });
    if (auto environment10 = environment_.query<ICoreWebView2Environment10>()) {
        ComPtr<ICoreWebView2ControllerOptions> controllerOptions;
        QUILL_ENGINE_CALL(
            environment10->CreateCoreWebView2ControllerOptions(controllerOptions.put()));
        if (!controllerOptions) return std::unexpected(engineError(E_POINTER));
        QUILL_ENGINE_CALL(controllerOptions->put_IsInPrivateModeEnabled(FALSE));
        QUILL_ENGINE_CALL(environment10->CreateCoreWebView2ControllerWithOptions(
            container_, controllerOptions.get(), controllerCompleted.get()));
    } else {
        QUILL_ENGINE_CALL(
            environment_->CreateCoreWebView2Controller(container_, controllerCompleted.get()));
    }
    if (auto waited = pumpUntil(controllerState->done); !waited) return waited;
    QUILL_ENGINE_CALL(controllerState->result);
    controller_ = std::move(controllerState->value);
    if (!controller_) return std::unexpected(engineError(E_POINTER));
    QUILL_ENGINE_CALL(controller_->get_CoreWebView2(webview_.put()));
    if (!webview_) return std::unexpected(engineError(E_POINTER));

    setColourScheme(spec_.dark);

    ComPtr<ICoreWebView2Settings> settings;
    QUILL_ENGINE_CALL(webview_->get_Settings(settings.put()));
    if (!settings) return std::unexpected(engineError(E_POINTER));
    QUILL_ENGINE_CALL(settings->put_IsStatusBarEnabled(FALSE));
    QUILL_ENGINE_CALL(settings->put_AreDefaultContextMenusEnabled(TRUE));
    QUILL_ENGINE_CALL(settings->put_IsZoomControlEnabled(FALSE));
    QUILL_ENGINE_CALL(settings->put_AreDevToolsEnabled(FALSE));
    QUILL_ENGINE_CALL(settings->put_IsScriptEnabled(TRUE));
    // No user agent is given and browser accelerator keys stay on: Settings2 and 3 are not used.
    if (auto settings4 = settings.query<ICoreWebView2Settings4>()) {
        QUILL_ENGINE_CALL(settings4->put_IsGeneralAutofillEnabled(TRUE));
    }
    if (auto settings5 = settings.query<ICoreWebView2Settings5>()) {
        QUILL_ENGINE_CALL(settings5->put_IsPinchZoomEnabled(FALSE));
    }
    if (auto settings6 = settings.query<ICoreWebView2Settings6>()) {
        QUILL_ENGINE_CALL(settings6->put_IsSwipeNavigationEnabled(FALSE));
    }
    if (auto settings9 = settings.query<ICoreWebView2Settings9>()) {
        QUILL_ENGINE_CALL(settings9->put_IsNonClientRegionSupportEnabled(TRUE));
    }

    if (auto registered = registerEvents(); !registered) return registered;

    // The page opens files dropped on it only through the host's own drop handling.
    if (auto controller4 = controller_.query<ICoreWebView2Controller4>()) {
        controller4->put_AllowExternalDrop(FALSE);
    }
    // Called only while the web view holds it: drop targets hold it weakly.
    dragReport_ = std::make_shared<const FileDragReport>([this](const WindowEvent& event) {
        post([this, event] { pages_.windowEvent(spec_.label, event); });
    });
    coverEngineWindows();

    const std::wstring url = wide(rewriteHostSchemeUrl(spec_.url, spec_.hostSchemes));
    QUILL_ENGINE_CALL(webview_->Navigate(url.c_str()));
    // Not creation steps: a view that cannot show itself or take the keyboard yet
    // still has its page, and the window's own handling asks again.
    controller_->put_IsVisible(TRUE);
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);

    if (!SetWindowSubclass(spec_.parent, parentSubclass, kParentSubclassId,
                           reinterpret_cast<DWORD_PTR>(this))) {
        return fail("failed to create webview: cannot follow the window: " +
                    systemErrorText(GetLastError()));
    }
    parentSubclassed_ = true;
    fitToParent();
    return {};
}

Result<void> WebView::registerEvents() {
    EventRegistrationToken token{};
    auto closeRequested = WindowCloseRequested::make([this](ICoreWebView2*, IUnknown*) -> HRESULT {
        // The page closed itself: its view goes, the window stays. What the page
        // runs stops now; the container and the engine's objects go with this
        // object, which the handler lets go from a posted task, never inside the
        // engine's event.
        if (engineClosed_) return S_OK;
        closeEngine();
        if (spec_.handlers.closed) spec_.handlers.closed();
        return S_OK;
    });
    QUILL_ENGINE_CALL(webview_->add_WindowCloseRequested(closeRequested.get(), &token));

    // The top-level document's state ends when its successor commits, not when a
    // navigation starts: many navigations never replace the document. When the new
    // document has called before the commit, its predecessor's state ended then.
    auto contentLoading =
        ContentLoading::make([this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
            if (traffic_->documents().documentCommitted()) pages_.documentStarted(spec_.label);
            runHeldScripts();
            return S_OK;
        });
    QUILL_ENGINE_CALL(webview_->add_ContentLoading(contentLoading.get(), &token));

    auto navigationStarting = NavigationStarting::make(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            LPWSTR uri = nullptr;
            const HRESULT read = args->get_Uri(&uri);
            if (FAILED(read)) return read;
            // No navigation hook refuses: every top-level navigation proceeds.
            traffic_->documents().navigationStarting(takeString(uri));
            return S_OK;
        });
    QUILL_ENGINE_CALL(webview_->add_NavigationStarting(navigationStarting.get(), &token));

    auto newWindow = NewWindowRequested::make(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            // Handled with no new web view: nothing opens.
            return args->put_Handled(TRUE);
        });
    QUILL_ENGINE_CALL(webview_->add_NewWindowRequested(newWindow.get(), &token));

    // Left to the engine, a renderer that died leaves its error page, a hang stays
    // frozen and a dead browser process leaves a window whose every call fails.
    auto processFailed = ProcessFailed::make(
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            return this->processFailed(args);
        });
    QUILL_ENGINE_CALL(webview_->add_ProcessFailed(processFailed.get(), &token));

    inbox_ = share(new HostTaskInbox(container_));
    // Answers given on other threads wait in the container's inbox, which refuses
    // them once the web view is gone.
    MainThread mainThread(
        [inbox = inbox_](std::function<void()> task) { return inbox->post(std::move(task)); });
    traffic_ = std::make_unique<PageTraffic>(spec_.label, spec_.hostSchemes, environment_,
                                             std::move(mainThread), pages_);
    if (!SetWindowSubclass(container_, containerSubclass, kContainerSubclassId,
                           reinterpret_cast<DWORD_PTR>(this))) {
        return fail("failed to create webview: cannot receive host tasks: " +
                    systemErrorText(GetLastError()));
    }

    if (auto scripts = addScripts(); !scripts) return scripts;

    auto webMessage = WebMessageReceived::make(
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            if (auto room = stopped_.reload(args)) {
                failures_.reloaded();
                return webview_->Navigate(wide(*room).c_str());
            }
            traffic_->messagePosted(args);
            return S_OK;
        });
    QUILL_ENGINE_CALL(webview_->add_WebMessageReceived(webMessage.get(), &token));

    if (auto schemes = addHostSchemes(); !schemes) return schemes;

    auto gotFocus = FocusChanged::make([this](ICoreWebView2Controller*, IUnknown*) {
        if (spec_.handlers.focus) spec_.handlers.focus(true);
        return S_OK;
    });
    QUILL_ENGINE_CALL(controller_->add_GotFocus(gotFocus.get(), &token));
    auto lostFocus = FocusChanged::make([this](ICoreWebView2Controller*, IUnknown*) {
        if (spec_.handlers.focus) spec_.handlers.focus(false);
        return S_OK;
    });
    QUILL_ENGINE_CALL(controller_->add_LostFocus(lostFocus.get(), &token));

    auto fullScreen = FullScreenElementChanged::make([this](ICoreWebView2* sender, IUnknown*) {
        BOOL contains = FALSE;
        if (FAILED(sender->get_ContainsFullScreenElement(&contains))) return S_OK;
        // Delivered after the engine's handler has returned.
        const bool entering = contains != FALSE;
        post([this, entering] {
            if (spec_.handlers.fullScreenElement) spec_.handlers.fullScreenElement(entering);
        });
        return S_OK;
    });
    QUILL_ENGINE_CALL(webview_->add_ContainsFullScreenElementChanged(fullScreen.get(), &token));
    return {};
}

Result<void> WebView::addScripts() {
    std::vector<std::wstring> scripts{kIpcScript};
    for (const auto& script : spec_.pageStartScripts) scripts.push_back(wide(script));
    for (const auto& script : scripts) {
        auto state = share(new Completion());
        auto added = ScriptAdded::make([state](HRESULT error, LPCWSTR) {
            state->result = error;
            state->done = true;
            return S_OK;
        });
        QUILL_ENGINE_CALL(
            webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()));
        if (auto waited = pumpUntil(state->done); !waited) return waited;
        QUILL_ENGINE_CALL(state->result);
    }
    return {};
}

Result<void> WebView::addHostSchemes() {
    auto webview22 = webview_.query<ICoreWebView2_22>();
    for (const auto& name : spec_.hostSchemes) {
        const std::wstring filter = hostSchemeFilter(name);
        if (webview22) {
            QUILL_ENGINE_CALL(webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL));
        } else {
            QUILL_ENGINE_CALL(webview_->AddWebResourceRequestedFilter(
                filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
        }
    }
    EventRegistrationToken token{};
    auto requested = WebResourceRequested::make(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            traffic_->schemeRequested(args);
            return S_OK;
        });
    QUILL_ENGINE_CALL(webview_->add_WebResourceRequested(requested.get(), &token));
    return {};
}

HRESULT WebView::processFailed(ICoreWebView2ProcessFailedEventArgs* args) {
    ProcessFailure failure;
    if (args == nullptr) return E_POINTER;
    const HRESULT read = args->get_ProcessFailedKind(&failure.kind);
    if (FAILED(read)) return read;
    // The details are the newer arguments' and only go into the log line.
    if (auto details = ComPtr<ICoreWebView2ProcessFailedEventArgs>::share(args)
                           .query<ICoreWebView2ProcessFailedEventArgs2>()) {
        COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
        int exitCode = 0;
        if (SUCCEEDED(details->get_Reason(&reason))) {
            const bool exited = SUCCEEDED(details->get_ExitCode(&exitCode));
            failure.reason =
                failureReason(reason, exited ? std::optional<int>(exitCode) : std::nullopt);
        }
    }
    respond(failures_.failed(failure), failure.reason);
    return S_OK;
}

void WebView::respond(const FailureResponse& response, const std::string& reason) {
    if (response.line) writeStandardErrorLine(*response.line);
    // The dead document's listeners, channels, page objects, trays and menus go
    // now, as for a new document, whether or not the page comes back.
    if (response.documentGone) pages_.documentStarted(spec_.label);
    switch (response.action) {
        case FailureResponse::Action::Reload:
            // A failing reload leaves the engine's error page; the next failure
            // report tries again.
            if (webview_) webview_->Reload();
            break;
        case FailureResponse::Action::ShowStoppedPage:
            if (webview_) {
                LPWSTR source = nullptr;
                const std::string current =
                    SUCCEEDED(webview_->get_Source(&source)) ? takeString(source) : std::string();
                const std::string start = rewriteHostSchemeUrl(spec_.url, spec_.hostSchemes);
                webview_->NavigateToString(stopped_.show(current, start).c_str());
            }
            break;
        case FailureResponse::Action::RestartBrowser:
            if (spec_.handlers.browserExited) spec_.handlers.browserExited(reason);
            break;
        case FailureResponse::Action::None:
            break;
    }
}

void WebView::setColourScheme(bool dark) {
    auto webview13 = webview_.query<ICoreWebView2_13>();
    if (!webview13) return;
    ComPtr<ICoreWebView2Profile> profile;
    if (FAILED(webview13->get_Profile(profile.put())) || !profile) return;
    profile->put_PreferredColorScheme(dark ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                           : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

Result<void> WebView::evaluateScript(const std::string& script) {
    if (!webview_ || engineClosed_) return fail("the web view is closed");
    // The engine runs a script in the document it shows: held until the document
    // the script is for has committed.
    if (traffic_ && traffic_->documents().scriptsWait()) {
        heldScripts_.push_back(wide(script));
        return {};
    }
    const HRESULT result = webview_->ExecuteScript(wide(script).c_str(), nullptr);
    if (FAILED(result)) return fail("failed to evaluate a script: " + hresultText(result));
    return {};
}

void WebView::runHeldScripts() {
    // A failure here has no caller left to hear it: the script is lost, as one
    // that fails at once is for its page.
    for (const auto& script : std::exchange(heldScripts_, {})) {
        if (!webview_ || engineClosed_) return;
        webview_->ExecuteScript(script.c_str(), nullptr);
    }
}

bool WebView::post(std::function<void()> task) {
    return inbox_ && inbox_->post(std::move(task));
}

void WebView::coverEngineWindows() {
    if (container_ == nullptr || !dragReport_) return;
    std::vector<HWND> windows;
    EnumChildWindows(
        container_,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        const bool covered =
            std::any_of(dropTargets_.begin(), dropTargets_.end(),
                        [window](const auto& entry) { return entry.first == window; });
        if (covered) continue;
        auto target = makeFileDropTarget(window, dragReport_);
        HRESULT registered = RegisterDragDrop(window, target.get());
        if (registered == DRAGDROP_E_ALREADYREGISTERED) {
            // The engine's own target, which refuses external drops: ours takes its place.
            RevokeDragDrop(window);
            registered = RegisterDragDrop(window, target.get());
        }
        // Another process's window cannot take a target of ours: skipped. OLE gives
        // a drag over a window without a target to its nearest ancestor with one,
        // the engine's in-process window.
        if (SUCCEEDED(registered)) dropTargets_.emplace_back(window, target);
    }
}

void WebView::revokeDropTargets(HWND window) {
    // All of them: a drag still in progress finds its target refusing.
    if (window == nullptr) dragReport_.reset();
    std::erase_if(dropTargets_, [window](const auto& entry) {
        const HWND target = entry.first;
        if (window != nullptr && target != window && !IsChild(window, target)) return false;
        if (IsWindow(target)) RevokeDragDrop(target);
        return true;
    });
}

void WebView::fitToParent() {
    if (!controller_ || engineClosed_) return;
    RECT client{};
    GetClientRect(spec_.parent, &client);
    controller_->put_Bounds(RECT{0, 0, client.right - client.left, client.bottom - client.top});
    if (container_ != nullptr) {
        SetWindowPos(container_, nullptr, 0, 0, client.right - client.left,
                     client.bottom - client.top, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

std::optional<RECT> WebView::bounds() const {
    if (!controller_ || engineClosed_ || container_ == nullptr) return std::nullopt;
    RECT bounds{};
    if (FAILED(controller_->get_Bounds(&bounds))) return std::nullopt;
    // The controller's bounds are inside the container, which sits in the client area.
    POINT offset{0, 0};
    MapWindowPoints(container_, spec_.parent, &offset, 1);
    OffsetRect(&bounds, offset.x, offset.y);
    return bounds;
}

void WebView::closeEngine() {
    if (engineClosed_) return;
    engineClosed_ = true;
    // Before the engine's windows go with the controller.
    revokeDropTargets(nullptr);
    if (traffic_) traffic_->close();
    if (controller_) {
        controller_->put_IsVisible(FALSE);
        controller_->Close();
    }
}

void WebView::close() {
    closeEngine();
    heldScripts_.clear();
    controller_.reset();
    webview_.reset();
    environment_.reset();
    if (inbox_) inbox_->close();
    if (container_ != nullptr) {
        RemoveWindowSubclass(container_, containerSubclass, kContainerSubclassId);
        DestroyWindow(container_);
        container_ = nullptr;
    }
    if (parentSubclassed_) {
        RemoveWindowSubclass(spec_.parent, parentSubclass, kParentSubclassId);
        parentSubclassed_ = false;
    }
}

LRESULT CALLBACK WebView::parentSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<WebView*>(data);
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) self->fitToParent();
            break;
        case WM_MOVE:
        case WM_MOVING:
            if (self->controller_ && !self->engineClosed_) {
                self->controller_->NotifyParentWindowPositionChanged();
            }
            break;
        case WM_SETFOCUS:
        case WM_ENTERSIZEMOVE:
            if (self->controller_ && !self->engineClosed_) {
                self->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            }
            break;
        case WM_DESTROY:
            // The window is going (the user closed it, or the session ends): the web
            // view closes before its container goes with the window.
            self->closeEngine();
            self->controller_.reset();
            RemoveWindowSubclass(hwnd, parentSubclass, kParentSubclassId);
            self->parentSubclassed_ = false;
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WebView::containerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<WebView*>(data);
    if (message == hostTaskMessage()) {
        // A wake-up only: the message's parameters are never read.
        if (self->inbox_) self->inbox_->runPending();
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INTERNALPAINT);
        return 0;
    }
    if (message == WM_PARENTNOTIFY) {
        // The engine makes and destroys windows of its own inside the container.
        const auto child = reinterpret_cast<HWND>(lParam);
        if (LOWORD(wParam) == WM_CREATE) {
            self->post([self] { self->coverEngineWindows(); });
        } else if (LOWORD(wParam) == WM_DESTROY) {
            self->revokeDropTargets(child);
        }
    }
    if (message == WM_NCDESTROY) {
        // Destroyed by the page closing itself or by the window going away.
        self->revokeDropTargets(nullptr);
        if (self->inbox_) self->inbox_->close();
        RemoveWindowSubclass(hwnd, containerSubclass, kContainerSubclassId);
        self->container_ = nullptr;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace quill::host::win32
