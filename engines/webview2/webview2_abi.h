// WebView2 COM interfaces as this host calls and implements them, written slot for
// slot from the published binary interface. Every level of each inheritance chain
// is declared so that the vtables line up; methods the host neither calls nor
// implements keep their slot under an "unused_" name with no parameters.
// Generated once from the ABI table; edit by hand with the slot test beside you.
#pragma once
// COM interfaces have no destructors by design; -Wnon-virtual-dtor stays on for
// our own types.
#pragma GCC system_header

#include <eventtoken.h>
#include <objidl.h>
#include <windows.h>

// Lets host code call the WebView2 engine, and be called back by it, through vtables whose slot
// order and interface IDs must match the engine's. Control starts at an environment, which creates
// a controller asynchronously; the controller hands out the web view, and that gives settings, the
// profile and events. Completed handlers and event handlers are interfaces the host implements and
// the engine invokes, while event-args objects travel the other way. Later levels such as
// ICoreWebView2_13 are reached by QueryInterface from the base pointer, which an older runtime may
// refuse. The trailing numbers are vtable slots, counting IUnknown's three methods as 0 to 2.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int { COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0 };
// A bit mask with one bit for each kind of request source. The underlying type is unsigned because
// the ALL value, 0xFFFFFFFF, does not fit in an int. With every bit set, it also matches kinds
// that have no name here.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : unsigned int {
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE = 0,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = 0xFFFFFFFF,
};
// The fixed underlying type int keeps the argument at the four bytes the engine reads. Only the
// programmatic reason has a name here; moving focus in by Tab order uses other values, which would
// have to be added before MoveFocus could pass them.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int { COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0 };
enum COREWEBVIEW2_PREFERRED_COLOR_SCHEME : int {
    // Follows the system's light or dark setting, while the other two values pin the choice
    // whatever the system says.
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO = 0,
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT = 1,
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK = 2,
};
// Zero is the only style named here, so other styles the engine knows need their values added
// before the options object can return them.
enum COREWEBVIEW2_SCROLLBAR_STYLE : int { COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT = 0 };
// Tells a handler how much was lost, and so what recovery is possible. The numbers come from the
// engine's interface, so a newer runtime may report one that has no name here, and a switch over
// this type needs a default branch.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
    // The whole engine behind the web view is gone: the controller and web view pointers can only
    // be released, and a new environment and controller are needed. WebView::restart covers this
    // case.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // The main page's renderer died, but the controller and the web view still work, so a Reload
    // can bring the page back without building anything again.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The renderer is still alive but does not answer. The engine can raise the event again while
    // the hang lasts, so a handler must expect repeats for one and the same hang, and the page may
    // still recover by itself.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    // Only content in frames was lost; the top-level document has a different renderer and keeps
    // running.
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
    // From here on, the failed processes are helpers that the engine normally starts again by
    // itself, so the page usually survives without any action from the host.
    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
    COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};
// Says why a process failed, where COREWEBVIEW2_PROCESS_FAILED_KIND says which one did. It is read
// through ICoreWebView2ProcessFailedEventArgs2 only, so on a runtime without that interface the
// kind is all there is.
enum COREWEBVIEW2_PROCESS_FAILED_REASON : int {
    COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED = 0,
    // Pairs with the unresponsive-renderer kind, where no process has ended and an exit code
    // therefore says nothing about the cause.
    COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE = 1,
    // The process was ended from outside, for instance from Task Manager, as opposed to failing by
    // itself.
    COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED = 2,
    COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED = 3,
    // The process never got running, so trying again at once may well fail in the same way.
    COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED = 4,
    COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY = 5,
    COREWEBVIEW2_PROCESS_FAILED_REASON_PROFILE_DELETED = 6,
};
// Sets the order in which installed release channels are tried. Most stable starts at Stable and
// works towards Canary; least stable goes the opposite way. The first channel found is used.
enum COREWEBVIEW2_CHANNEL_SEARCH_KIND : int {
    COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE = 0,
    COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE = 1
};
// Bit flags that combine: Stable with Beta is 0x1 | 0x2 = 0x3, and the four channels together make
// 0xF. The | operator on this unscoped enum gives an int, so the result must be cast back before
// it is passed to put_ReleaseChannels.
enum COREWEBVIEW2_RELEASE_CHANNELS : int {
    COREWEBVIEW2_RELEASE_CHANNELS_NONE = 0,
    COREWEBVIEW2_RELEASE_CHANNELS_STABLE = 0x1,
    COREWEBVIEW2_RELEASE_CHANNELS_BETA = 0x2,
    COREWEBVIEW2_RELEASE_CHANNELS_DEV = 0x4,
    COREWEBVIEW2_RELEASE_CHANNELS_CANARY = 0x8,
};

// Being an incomplete type, it can be named in a signature as a pointer, but nothing can be called
// on it, not even Release.
struct ICoreWebView2CustomSchemeRegistration;  // never created by this host

// The declarations up to the first full interface let signatures name types that are defined
// further down. Slot 3 of the environment, for example, takes a completed handler whose definition
// comes near the end. A pointer to an incomplete type is enough for a signature; calling through
// it needs the full definition.
struct ICoreWebView2Environment;
struct ICoreWebView2Environment2;
struct ICoreWebView2Environment3;
struct ICoreWebView2Environment4;
struct ICoreWebView2Environment5;
struct ICoreWebView2Environment6;
struct ICoreWebView2Environment7;
struct ICoreWebView2Environment8;
struct ICoreWebView2Environment9;
struct ICoreWebView2Environment10;
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2EnvironmentOptions2;
struct ICoreWebView2EnvironmentOptions3;
struct ICoreWebView2EnvironmentOptions4;
struct ICoreWebView2EnvironmentOptions5;
struct ICoreWebView2EnvironmentOptions6;
struct ICoreWebView2EnvironmentOptions7;
struct ICoreWebView2EnvironmentOptions8;
struct ICoreWebView2Controller;
struct ICoreWebView2Controller2;
struct ICoreWebView2Controller3;
struct ICoreWebView2Controller4;
struct ICoreWebView2ControllerOptions;
struct ICoreWebView2;
struct ICoreWebView2_2;
struct ICoreWebView2_3;
struct ICoreWebView2_4;
struct ICoreWebView2_5;
struct ICoreWebView2_6;
struct ICoreWebView2_7;
struct ICoreWebView2_8;
struct ICoreWebView2_9;
struct ICoreWebView2_10;
struct ICoreWebView2_11;
struct ICoreWebView2_12;
struct ICoreWebView2_13;
struct ICoreWebView2_14;
struct ICoreWebView2_15;
struct ICoreWebView2_16;
struct ICoreWebView2_17;
struct ICoreWebView2_18;
struct ICoreWebView2_19;
struct ICoreWebView2_20;
struct ICoreWebView2_21;
struct ICoreWebView2_22;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2Settings6;
struct ICoreWebView2Settings7;
struct ICoreWebView2Settings8;
struct ICoreWebView2Settings9;
struct ICoreWebView2Profile;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2Deferral;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
// Passed to the content-loading handler; never called by this host.
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
// Stays incomplete, so the pointer that get_FrameInfosForFailedProcess returns cannot be released
// through this type. Using that method calls for a full definition with its slots first.
struct ICoreWebView2FrameInfoCollection;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;

// The root object for one browser process group and its data folder. Its own methods fill slots 3
// to 7, so the vtable has 8 entries and ICoreWebView2Environment2 goes on at slot 8. Adding,
// removing or moving a line here shifts each later level, and calls would then land in the wrong
// engine method with no compile error.
struct ICoreWebView2Environment : public IUnknown {
    // Returns before the controller exists: a success code means only that the request was
    // accepted, and the outcome comes through the handler. The handler runs on the calling thread
    // from its message loop, so a thread that waits without pumping messages never sees it.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
    // The headers are one string of name and value lines separated by CR LF, for example
    // "Content-Type: text/html\r\nCache-Control: no-store". The engine may read the stream after
    // this call has returned, so the stream's data must stay valid for as long as the engine holds
    // a reference to it. The response comes back with a reference the caller must release.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) = 0;                                 // 4
    // As with the other LPWSTR* results the engine fills in, the string is allocated with
    // CoTaskMemAlloc and the caller must free it with CoTaskMemFree, or each call leaks.
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;  // 5
    // A slot holder and not a callable method: the engine's function at this slot takes arguments
    // that this declaration omits, so a call would hand it garbage, and on 32-bit Windows would
    // also unbalance the stack. To use such a method, put its real signature in this same position
    // and drop the prefix.
    virtual HRESULT STDMETHODCALLTYPE unused_add_NewBrowserVersionAvailable() = 0;        // 6
    virtual HRESULT STDMETHODCALLTYPE unused_remove_NewBrowserVersionAvailable() = 0;     // 7
};
// Ties the interface ID to the type so that __uuidof finds it. The first three numbers are the
// 32-bit and two 16-bit fields of the GUID, and the other eight are its bytes in order.
// QueryInterface compares all 128 bits, so one wrong digit shows up at run time as E_NOINTERFACE
// and not as a compile error. The macro must stand at global scope.
__CRT_UUID_DECL(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f,
                0x46, 0xa1, 0xfc)

struct ICoreWebView2Environment2 : public ICoreWebView2Environment {
    // This level and the ones after it carry only slot holders until ICoreWebView2Environment10,
    // but they cannot be skipped: they occupy slots 8 to 19, and without them the methods declared
    // at 20 and 21 would be called at 8 and 9.
    virtual HRESULT STDMETHODCALLTYPE unused_CreateWebResourceRequest() = 0;  // 8
};
__CRT_UUID_DECL(ICoreWebView2Environment2, 0x41f3632b, 0x5ef4, 0x404f, 0xad, 0x82, 0x2d, 0x60, 0x6c,
                0x5a, 0x9a, 0x21)

struct ICoreWebView2Environment3 : public ICoreWebView2Environment2 {
    virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2CompositionController() = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2PointerInfo() = 0;            // 10
};
__CRT_UUID_DECL(ICoreWebView2Environment3, 0x80a22ae3, 0xbe7c, 0x4ce2, 0xaf, 0xe1, 0x5a, 0x50, 0x05,
                0x6c, 0xde, 0xeb)

struct ICoreWebView2Environment4 : public ICoreWebView2Environment3 {
    virtual HRESULT STDMETHODCALLTYPE unused_GetAutomationProviderForWindow() = 0;  // 11
};
__CRT_UUID_DECL(ICoreWebView2Environment4, 0x20944379, 0x6dcf, 0x41d6, 0xa0, 0xa0, 0xab, 0xc0, 0xfc,
                0x50, 0xde, 0x0d)

struct ICoreWebView2Environment5 : public ICoreWebView2Environment4 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_BrowserProcessExited() = 0;     // 12
    virtual HRESULT STDMETHODCALLTYPE unused_remove_BrowserProcessExited() = 0;  // 13
};
__CRT_UUID_DECL(ICoreWebView2Environment5, 0x319e423d, 0xe0d7, 0x4b8d, 0x92, 0x54, 0xae, 0x94, 0x75,
                0xde, 0x9b, 0x17)

struct ICoreWebView2Environment6 : public ICoreWebView2Environment5 {
    virtual HRESULT STDMETHODCALLTYPE unused_CreatePrintSettings() = 0;  // 14
};
__CRT_UUID_DECL(ICoreWebView2Environment6, 0xe59ee362, 0xacbd, 0x4857, 0x9a, 0x8e, 0xd3, 0x64, 0x4d,
                0x94, 0x59, 0xa9)

struct ICoreWebView2Environment7 : public ICoreWebView2Environment6 {
    virtual HRESULT STDMETHODCALLTYPE unused_get_UserDataFolder() = 0;  // 15
};
__CRT_UUID_DECL(ICoreWebView2Environment7, 0x43c22296, 0x3bbd, 0x43a4, 0x9c, 0x00, 0x5c, 0x0d, 0xf6,
                0xdd, 0x29, 0xa2)

struct ICoreWebView2Environment8 : public ICoreWebView2Environment7 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_ProcessInfosChanged() = 0;     // 16
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ProcessInfosChanged() = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE unused_GetProcessInfos() = 0;             // 18
};
__CRT_UUID_DECL(ICoreWebView2Environment8, 0xd6eb91dd, 0xc3d2, 0x45e5, 0xbd, 0x29, 0x6d, 0xc2, 0xbc,
                0x4d, 0xe9, 0xcf)

struct ICoreWebView2Environment9 : public ICoreWebView2Environment8 {
    virtual HRESULT STDMETHODCALLTYPE unused_CreateContextMenuItem() = 0;  // 19
};
__CRT_UUID_DECL(ICoreWebView2Environment9, 0xf06f41bf, 0x4b5a, 0x49d8, 0xb9, 0xf6, 0xfa, 0x16, 0xcd,
                0x29, 0xf2, 0x74)

struct ICoreWebView2Environment10 : public ICoreWebView2Environment9 {
    // The returned options object belongs to this environment's engine and is the one to pass to
    // the WithOptions call below. The caller owns a reference to it. The environment must first be
    // queried for this interface; when that fails, slot 3 still creates a controller with default
    // options.
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) = 0;  // 20
    // Completes through the same handler interface as the plain creation method, so one handler
    // class serves both paths. Profile name and private mode must be set on the options before
    // this call, since they are fixed once the controller is created.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND ParentWindow, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 21
    virtual HRESULT STDMETHODCALLTYPE
    unused_CreateCoreWebView2CompositionControllerWithOptions() = 0;  // 22
};
__CRT_UUID_DECL(ICoreWebView2Environment10, 0xee0eb9df, 0x6f12, 0x46ce, 0xb5, 0x3f, 0x3f, 0x47,
                0xb9, 0xc9, 0x28, 0xe0)

struct ICoreWebView2EnvironmentOptions : public IUnknown {
    // When the host implements this, it must return a fresh CoTaskMemAlloc copy, because the
    // reader frees the string. Returning a pointer into a std::wstring would make the reader free
    // memory that COM did not allocate.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;      // 3
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;      // 4
    // A locale name such as "pt-BR", the form userLanguage in web_view.h returns. It sets the
    // language of the engine's own interface and the default Accept-Language header. Environments
    // that share a data folder must agree on it, or the later creation fails.
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                        // 5
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                        // 6
    // The lowest runtime version the host accepts: an installed runtime older than this makes
    // environment creation fail. The string follows the same allocation rule as the arguments and
    // the language.
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE
    get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE
    put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;  // 10
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions, 0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95, 0xa9,
                0xce, 0xb9, 0xd1, 0xc5)

struct ICoreWebView2EnvironmentOptions2 : public IUnknown {
    // Derives from IUnknown and not from the first options interface, so its slots start again at
    // 3. The same holds for each options interface down to number 8. A class that implements
    // several of them has several IUnknown bases: its QueryInterface must cast to the base that
    // was asked for, and must return the same pointer every time IUnknown itself is requested.
    virtual HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) = 0;   // 4
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions2, 0xff85c98a, 0x1ba7, 0x4a6b, 0x90, 0xc8, 0x2b,
                0x75, 0x2c, 0x89, 0xe9, 0xe2)

struct ICoreWebView2EnvironmentOptions3 : public IUnknown {
    // TRUE keeps crash dumps on the machine for the host to deal with; FALSE leaves crash
    // reporting to the engine.
    virtual HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) = 0;   // 4
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions3, 0x4a5c436e, 0xa9e3, 0x4a2e, 0x89, 0xc3, 0x91,
                0x0d, 0x35, 0x13, 0xf5, 0xcc)

struct ICoreWebView2EnvironmentOptions4 : public IUnknown {
    // Count and array come out together. The reader releases each entry and frees the array itself
    // with CoTaskMemFree, so an implementation must add a reference for each entry and allocate
    // the array with CoTaskMemAlloc. With nothing to register, the answer is a count of 0 and a
    // null array.
    virtual HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemeRegistrations) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
        UINT32 count, ICoreWebView2CustomSchemeRegistration** schemeRegistrations) = 0;  // 4
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions4, 0xac52d13f, 0x0d38, 0x475a, 0x9d, 0xca, 0x87,
                0x65, 0x80, 0xd6, 0x79, 0x3e)

struct ICoreWebView2EnvironmentOptions5 : public IUnknown {
    // The engine's default is TRUE, so an implementation that leaves its output at zero is
    // switching the feature off and not keeping the default.
    virtual HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) = 0;   // 4
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions5, 0x0ae35d64, 0xc47f, 0x4464, 0x81, 0x4e, 0x25,
                0x9c, 0x34, 0x5d, 0x15, 0x01)

struct ICoreWebView2EnvironmentOptions6 : public IUnknown {
    // The default is FALSE, which is the opposite of tracking prevention above, so the two getters
    // need different values to keep the engine's usual behaviour.
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) = 0;   // 4
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions6, 0x57d29cc3, 0xc84f, 0x42a0, 0xb0, 0xe2, 0xef,
                0xfb, 0xd5, 0xe1, 0x79, 0xde)

struct ICoreWebView2EnvironmentOptions7 : public IUnknown {
    // Works together with the release channels below: the mask picks which channels may be used,
    // and this value picks the end from which they are searched. With Stable and Dev allowed and
    // the least stable order, Dev is tried first.
    virtual HRESULT STDMETHODCALLTYPE
    get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE
    put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) = 0;  // 4
    // The value is a mask, so a reader must test single bits with & and not compare the whole
    // value to one channel.
    virtual HRESULT STDMETHODCALLTYPE
    get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE
    put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) = 0;  // 6
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions7, 0xc48d539f, 0xe39f, 0x441c, 0xae, 0x68, 0x1f,
                0x66, 0xe5, 0x70, 0xbd, 0xc5)

struct ICoreWebView2EnvironmentOptions8 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE
    put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) = 0;  // 4
};
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions8, 0x7c7ecf51, 0xe918, 0x5caf, 0x85, 0x3c, 0xe9,
                0xa2, 0xbc, 0xc2, 0x77, 0x75)

struct ICoreWebView2Controller : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;                    // 3
    // Separate from the visibility of the parent window, which the engine does not follow by
    // itself. A hidden web view stops rendering but keeps its page loaded.
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;                     // 4
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;                          // 5
    // The rectangle is in client coordinates of the parent window and holds edges, not a size:
    // left 10, top 20, right 810, bottom 620 gives a web view of 800 by 600. It is passed by
    // value, and the signature must keep it so to match the engine.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                           // 6
    virtual HRESULT STDMETHODCALLTYPE unused_get_ZoomFactor() = 0;                           // 7
    virtual HRESULT STDMETHODCALLTYPE unused_put_ZoomFactor() = 0;                           // 8
    virtual HRESULT STDMETHODCALLTYPE unused_add_ZoomFactorChanged() = 0;                    // 9
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ZoomFactorChanged() = 0;                 // 10
    virtual HRESULT STDMETHODCALLTYPE unused_SetBoundsAndZoomFactor() = 0;                   // 11
    // Moves keyboard focus into the page. Setting focus to the parent window alone does not pass
    // it on, so a host usually calls this when its window gets focus.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE unused_add_MoveFocusRequested() = 0;                   // 13
    virtual HRESULT STDMETHODCALLTYPE unused_remove_MoveFocusRequested() = 0;                // 14
    // Fills in a token that is the sole key for removing the handler later. The engine keeps its
    // own reference to the handler, so the handler and whatever it captures can outlive the
    // caller's pointer.
    virtual HRESULT STDMETHODCALLTYPE
    add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                 EventRegistrationToken* token) = 0;                                      // 15
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;  // 16
    // Takes the same handler interface as add_GotFocus, and Invoke does not say which event fired.
    // Telling gained from lost therefore needs a separate handler object for each registration.
    virtual HRESULT STDMETHODCALLTYPE
    add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                  EventRegistrationToken* token) = 0;                                      // 17
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE unused_add_AcceleratorKeyPressed() = 0;              // 19
    virtual HRESULT STDMETHODCALLTYPE unused_remove_AcceleratorKeyPressed() = 0;           // 20
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;            // 21
    virtual HRESULT STDMETHODCALLTYPE unused_put_ParentWindow() = 0;                       // 22
    // Needed when the window moves while the bounds stay the same: the engine places popups such
    // as drop-down lists in screen coordinates, and without this call they can open at the old
    // position.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;             // 23
    // Ends the web view at once, whoever still holds references. Later calls on the controller and
    // its web view fail, and the references must still be released in the usual way.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                         // 24
    // Returns a new reference, which the caller must release. The pointer has the base type, so
    // reaching a later level such as ICoreWebView2_13 takes a QueryInterface on it.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;  // 25
};
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5,
                0x60, 0x33, 0x4f)

struct ICoreWebView2Controller2 : public ICoreWebView2Controller {
    // Carries on at 26 because the controller's last slot is 25. The two holders here and the
    // eight of the next level are what puts AllowExternalDrop at 36 and 37.
    virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultBackgroundColor() = 0;  // 26
    virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultBackgroundColor() = 0;  // 27
};
__CRT_UUID_DECL(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f,
                0xa9, 0x6e, 0xab)

struct ICoreWebView2Controller3 : public ICoreWebView2Controller2 {
    virtual HRESULT STDMETHODCALLTYPE unused_get_RasterizationScale() = 0;               // 28
    virtual HRESULT STDMETHODCALLTYPE unused_put_RasterizationScale() = 0;               // 29
    virtual HRESULT STDMETHODCALLTYPE unused_get_ShouldDetectMonitorScaleChanges() = 0;  // 30
    virtual HRESULT STDMETHODCALLTYPE unused_put_ShouldDetectMonitorScaleChanges() = 0;  // 31
    virtual HRESULT STDMETHODCALLTYPE unused_add_RasterizationScaleChanged() = 0;        // 32
    virtual HRESULT STDMETHODCALLTYPE unused_remove_RasterizationScaleChanged() = 0;     // 33
    virtual HRESULT STDMETHODCALLTYPE unused_get_BoundsMode() = 0;                       // 34
    virtual HRESULT STDMETHODCALLTYPE unused_put_BoundsMode() = 0;                       // 35
};
__CRT_UUID_DECL(ICoreWebView2Controller3, 0xf9614724, 0x5d2b, 0x41dc, 0xae, 0xf7, 0x73, 0xd6, 0x2b,
                0x51, 0x54, 0x3b)

struct ICoreWebView2Controller4 : public ICoreWebView2Controller3 {
    // Concerns drags that start outside the web view; a drag that begins and ends inside the page
    // is not affected. The base controller pointer must be queried for this level first, and a
    // refusal means the runtime does not offer the property.
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;  // 36
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;   // 37
};
__CRT_UUID_DECL(ICoreWebView2Controller4, 0x97d418d5, 0xa426, 0x4e49, 0xa1, 0x51, 0xe1, 0xa1, 0x0f,
                0x32, 0x7d, 0x9e)

struct ICoreWebView2ControllerOptions : public IUnknown {
    // Controllers on the same data folder that use the same profile name share cookies and
    // storage; different names keep them apart.
    virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) = 0;           // 3
    virtual HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) = 0;           // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;  // 5
    // Private mode belongs to the pairing with the profile name above: the same name with and
    // without it gives two separate sets of data.
    virtual HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) = 0;   // 6
};
__CRT_UUID_DECL(ICoreWebView2ControllerOptions, 0x12aae616, 0x8ccb, 0x44ec, 0xbc, 0xb3, 0xeb, 0x18,
                0x31, 0x88, 0x16, 0x35)

struct ICoreWebView2 : public IUnknown {
    // Returns the live settings object and not a copy. Changes apply from the next navigation, so
    // settings meant for the first page must be in place before Navigate is called.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // 4
    // Only starts the navigation. The old document stays current until the new one commits, so a
    // script run straight after this call can still land in the old page.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // 5
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;           // 6
    // Fires before the request goes out, and the handler can still cancel it through the args.
    // Redirects raise it again, so one call to Navigate can lead to several events.
    virtual HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                           EventRegistrationToken* token) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE
    remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
    // Marks the point where the new document has replaced the old one but has not yet loaded
    // content or run scripts. From here on ExecuteScript reaches the new page, which makes it the
    // natural moment to release scripts held back for a document that has not committed.
    virtual HRESULT STDMETHODCALLTYPE
    add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                       EventRegistrationToken* token) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE
    remove_ContentLoading(EventRegistrationToken token) = 0;                         // 10
    virtual HRESULT STDMETHODCALLTYPE unused_add_SourceChanged() = 0;                // 11
    virtual HRESULT STDMETHODCALLTYPE unused_remove_SourceChanged() = 0;             // 12
    virtual HRESULT STDMETHODCALLTYPE unused_add_HistoryChanged() = 0;               // 13
    virtual HRESULT STDMETHODCALLTYPE unused_remove_HistoryChanged() = 0;            // 14
    virtual HRESULT STDMETHODCALLTYPE unused_add_NavigationCompleted() = 0;          // 15
    virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationCompleted() = 0;       // 16
    virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationStarting() = 0;      // 17
    virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationStarting() = 0;   // 18
    virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationCompleted() = 0;     // 19
    virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationCompleted() = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE unused_add_ScriptDialogOpening() = 0;          // 21
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ScriptDialogOpening() = 0;       // 22
    virtual HRESULT STDMETHODCALLTYPE unused_add_PermissionRequested() = 0;          // 23
    virtual HRESULT STDMETHODCALLTYPE unused_remove_PermissionRequested() = 0;       // 24
    // The event covers failures of very different weight, from a helper process to the whole
    // browser, so the handler has to read the kind before it acts.
    virtual HRESULT STDMETHODCALLTYPE
    add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                      EventRegistrationToken* token) = 0;                                      // 25
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;  // 26
    // Registers the script for documents created after the call has completed, frames included;
    // the current document is not touched. Completion is asynchronous, so a script the first page
    // depends on must be confirmed by its handler before Navigate. Scripts run before the page's
    // own.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;     // 27
    virtual HRESULT STDMETHODCALLTYPE unused_RemoveScriptToExecuteOnDocumentCreated() = 0;  // 28
    // Runs in whatever top-level document is current at that time. The result arrives later as
    // JSON text, and a null handler is allowed when nobody needs it. A script that throws still
    // completes and reports null as its result, so the HRESULT does not reveal script errors.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;          // 29
    virtual HRESULT STDMETHODCALLTYPE unused_CapturePreview() = 0;                             // 30
    // Repeats the current page. It is of use after a renderer exit, but not after a browser
    // process exit, where the web view itself is dead.
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                            // 31
    // The text must be valid JSON, or the call fails. The page receives the parsed value: {"a":1}
    // arrives as an object, whereas PostWebMessageAsString would deliver the same seven characters
    // as a plain string.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;      // 32
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;  // 33
    // Raised for messages the page posts to the host, and only while the IsWebMessageEnabled
    // setting is on.
    virtual HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                           EventRegistrationToken* token) = 0;  // 34
    virtual HRESULT STDMETHODCALLTYPE
    remove_WebMessageReceived(EventRegistrationToken token) = 0;                      // 35
    virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethod() = 0;        // 36
    virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() = 0;              // 37
    virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoBack() = 0;                     // 38
    virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoForward() = 0;                  // 39
    virtual HRESULT STDMETHODCALLTYPE unused_GoBack() = 0;                            // 40
    virtual HRESULT STDMETHODCALLTYPE unused_GoForward() = 0;                         // 41
    virtual HRESULT STDMETHODCALLTYPE unused_GetDevToolsProtocolEventReceiver() = 0;  // 42
    virtual HRESULT STDMETHODCALLTYPE unused_Stop() = 0;                              // 43
    // Raised when the page opens a window, for example with window.open. If the handler does
    // nothing, the engine opens a popup window of its own.
    virtual HRESULT STDMETHODCALLTYPE
    add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                           EventRegistrationToken* token) = 0;  // 44
    virtual HRESULT STDMETHODCALLTYPE
    remove_NewWindowRequested(EventRegistrationToken token) = 0;                 // 45
    virtual HRESULT STDMETHODCALLTYPE unused_add_DocumentTitleChanged() = 0;     // 46
    virtual HRESULT STDMETHODCALLTYPE unused_remove_DocumentTitleChanged() = 0;  // 47
    virtual HRESULT STDMETHODCALLTYPE unused_get_DocumentTitle() = 0;            // 48
    virtual HRESULT STDMETHODCALLTYPE unused_AddHostObjectToScript() = 0;        // 49
    virtual HRESULT STDMETHODCALLTYPE unused_RemoveHostObjectFromScript() = 0;   // 50
    virtual HRESULT STDMETHODCALLTYPE unused_OpenDevToolsWindow() = 0;           // 51
    // The event carries no state, so the handler must read get_ContainsFullScreenElement to learn
    // whether full screen was entered or left. The engine does not resize the host window; that is
    // left to the host.
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,
        EventRegistrationToken* token) = 0;  // 52
    virtual HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;  // 53
    virtual HRESULT STDMETHODCALLTYPE
    get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;  // 54
    // Adding the handler is not enough: the event stays silent until at least one filter matches
    // the request. The order of the two calls does not matter, but both must be in place before
    // the navigation whose requests are to be caught.
    virtual HRESULT STDMETHODCALLTYPE
    add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                             EventRegistrationToken* token) = 0;  // 55
    virtual HRESULT STDMETHODCALLTYPE
    remove_WebResourceRequested(EventRegistrationToken token) = 0;  // 56
    // The pattern may contain * for any run of characters and ? for a single one, and it is
    // matched against the whole URI, so a scheme prefix without a trailing * matches only that
    // exact text. The const on the parameters is not part of the function's type.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // 57
    // Takes away only a filter added with the same pattern and the same context, so the caller
    // must keep the exact string it registered.
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // 58
    // Raised when a script calls window.close. The engine closes nothing by itself; the host
    // decides what happens to the web view and its window.
    virtual HRESULT STDMETHODCALLTYPE
    add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                             EventRegistrationToken* token) = 0;  // 59
    virtual HRESULT STDMETHODCALLTYPE
    remove_WindowCloseRequested(EventRegistrationToken token) = 0;  // 60
};
__CRT_UUID_DECL(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77,
                0x5e)

struct ICoreWebView2_2 : public ICoreWebView2 {
    // The count goes on from 60. Slots 61 to 104 are holders only, so the next callable method is
    // get_Profile at 105; losing one line on the way would turn that call into one to a
    // neighbouring method.
    virtual HRESULT STDMETHODCALLTYPE unused_add_WebResourceResponseReceived() = 0;     // 61
    virtual HRESULT STDMETHODCALLTYPE unused_remove_WebResourceResponseReceived() = 0;  // 62
    virtual HRESULT STDMETHODCALLTYPE unused_NavigateWithWebResourceRequest() = 0;      // 63
    virtual HRESULT STDMETHODCALLTYPE unused_add_DOMContentLoaded() = 0;                // 64
    virtual HRESULT STDMETHODCALLTYPE unused_remove_DOMContentLoaded() = 0;             // 65
    virtual HRESULT STDMETHODCALLTYPE unused_get_CookieManager() = 0;                   // 66
    virtual HRESULT STDMETHODCALLTYPE unused_get_Environment() = 0;                     // 67
};
__CRT_UUID_DECL(ICoreWebView2_2, 0x9e8f0cf8, 0xe670, 0x4b5e, 0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3,
                0x18, 0x4c)

struct ICoreWebView2_3 : public ICoreWebView2_2 {
    virtual HRESULT STDMETHODCALLTYPE unused_TrySuspend() = 0;                           // 68
    virtual HRESULT STDMETHODCALLTYPE unused_Resume() = 0;                               // 69
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsSuspended() = 0;                      // 70
    virtual HRESULT STDMETHODCALLTYPE unused_SetVirtualHostNameToFolderMapping() = 0;    // 71
    virtual HRESULT STDMETHODCALLTYPE unused_ClearVirtualHostNameToFolderMapping() = 0;  // 72
};
__CRT_UUID_DECL(ICoreWebView2_3, 0xa0d6df20, 0x3b92, 0x416d, 0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72,
                0x78, 0x57)

struct ICoreWebView2_4 : public ICoreWebView2_3 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_FrameCreated() = 0;         // 73
    virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameCreated() = 0;      // 74
    virtual HRESULT STDMETHODCALLTYPE unused_add_DownloadStarting() = 0;     // 75
    virtual HRESULT STDMETHODCALLTYPE unused_remove_DownloadStarting() = 0;  // 76
};
__CRT_UUID_DECL(ICoreWebView2_4, 0x20d02d59, 0x6df2, 0x42dc, 0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b,
                0x13, 0x02)

struct ICoreWebView2_5 : public ICoreWebView2_4 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_ClientCertificateRequested() = 0;     // 77
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ClientCertificateRequested() = 0;  // 78
};
__CRT_UUID_DECL(ICoreWebView2_5, 0xbedb11b8, 0xd63c, 0x11eb, 0xb8, 0xbc, 0x02, 0x42, 0xac, 0x13,
                0x00, 0x03)

struct ICoreWebView2_6 : public ICoreWebView2_5 {
    virtual HRESULT STDMETHODCALLTYPE unused_OpenTaskManagerWindow() = 0;  // 79
};
__CRT_UUID_DECL(ICoreWebView2_6, 0x499aadac, 0xd92c, 0x4589, 0x8a, 0x75, 0x11, 0x1b, 0xfc, 0x16,
                0x77, 0x95)

struct ICoreWebView2_7 : public ICoreWebView2_6 {
    virtual HRESULT STDMETHODCALLTYPE unused_PrintToPdf() = 0;  // 80
};
__CRT_UUID_DECL(ICoreWebView2_7, 0x79c24d83, 0x09a3, 0x45ae, 0x94, 0x18, 0x48, 0x7f, 0x32, 0xa5,
                0x87, 0x40)

struct ICoreWebView2_8 : public ICoreWebView2_7 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_IsMutedChanged() = 0;                    // 81
    virtual HRESULT STDMETHODCALLTYPE unused_remove_IsMutedChanged() = 0;                 // 82
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsMuted() = 0;                           // 83
    virtual HRESULT STDMETHODCALLTYPE unused_put_IsMuted() = 0;                           // 84
    virtual HRESULT STDMETHODCALLTYPE unused_add_IsDocumentPlayingAudioChanged() = 0;     // 85
    virtual HRESULT STDMETHODCALLTYPE unused_remove_IsDocumentPlayingAudioChanged() = 0;  // 86
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsDocumentPlayingAudio() = 0;            // 87
};
__CRT_UUID_DECL(ICoreWebView2_8, 0xe9632730, 0x6e1e, 0x43ab, 0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62,
                0xe0, 0x94)

struct ICoreWebView2_9 : public ICoreWebView2_8 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_IsDefaultDownloadDialogOpenChanged() = 0;     // 88
    virtual HRESULT STDMETHODCALLTYPE unused_remove_IsDefaultDownloadDialogOpenChanged() = 0;  // 89
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsDefaultDownloadDialogOpen() = 0;            // 90
    virtual HRESULT STDMETHODCALLTYPE unused_OpenDefaultDownloadDialog() = 0;                  // 91
    virtual HRESULT STDMETHODCALLTYPE unused_CloseDefaultDownloadDialog() = 0;                 // 92
    virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogCornerAlignment() = 0;   // 93
    virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogCornerAlignment() = 0;   // 94
    virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogMargin() = 0;            // 95
    virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogMargin() = 0;            // 96
};
__CRT_UUID_DECL(ICoreWebView2_9, 0x4d7b2eab, 0x9fdc, 0x468d, 0xb9, 0x98, 0xa9, 0x26, 0x0b, 0x5e,
                0xd6, 0x51)

struct ICoreWebView2_10 : public ICoreWebView2_9 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_BasicAuthenticationRequested() = 0;     // 97
    virtual HRESULT STDMETHODCALLTYPE unused_remove_BasicAuthenticationRequested() = 0;  // 98
};
__CRT_UUID_DECL(ICoreWebView2_10, 0xb1690564, 0x6f5a, 0x4983, 0x8e, 0x48, 0x31, 0xd1, 0x14, 0x3f,
                0xec, 0xdb)

struct ICoreWebView2_11 : public ICoreWebView2_10 {
    virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethodForSession() = 0;  // 99
    virtual HRESULT STDMETHODCALLTYPE unused_add_ContextMenuRequested() = 0;              // 100
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ContextMenuRequested() = 0;           // 101
};
__CRT_UUID_DECL(ICoreWebView2_11, 0x0be78e56, 0xc193, 0x4051, 0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0,
                0x8b, 0xdb)

struct ICoreWebView2_12 : public ICoreWebView2_11 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_StatusBarTextChanged() = 0;     // 102
    virtual HRESULT STDMETHODCALLTYPE unused_remove_StatusBarTextChanged() = 0;  // 103
    virtual HRESULT STDMETHODCALLTYPE unused_get_StatusBarText() = 0;            // 104
};
__CRT_UUID_DECL(ICoreWebView2_12, 0x35d69927, 0xbcfa, 0x4566, 0x93, 0x49, 0x6b, 0x3e, 0x0d, 0x15,
                0x4c, 0xac)

struct ICoreWebView2_13 : public ICoreWebView2_12 {
    // The one callable method between slots 61 and 122. It leads to the profile, where the
    // preferred colour scheme is set, and it returns a reference the caller must release. On
    // 64-bit Windows its entry lies at byte 105 * 8 = 840 of the vtable, which shows how much
    // depends on the holders before it.
    virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;  // 105
};
__CRT_UUID_DECL(ICoreWebView2_13, 0xf75f09a8, 0x667e, 0x4983, 0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31,
                0x5e, 0x84)

struct ICoreWebView2_14 : public ICoreWebView2_13 {
    // Slots 106 to 122 are holders again, up to the filter methods of ICoreWebView2_22.
    virtual HRESULT STDMETHODCALLTYPE unused_add_ServerCertificateErrorDetected() = 0;     // 106
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ServerCertificateErrorDetected() = 0;  // 107
    virtual HRESULT STDMETHODCALLTYPE unused_ClearServerCertificateErrorActions() = 0;     // 108
};
__CRT_UUID_DECL(ICoreWebView2_14, 0x6daa4f10, 0x4a90, 0x4753, 0x88, 0x98, 0x77, 0xc5, 0xdf, 0x53,
                0x41, 0x65)

struct ICoreWebView2_15 : public ICoreWebView2_14 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_FaviconChanged() = 0;     // 109
    virtual HRESULT STDMETHODCALLTYPE unused_remove_FaviconChanged() = 0;  // 110
    virtual HRESULT STDMETHODCALLTYPE unused_get_FaviconUri() = 0;         // 111
    virtual HRESULT STDMETHODCALLTYPE unused_GetFavicon() = 0;             // 112
};
__CRT_UUID_DECL(ICoreWebView2_15, 0x517b2d1d, 0x7dae, 0x4a66, 0xa4, 0xf4, 0x10, 0x35, 0x2f, 0xfb,
                0x95, 0x18)

struct ICoreWebView2_16 : public ICoreWebView2_15 {
    virtual HRESULT STDMETHODCALLTYPE unused_Print() = 0;             // 113
    virtual HRESULT STDMETHODCALLTYPE unused_ShowPrintUI() = 0;       // 114
    virtual HRESULT STDMETHODCALLTYPE unused_PrintToPdfStream() = 0;  // 115
};
__CRT_UUID_DECL(ICoreWebView2_16, 0x0eb34dc9, 0x9f91, 0x41e1, 0x86, 0x39, 0x95, 0xcd, 0x59, 0x43,
                0x90, 0x6b)

struct ICoreWebView2_17 : public ICoreWebView2_16 {
    virtual HRESULT STDMETHODCALLTYPE unused_PostSharedBufferToScript() = 0;  // 116
};
__CRT_UUID_DECL(ICoreWebView2_17, 0x702e75d4, 0xfd44, 0x434d, 0x9d, 0x70, 0x1a, 0x68, 0xa6, 0xb1,
                0x19, 0x2a)

struct ICoreWebView2_18 : public ICoreWebView2_17 {
    virtual HRESULT STDMETHODCALLTYPE unused_add_LaunchingExternalUriScheme() = 0;     // 117
    virtual HRESULT STDMETHODCALLTYPE unused_remove_LaunchingExternalUriScheme() = 0;  // 118
};
__CRT_UUID_DECL(ICoreWebView2_18, 0x7a626017, 0x28be, 0x49b2, 0xb8, 0x65, 0x3b, 0xa2, 0xb3, 0x52,
                0x2d, 0x90)

struct ICoreWebView2_19 : public ICoreWebView2_18 {
    virtual HRESULT STDMETHODCALLTYPE unused_get_MemoryUsageTargetLevel() = 0;  // 119
    virtual HRESULT STDMETHODCALLTYPE unused_put_MemoryUsageTargetLevel() = 0;  // 120
};
__CRT_UUID_DECL(ICoreWebView2_19, 0x6921f954, 0x79b0, 0x437f, 0xa9, 0x97, 0xc8, 0x58, 0x11, 0x89,
                0x7c, 0x68)

struct ICoreWebView2_20 : public ICoreWebView2_19 {
    virtual HRESULT STDMETHODCALLTYPE unused_get_FrameId() = 0;  // 121
};
__CRT_UUID_DECL(ICoreWebView2_20, 0xb4bc1926, 0x7305, 0x11ee, 0xb9, 0x62, 0x02, 0x42, 0xac, 0x12,
                0x00, 0x02)

struct ICoreWebView2_21 : public ICoreWebView2_20 {
    virtual HRESULT STDMETHODCALLTYPE unused_ExecuteScriptWithResult() = 0;  // 122
};
__CRT_UUID_DECL(ICoreWebView2_21, 0xc4980dea, 0x587b, 0x43b9, 0x81, 0x43, 0x3e, 0xf3, 0xbf, 0x55,
                0x2d, 0x95)

struct ICoreWebView2_22 : public ICoreWebView2_21 {
    // Does the job of the older filter method at slot 57 but also states who may have issued the
    // request, so it can catch requests from service and shared workers, which the older method
    // leaves out. When the query for this level fails, slot 57 remains as the fallback.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;  // 123
    // Pattern, context and source kinds must all equal those of the add call. A filter added with
    // the ALL kinds is not removed by naming a single kind.
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;  // 124
};
__CRT_UUID_DECL(ICoreWebView2_22, 0xdb75dfc7, 0xa857, 0x4632, 0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2,
                0x6c, 0x0a)

struct ICoreWebView2Settings : public IUnknown {
    // BOOL is a four-byte int, so each getter here needs a BOOL variable; the address of a C++
    // bool does not convert. The getters and setters of this interface alternate, with the getter
    // on the odd slot.
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;          // 3
    // Governs scripts that belong to the page. Scripts the host runs through ExecuteScript work
    // even when this is off.
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;           // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;  // 5
    // Switches both directions of messaging: with FALSE, the page's messages raise no event and
    // the host's PostWebMessage calls fail.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;   // 6
    virtual HRESULT STDMETHODCALLTYPE
    get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE
    put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) = 0;             // 8
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;   // 10
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;   // 12
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;   // 14
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;          // 15
    // Covers objects added with AddHostObjectToScript, which has only a slot holder in this
    // header; web messages do not depend on it.
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;           // 16
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;           // 17
    // Covers zooming by keyboard and mouse wheel. Pinch zoom has a switch of its own in
    // ICoreWebView2Settings5, so a page that must not scale needs both turned off.
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;            // 18
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;      // 19
    // With FALSE, a failed navigation shows a blank page in place of the engine's error page, so
    // the host has to tell the user itself.
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;       // 20
};
__CRT_UUID_DECL(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50,
                0x49, 0x9f, 0x00)

struct ICoreWebView2Settings2 : public ICoreWebView2Settings {
    // The settings levels form one inheritance chain, unlike the environment options: the slots
    // run on from 20, and querying for the highest level a runtime offers gives access to the
    // lower ones as well.
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;  // 21
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;  // 22
};
__CRT_UUID_DECL(ICoreWebView2Settings2, 0xee9a0f68, 0xf46c, 0x4e32, 0xac, 0x23, 0xef, 0x8c, 0xac,
                0x22, 0x4d, 0x2a)

struct ICoreWebView2Settings3 : public ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;  // 23
    // FALSE turns off browser shortcuts such as reload, find and print; editing keys such as copy
    // and paste go on working. Developer tools opened from the context menu have a separate
    // switch.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;   // 24
};
__CRT_UUID_DECL(ICoreWebView2Settings3, 0xfdb5ab74, 0xaf33, 0x4854, 0x84, 0xf0, 0x0a, 0x63, 0x1d,
                0xeb, 0x5e, 0xba)

struct ICoreWebView2Settings4 : public ICoreWebView2Settings3 {
    virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) = 0;  // 25
    // Off by default, while general autofill below is on by default, so a host that wants neither
    // has to change only the second.
    virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) = 0;   // 26
    virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) = 0;   // 27
    virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;    // 28
};
__CRT_UUID_DECL(ICoreWebView2Settings4, 0xcb56846c, 0x4168, 0x4d53, 0xb0, 0x4f, 0x03, 0xb6, 0xd6,
                0x79, 0x6f, 0xf2)

struct ICoreWebView2Settings5 : public ICoreWebView2Settings4 {
    virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) = 0;  // 29
    // Scales only the visual viewport, so it does not change the zoom factor of the controller.
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;   // 30
};
__CRT_UUID_DECL(ICoreWebView2Settings5, 0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98, 0xe0, 0x43,
                0xb6, 0x6b, 0x39)

struct ICoreWebView2Settings6 : public ICoreWebView2Settings5 {
    virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) = 0;  // 31
    // Covers navigating back and forward by a horizontal swipe on touch input. Other ways to
    // navigate, such as history calls from scripts, are not affected.
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;   // 32
};
__CRT_UUID_DECL(ICoreWebView2Settings6, 0x11cb3acd, 0x9bc8, 0x43b8, 0x83, 0xbf, 0xf4, 0x07, 0x53,
                0x71, 0x4f, 0x87)

struct ICoreWebView2Settings7 : public ICoreWebView2Settings6 {
    virtual HRESULT STDMETHODCALLTYPE unused_get_HiddenPdfToolbarItems() = 0;  // 33
    virtual HRESULT STDMETHODCALLTYPE unused_put_HiddenPdfToolbarItems() = 0;  // 34
};
__CRT_UUID_DECL(ICoreWebView2Settings7, 0x488dc902, 0x35ef, 0x42d2, 0xbc, 0x7d, 0x94, 0xb6, 0x5c,
                0x4b, 0xc4, 0x9c)

struct ICoreWebView2Settings8 : public ICoreWebView2Settings7 {
    virtual HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* value) = 0;  // 35
    // Shared between web views on the same data folder: the check stays on as long as one of them
    // asks for it, so FALSE here may have no effect by itself.
    virtual HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL value) = 0;   // 36
};
__CRT_UUID_DECL(ICoreWebView2Settings8, 0x9e6b0e8f, 0x86ad, 0x4e81, 0x81, 0x47, 0xa9, 0xb5, 0xed,
                0xb6, 0x86, 0x50)

struct ICoreWebView2Settings9 : public ICoreWebView2Settings8 {
    virtual HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* value) = 0;  // 37
    // TRUE makes the engine honour the CSS app-region property, so that parts of the page act as a
    // title bar. Like the other settings, it applies from the next navigation.
    virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) = 0;   // 38
};
__CRT_UUID_DECL(ICoreWebView2Settings9, 0x0528a73b, 0xe92d, 0x49f4, 0x92, 0x7a, 0xe5, 0x47, 0xdd,
                0xda, 0xa3, 0x7d)

struct ICoreWebView2Profile : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE unused_get_ProfileName() = 0;                // 3
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsInPrivateModeEnabled() = 0;     // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_ProfilePath() = 0;                // 5
    virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadFolderPath() = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadFolderPath() = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE
    get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* value) = 0;  // 8
    // Acts on the profile and not on one web view, so every web view that shares the profile
    // changes with it. Pages see the result through the prefers-color-scheme media query.
    virtual HRESULT STDMETHODCALLTYPE
    put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) = 0;  // 9
};
__CRT_UUID_DECL(ICoreWebView2Profile, 0x79110ad3, 0xcd5d, 0x4373, 0x8b, 0xc3, 0xc6, 0x06, 0x58,
                0xf1, 0x7a, 0x5f)

struct ICoreWebView2NavigationStartingEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;          // 3
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsRedirected() = 0;     // 5
    virtual HRESULT STDMETHODCALLTYPE unused_get_RequestHeaders() = 0;   // 6
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;      // 7
    // Must be called before the handler returns; there is no deferral on this event, so the
    // decision cannot wait for other work. Cancelling leaves the current page in place.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;       // 8
    virtual HRESULT STDMETHODCALLTYPE unused_get_NavigationId() = 0;     // 9
};
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18,
                0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49)

struct ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                      // 3
    // In this interface the setter comes before the getter for both NewWindow and Handled, against
    // the order used in most of the others. Sorting them into the usual order would swap slots 4
    // and 5 or 6 and 7 and make the calls hit the wrong method.
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;  // 5
    // TRUE without a new window set suppresses the popup, and window.open then gets no usable
    // window. With FALSE and no new window, the engine opens its own.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                 // 6
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                // 7
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() = 0;              // 8
    virtual HRESULT STDMETHODCALLTYPE unused_GetDeferral() = 0;                      // 9
    virtual HRESULT STDMETHODCALLTYPE unused_get_WindowFeatures() = 0;               // 10
};
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32,
                0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9)

struct ICoreWebView2WebMessageReceivedEventArgs : public IUnknown {
    // The URI of the document that sent the message, and not of the page the host last asked for,
    // so a handler can tell messages from different pages apart.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) = 0;                // 3
    // Works for any message: if the page posts the string a, this returns three characters, the
    // letter with its quotation marks, while TryGetWebMessageAsString returns the letter alone.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) = 0;      // 4
    // Fails when the posted value is not a string, which is an ordinary outcome and not an engine
    // error. The output is then not a string to read.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;  // 5
};
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventArgs, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92,
                0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49)

struct ICoreWebView2WebResourceRequestedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE
    get_Response(ICoreWebView2WebResourceResponse** response) = 0;  // 4
    // Setting a response answers the request in place of the network. If the handler returns
    // without one and holds no deferral, the request goes on as usual.
    virtual HRESULT STDMETHODCALLTYPE
    put_Response(ICoreWebView2WebResourceResponse* response) = 0;                         // 5
    // Lets the answer come after the handler has returned. It must be taken inside the handler,
    // and the args must be kept alive with a reference until put_Response has been called and the
    // deferral completed.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;  // 7
};
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventArgs, 0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d,
                0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a)

struct ICoreWebView2WebResourceRequest : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;            // 3
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;            // 4
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;      // 5
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;      // 6
    // A request without a body, such as a plain GET, gives a null stream along with a success
    // code, so both need checking before anything is read. The stream comes with a reference to
    // release.
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;   // 8
    // The request headers have a different slot layout from the response headers, so the two types
    // must not be exchanged by a cast.
    virtual HRESULT STDMETHODCALLTYPE
    get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;  // 9
};
__CRT_UUID_DECL(ICoreWebView2WebResourceRequest, 0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3, 0xf4,
                0x46, 0xce, 0xa6, 0xa5)

struct ICoreWebView2WebResourceResponse : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE
    get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;                   // 5
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;         // 6
    // Together with put_ReasonPhrase this changes a response that already exists;
    // CreateWebResourceResponse takes both values at once when a new one is made.
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;          // 7
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;  // 9
};
__CRT_UUID_DECL(ICoreWebView2WebResourceResponse, 0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83,
                0x0e, 0xf7, 0x5a, 0xae, 0xc9)

struct ICoreWebView2HttpRequestHeaders : public IUnknown {
    // Fails when the header is missing, so a caller must either ask Contains first or treat the
    // failure as absence. Header names are matched without regard to case.
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE
    GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;         // 5
    // Replaces an existing value, whereas AppendHeader on the response side adds a further entry.
    virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;      // 6
    virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;                  // 7
    virtual HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 8
};
__CRT_UUID_DECL(ICoreWebView2HttpRequestHeaders, 0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f, 0xb9,
                0xfc, 0x8c, 0x8c, 0x60)

struct ICoreWebView2HttpResponseHeaders : public IUnknown {
    // Adds an entry even if the name is already there, which headers such as Set-Cookie need. It
    // also shifts the layout compared with request headers: Contains is at slot 4 here and at 5
    // there, and GetHeader at 5 here and at 3 there.
    virtual HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;     // 5
    virtual HRESULT STDMETHODCALLTYPE
    GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 7
};
__CRT_UUID_DECL(ICoreWebView2HttpResponseHeaders, 0x03c5ff5a, 0x9b45, 0x4a88, 0x88, 0x1c, 0x89,
                0xa9, 0xf3, 0x28, 0x61, 0x9c)

struct ICoreWebView2HttpHeadersCollectionIterator : public IUnknown {
    // Gives two strings, and the caller must free both. It may only be called while there is a
    // current header; the iterator starts on the first one, if there is any.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) = 0;         // 4
    // With two headers, the first call moves to the second and gives TRUE, and the next call runs
    // off the end and gives FALSE. An empty collection has no current header from the start, so a
    // loop must test get_HasCurrentHeader before its first read.
    virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) = 0;                        // 5
};
__CRT_UUID_DECL(ICoreWebView2HttpHeadersCollectionIterator, 0x0702fc30, 0xf43b, 0x47bb, 0xab, 0x52,
                0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f)

struct ICoreWebView2Deferral : public IUnknown {
    // Tells the engine that the work put off in the handler is done. Until then the request stays
    // pending, so each path must reach this call, including those that failed and set no response.
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2Deferral, 0xc10e7f7b, 0xb585, 0x46f0, 0xa6, 0x23, 0x8b, 0xef, 0xbf,
                0x3e, 0x4e, 0xe0)

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : public IUnknown {
    // Called once with the outcome. On failure the environment pointer is null, so the error code
    // has to be checked first. The pointer is borrowed for the duration of the call, and keeping
    // it takes an AddRef, for example by storing it in a smart pointer that adds a reference.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode,
                                             ICoreWebView2Environment* result) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8,
                0x4bd2, 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : public IUnknown {
    // Follows the same rules as the environment handler. The parent window may have been destroyed
    // while creation was under way, in which case an error arrives here and no controller.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode,
                                             ICoreWebView2Controller* result) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7,
                0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : public IUnknown {
    // The string is the identifier of the registered script. It belongs to the engine and is valid
    // only during the call, unlike LPWSTR* results from getters, so it must be copied if kept and
    // must not be freed.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3,
                0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)

struct ICoreWebView2ExecuteScriptCompletedHandler : public IUnknown {
    // Here the string is the script's value as JSON: the number 5 comes as 5, a string comes with
    // its quotation marks, and undefined comes as null. It has the same type and lifetime as the
    // identifier above but a different meaning, and the separate interface IDs keep the two
    // handlers apart.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xcc67, 0x4bca, 0x99, 0x23,
                0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc)

struct ICoreWebView2NavigationStartingEventHandler : public IUnknown {
    // Sender and args are borrowed pointers, as in the other event handlers below. The args
    // describe this one event, and changes to them count only if made before Invoke returns, save
    // where a deferral was taken.
    virtual HRESULT STDMETHODCALLTYPE
    Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc,
                0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3)

struct ICoreWebView2ContentLoadingEventHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ContentLoadingEventArgs* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2ContentLoadingEventHandler, 0x364471e7, 0xf2be, 0x4910, 0xbd, 0xba,
                0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b)

struct ICoreWebView2NewWindowRequestedEventHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf,
                0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51)

struct ICoreWebView2WebMessageReceivedEventHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07,
                0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2)

struct ICoreWebView2WebResourceRequestedEventHandler : public IUnknown {
    // May be called many times while a single page loads, on the thread that runs the web view, so
    // slow work here holds up the window's messages too. Taking a deferral and answering later
    // avoids that.
    virtual HRESULT STDMETHODCALLTYPE
    Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80,
                0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71)

struct ICoreWebView2WindowCloseRequestedEventHandler : public IUnknown {
    // The args parameter is a bare IUnknown because this event has no data of its own and the
    // engine passes null, so it must not be used without a check.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2WindowCloseRequestedEventHandler, 0x5c19e9e0, 0x092f, 0x486b, 0xaf,
                0xfa, 0xca, 0x82, 0x31, 0x91, 0x30, 0x39)

struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : public IUnknown {
    // Has the same signature as the window-close handler, but its own interface ID, and the engine
    // queries by ID. One class could serve both events only by answering to both IDs.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 0xe45d98b1, 0xafef,
                0x45be, 0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73)

struct ICoreWebView2FocusChangedEventHandler : public IUnknown {
    // The sender is the controller and not the web view, because focus belongs to the window side.
    // Code shared with the other event handlers cannot assume an ICoreWebView2 sender.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             IUnknown* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2FocusChangedEventHandler, 0x05ea24bd, 0x6452, 0x4926, 0x90, 0x14, 0x4b,
                0x82, 0xb4, 0x98, 0x13, 0x5d)

struct ICoreWebView2ProcessFailedEventArgs : public IUnknown {
    // The one fact that every runtime with this event supplies. WebView::processFailed receives
    // this base type, so anything beyond the kind needs a query for the second level.
    virtual HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs, 0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15,
                0x1b, 0x0f, 0xa6, 0xb8, 0xca)

struct ICoreWebView2ProcessFailedEventArgs2 : public ICoreWebView2ProcessFailedEventArgs {
    // Reached by QueryInterface on the args; a runtime that lacks this level refuses, and the
    // caller then has to make do with the kind. The query must be made inside the handler or on
    // args kept alive with a reference.
    virtual HRESULT STDMETHODCALLTYPE
    get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) = 0;                         // 4
    // The value is a signed int, so Windows status codes with the top bit set come out negative:
    // 0xC0000005 reads as -1073741819. Printing it in hexadecimal makes such codes recognisable.
    virtual HRESULT STDMETHODCALLTYPE get_ExitCode(int* exitCode) = 0;                  // 5
    // Filled in mainly for utility processes and possibly empty for others, so a message built
    // from it needs wording that also works without it. The caller frees the string.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* description) = 0;  // 6
    // Has a meaning only for failures that take frames down with them, and the result may be null
    // otherwise.
    virtual HRESULT STDMETHODCALLTYPE
    get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection** frames) = 0;  // 7
};
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs2, 0x4dab9422, 0x46fa, 0x4c3e, 0xa5, 0xd2, 0x41,
                0xd2, 0x07, 0x1d, 0x68, 0x70)

struct ICoreWebView2ProcessFailedEventHandler : public IUnknown {
    // Runs inside the engine's own event dispatch, so tearing down or rebuilding the web view from
    // here would pull objects out from under the caller. Such work belongs in a posted task, as
    // the browserExited handler in web_view.h requires.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;  // 3
};
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d,
                0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1)
