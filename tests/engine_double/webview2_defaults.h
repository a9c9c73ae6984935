// Engine-side objects of the double start from these: every slot of each chain
// answers E_NOTIMPL until the double overrides it. Generated with the declarations.
#pragma once
// Interface bases have no virtual destructors by design (see webview2_abi.h).
#pragma GCC system_header

#include "engines/webview2/webview2_abi.h"

namespace quill::engine_double {

// Gives each engine object of the double a complete set of method bodies that refuse the call, so
// a concrete fake only writes the methods its test exercises. Each template derives from its
// Interface argument, and a fake derives from the template, so a call through the COM pointer
// reaches the fake's override if there is one and otherwise returns E_NOTIMPL. The structs hold no
// state: they store no handler, write no out-parameter and touch no reference count.
// QueryInterface, AddRef and Release are not defined here, so identity and lifetime belong to the
// derived object.
template <typename Interface = ICoreWebView2Environment10>
struct DefaultCoreWebView2Environment10 : public Interface {
    // The failure is returned synchronously and the completed handler is not invoked, so a caller
    // that waits for the callback without testing the HRESULT would wait forever. An override that
    // returns S_OK takes on the duty of calling the handler later, and must AddRef it if it keeps
    // the pointer past this call.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    // The two adjacent LPCWSTR parameters have the same type, so the compiler cannot catch a swap
    // in an override: the reason phrase comes first, then the raw header text. The stream is the
    // body and the int is the status, for example 404 with "Not Found". The response made here is
    // what a handler later passes to put_Response on the request's event args.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream*, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**) override {
        return E_NOTIMPL;
    }
    // LPWSTR* results in this API follow the COM rule that the callee allocates with
    // CoTaskMemAlloc and the caller releases with CoTaskMemFree. An override must therefore return
    // a fresh allocation, not a pointer to a literal or to a member string. This default writes
    // nothing, so there is nothing to free after it fails.
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
    // Slots with the unused_ prefix are placeholders: they keep the later methods at their right
    // place in the vtable but have no parameters, unlike the real methods. To use one, give it its
    // real name and signature in the interface declaration and here together. If only one side
    // changes, override no longer matches and instantiating the template fails to compile.
    HRESULT STDMETHODCALLTYPE unused_add_NewBrowserVersionAvailable() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_NewBrowserVersionAvailable() override {
        return E_NOTIMPL;
    }
    // From here on the slots belong to later versions of the environment interface, which extend
    // the first one by adding methods at the end. The order of the overrides in this struct does
    // not set the vtable layout; the base interface's declarations do. Moving a line here is
    // harmless, while moving one in the interface shifts the slots after it.
    HRESULT STDMETHODCALLTYPE unused_CreateWebResourceRequest() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2CompositionController() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2PointerInfo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GetAutomationProviderForWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_BrowserProcessExited() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_BrowserProcessExited() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_CreatePrintSettings() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_UserDataFolder() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_ProcessInfosChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_ProcessInfosChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GetProcessInfos() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_CreateContextMenuItem() override { return E_NOTIMPL; }
    // Controller options are made first, filled in, and then passed to
    // CreateCoreWebView2ControllerWithOptions. A fake that supports this path has to override both
    // methods, since overriding just one leaves the sequence failing at the other step. On success
    // the override hands out a counted reference, which the caller releases.
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions**) override {
        return E_NOTIMPL;
    }
    // This does not forward to CreateCoreWebView2Controller, nor the other way round. A fake that
    // overrides only the plain form still answers E_NOTIMPL here, so a test has to override the
    // creation path its code takes, or both if the code falls back from one to the other.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND, ICoreWebView2ControllerOptions*,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2CompositionControllerWithOptions() override {
        return E_NOTIMPL;
    }
};

// The Interface parameter lets a fake name another base that declares the same slots, such as an
// interface derived from ICoreWebView2Controller4, and still inherit these bodies. Because the
// base depends on the template argument, override is checked when the template is instantiated. A
// mismatched signature therefore shows up where a fake uses the struct, not when this header is
// merely included.
template <typename Interface = ICoreWebView2Controller4>
struct DefaultCoreWebView2Controller4 : public Interface {
    // E_NOTIMPL is a failing HRESULT, so SUCCEEDED() is false and the BOOL behind the pointer
    // keeps its old value. For example, a caller that sets its variable to TRUE and ignores the
    // result still sees TRUE, although no visibility was reported. The getters below behave the
    // same way.
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
    // RECT is passed by value, so an override gets its own copy and can store it directly. Nothing
    // is remembered between put_Bounds and get_Bounds here; a fake whose test reads the bounds
    // back has to override both and keep the rectangle itself.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_ZoomFactor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_ZoomFactor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_ZoomFactorChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_ZoomFactorChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_SetBoundsAndZoomFactor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_MoveFocusRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_MoveFocusRequested() override { return E_NOTIMPL; }
    // Refusing a subscription leaves the handler without an added reference and the token
    // unwritten. The caller must not treat the token as a live registration after this failure. A
    // fake that wants to raise focus events overrides this method, keeps a counted reference to
    // the handler and writes a token that its remove method can recognise.
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                           EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    // The token is ignored, so a default-initialised one gets the same E_NOTIMPL as any other
    // value. Cleanup code that asserts success on removal needs a fake that overrides this
    // together with add_GotFocus.
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                            EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_AcceleratorKeyPressed() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_AcceleratorKeyPressed() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_ParentWindow() override { return E_NOTIMPL; }
    // An empty parameter list does not by itself mark a placeholder. This method and Close really
    // take no arguments, so a fake can override them as they stand; it is the unused_ prefix that
    // tells the placeholders apart.
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
    // No teardown happens on this path, and the object's lifetime does not change: closing a
    // controller and releasing it are separate steps in COM. A fake that tests shutdown order
    // should record the call in its own override and leave destruction to Release.
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    // The out type is the first interface of the web view chain, not ICoreWebView2_22. A caller
    // that needs later methods gets them with QueryInterface on the returned pointer, so the
    // fake's view must answer for those interface ids. An override also adds a reference for the
    // caller before returning S_OK.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_DefaultBackgroundColor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_DefaultBackgroundColor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_RasterizationScale() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_RasterizationScale() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_ShouldDetectMonitorScaleChanges() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_put_ShouldDetectMonitorScaleChanges() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_RasterizationScaleChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_RasterizationScaleChanged() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_get_BoundsMode() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_BoundsMode() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL) override { return E_NOTIMPL; }
};

// These values describe a controller that does not exist yet, so they take effect by being read
// when the options object is passed to the environment. A fake can store what the put methods
// receive and let its controller creation inspect it. With these defaults both writing and reading
// back fail.
template <typename Interface = ICoreWebView2ControllerOptions>
struct DefaultCoreWebView2ControllerOptions : public Interface {
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL) override { return E_NOTIMPL; }
};

// This is the longest chain, and a call to a method the fake forgot to override fails with a plain
// HRESULT instead of crashing on a null slot or stopping the build. The cost is that a forgotten
// method looks like an engine error, so an unexpected E_NOTIMPL in a test should first be checked
// against the overrides the fake has.
template <typename Interface = ICoreWebView2_22>
struct DefaultCoreWebView2_22 : public Interface {
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
    // Returning a failure here also means that no navigation events follow. NavigationStarting and
    // ContentLoading are raised only if a fake does so itself, from handlers it saved in its add
    // methods. A test of a successful load thus needs this method and the matching add methods
    // overridden as a set.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                     EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                                 EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_SourceChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_SourceChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_HistoryChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_HistoryChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_NavigationCompleted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_NavigationCompleted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationStarting() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationStarting() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationCompleted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationCompleted() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_ScriptDialogOpening() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_ScriptDialogOpening() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_PermissionRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_PermissionRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                                EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    // On the real engine the id of the added script arrives through the completed handler. Here
    // the handler is not called, so no id exists. The matching removal is a placeholder without
    // parameters, which means an id cannot be handed back through this interface as declared.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_RemoveScriptToExecuteOnDocumentCreated() override {
        return E_NOTIMPL;
    }
    // The script text is not examined and no result is delivered. An override that reports success
    // should also invoke the handler, with a JSON-encoded result: a script that yields the string
    // ok gives "ok" with its quotes, and one without a value gives null as text.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR,
                                            ICoreWebView2ExecuteScriptCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_CapturePreview() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
    // The Json and String forms are separate slots with identical C++ signatures, so swapping them
    // in a fake compiles without complaint. The first takes text that is already JSON, the second
    // takes raw text that the page sees as a string. For example, the text 12 arrives as a number
    // through the first and as a string through the second.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                     EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethod() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_CanGoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_CanGoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GetDevToolsProtocolEventReceiver() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_DocumentTitleChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_DocumentTitleChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_DocumentTitle() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_AddHostObjectToScript() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_RemoveHostObjectFromScript() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_OpenDevToolsWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                                         EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
    // On the real engine a handler alone receives nothing: the event is raised only for requests
    // that match a registered filter. A fake that models interception therefore needs this method
    // and at least one of the filter methods, and should check the filter before it calls the
    // handler.
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    // The const on these parameters is top-level and so not part of the function's type. An
    // override written with plain LPCWSTR and an unqualified context still matches this slot,
    // whereas a change to the pointed-to type or to the parameter order would not.
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
        ICoreWebView2WindowCloseRequestedEventHandler*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    // The slots from here to the end belong to later versions in the ICoreWebView2 chain. Having
    // them in the vtable does not make them reachable: callers holding the first interface ask
    // QueryInterface for a later one. A fake can thus imitate an older engine by refusing the
    // newer interface ids, with no change to these bodies.
    HRESULT STDMETHODCALLTYPE unused_add_WebResourceResponseReceived() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_remove_WebResourceResponseReceived() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_NavigateWithWebResourceRequest() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_DOMContentLoaded() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_DOMContentLoaded() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_CookieManager() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_Environment() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_TrySuspend() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_Resume() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_IsSuspended() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_SetVirtualHostNameToFolderMapping() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_ClearVirtualHostNameToFolderMapping() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_FrameCreated() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_FrameCreated() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_DownloadStarting() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_DownloadStarting() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_ClientCertificateRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_ClientCertificateRequested() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_OpenTaskManagerWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_PrintToPdf() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_IsMutedChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_IsMutedChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_IsMuted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_IsMuted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_IsDocumentPlayingAudioChanged() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_remove_IsDocumentPlayingAudioChanged() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_get_IsDocumentPlayingAudio() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_IsDefaultDownloadDialogOpenChanged() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_remove_IsDefaultDownloadDialogOpenChanged() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_get_IsDefaultDownloadDialogOpen() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_OpenDefaultDownloadDialog() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_CloseDefaultDownloadDialog() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogCornerAlignment() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogCornerAlignment() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogMargin() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogMargin() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_BasicAuthenticationRequested() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_remove_BasicAuthenticationRequested() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethodForSession() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_ContextMenuRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_ContextMenuRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_StatusBarTextChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_StatusBarTextChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_StatusBarText() override { return E_NOTIMPL; }
    // This slot sits between placeholders but has a real signature, as the way from a view to its
    // profile and the colour scheme set there. The result is a counted reference on success. On
    // this default path the pointer stays unwritten, so the caller should start it at null if it
    // will release it unconditionally.
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_ServerCertificateErrorDetected() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_remove_ServerCertificateErrorDetected() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_ClearServerCertificateErrorActions() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_add_FaviconChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_FaviconChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_FaviconUri() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GetFavicon() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_Print() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_ShowPrintUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_PrintToPdfStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_PostSharedBufferToScript() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_add_LaunchingExternalUriScheme() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_remove_LaunchingExternalUriScheme() override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE unused_get_MemoryUsageTargetLevel() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_MemoryUsageTargetLevel() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_FrameId() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_ExecuteScriptWithResult() override { return E_NOTIMPL; }
    // The extra argument is a bit mask of request sources, which the older filter call does not
    // have. The two forms are independent slots and neither forwards to the other, so code that
    // prefers this one and falls back to the older call sees two separate failures unless the fake
    // overrides one of them.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) override {
        return E_NOTIMPL;
    }
    // Removal takes the same three values as the matching add, not a token. A fake that tracks
    // filters should compare the pattern, the context and the source kinds together, since two
    // filters may share a pattern and differ only in the other values.
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) override {
        return E_NOTIMPL;
    }
};

// Each setting is a separate get and put pair with no shared storage behind it. Overriding only
// the put lets a fake record what was applied, but a later read still fails. Even a write that
// would leave a setting unchanged gets E_NOTIMPL, so code that stops at the first failed setting
// goes no further than that write.
template <typename Interface = ICoreWebView2Settings9>
struct DefaultCoreWebView2Settings9 : public Interface {
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override { return E_NOTIMPL; }
    // The settings of the first interface end just above; from the user agent on, each group came
    // with a later settings version. Callers reach them by QueryInterface from the pointer that
    // get_Settings returns. A missing interface and a method that returns E_NOTIMPL are different
    // failures, and a fake can produce either one.
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_HiddenPdfToolbarItems() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_HiddenPdfToolbarItems() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL) override {
        return E_NOTIMPL;
    }
};

// The placeholders matter most in a short interface like this one. After the three IUnknown slots
// 0 to 2, the five placeholders take 3 to 7, so get_PreferredColorScheme is slot 8 and its put is
// slot 9. Dropping one placeholder from the interface would move the getter to 7 and send calls to
// the wrong method.
template <typename Interface = ICoreWebView2Profile>
struct DefaultCoreWebView2Profile : public Interface {
    HRESULT STDMETHODCALLTYPE unused_get_ProfileName() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_IsInPrivateModeEnabled() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_ProfilePath() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadFolderPath() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadFolderPath() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME) override {
        return E_NOTIMPL;
    }
};

// Event args work in both directions: the handler reads the URI and writes its decision into the
// same object. A fake that raises the event keeps the cancel flag, starts it at FALSE, and reads
// it after the handler returns. With the default put_Cancel the handler's decision is refused and
// leaves no trace.
template <typename Interface = ICoreWebView2NavigationStartingEventArgs>
struct DefaultCoreWebView2NavigationStartingEventArgs : public Interface {
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_IsRedirected() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_RequestHeaders() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_NavigationId() override { return E_NOTIMPL; }
};

// GetDeferral is a placeholder here, so a handler cannot postpone its answer through this
// interface. It has to call put_NewWindow or put_Handled before it returns, and a fake can read
// the outcome as soon as Invoke comes back. If put_NewWindow is overridden to keep the view, it
// must add a reference.
template <typename Interface = ICoreWebView2NewWindowRequestedEventArgs>
struct DefaultCoreWebView2NewWindowRequestedEventArgs : public Interface {
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_GetDeferral() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE unused_get_WindowFeatures() override { return E_NOTIMPL; }
};

template <typename Interface = ICoreWebView2WebMessageReceivedEventArgs>
struct DefaultCoreWebView2WebMessageReceivedEventArgs : public Interface {
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
    // The real method fails with E_INVALIDARG when the page posted something other than a string,
    // while this default fails with E_NOTIMPL. A test of the non-string case should override it to
    // return the real code, otherwise it does not exercise a caller that tells the two apart.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_NOTIMPL; }
};

template <typename Interface = ICoreWebView2WebResourceRequestedEventArgs>
struct DefaultCoreWebView2WebResourceRequestedEventArgs : public Interface {
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse*) override {
        return E_NOTIMPL;
    }
    // Unlike the new-window args, this interface exposes a usable deferral, so the response may be
    // set after the handler has returned. A fake that supports this must keep the args alive and
    // wait for Complete on the deferral before it reads the response.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT*) override {
        return E_NOTIMPL;
    }
};

template <typename Interface = ICoreWebView2WebResourceRequest>
struct DefaultCoreWebView2WebResourceRequest : public Interface {
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
    // A failed call is not the same as an empty body: the real engine reports a request without a
    // body as success with a null stream. A fake for a GET request should therefore override this
    // and write null. For a body that breaks while being read, it can return a stream derived from
    // ReadOnlyStreamStub, with a reference added for the caller.
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override {
        return E_NOTIMPL;
    }
};

// Content and headers are separate objects reached from the response, so a fake that accepts
// CreateWebResourceResponse has to keep the stream with its own reference and decide how the raw
// header text becomes a headers object. The status is a plain int with no range check at this
// level.
template <typename Interface = ICoreWebView2WebResourceResponse>
struct DefaultCoreWebView2WebResourceResponse : public Interface {
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
};

// Request and response headers share method names but not a layout: GetHeader comes first here,
// while AppendHeader comes first in the response interface. The two vtables are not
// interchangeable, and a fake for both needs a class for each. SetHeader replaces a value, whereas
// AppendHeader adds another entry under the same name.
template <typename Interface = ICoreWebView2HttpRequestHeaders>
struct DefaultCoreWebView2HttpRequestHeaders : public Interface {
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                         ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
};

template <typename Interface = ICoreWebView2HttpResponseHeaders>
struct DefaultCoreWebView2HttpResponseHeaders : public Interface {
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
    // A name may occur more than once in a response, Set-Cookie being the usual case. This method
    // returns an iterator over the matching entries, while GetHeader yields a single string. A
    // fake that stores headers in a map with unique keys would lose such repeats.
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                         ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
        return E_NOTIMPL;
    }
};

// A reader checks get_HasCurrentHeader, takes the pair with GetCurrentHeader, then calls MoveNext,
// whose BOOL tells whether another entry follows. For two headers MoveNext reports TRUE, then
// FALSE. With these defaults a loop that tests the HRESULT ends at once with no entries, but one
// that looks only at the BOOL depends on its own initial value.
template <typename Interface = ICoreWebView2HttpHeadersCollectionIterator>
struct DefaultCoreWebView2HttpHeadersCollectionIterator : public Interface {
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR*, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL*) override { return E_NOTIMPL; }
};

template <typename Interface = ICoreWebView2Deferral>
struct DefaultCoreWebView2Deferral : public Interface {
    // Completing is what ends the wait begun by GetDeferral; releasing the deferral is a separate
    // matter of reference counting. An override typically tells the fake that owns the event args
    // that the response can now be read, and should settle what a second call does.
    HRESULT STDMETHODCALLTYPE Complete() override { return E_NOTIMPL; }
};

}  // namespace quill::engine_double
