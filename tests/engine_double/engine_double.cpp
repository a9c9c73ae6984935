// A stand-in for the installed WebView2 runtime, for tests only: it exports the
// runtime's internal entry point, answers the host's calls with objects built on
// the host's own declarations, writes every call to a log, and injects engine
// events read from a command file. Never shipped.
//
// QUILL_ENGINE_DOUBLE_LOG       file the calls are appended to, one line each
// QUILL_ENGINE_DOUBLE_COMMANDS  file polled for commands, one per line, fields
//                               separated by tabs (see runCommand)
// COM objects here are destroyed by their own Release; interface bases have no
// virtual destructor by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <shlwapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/win32/webview2_abi.h"
#include "tests/engine_double/webview2_defaults.h"

namespace quill::engine_double {
namespace {

std::string utf8(const wchar_t* text) {
    if (text == nullptr) return "(null)";
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
    return out;
}

// From the process environment block, which the host writes with the wide API
// (the C runtime's copy would miss what was set after it started).
std::string environmentValue(const char* name) {
    const std::wstring wideName = widen(name);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length == 0) return "";
    std::wstring value(length, L'\0');
    GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
    value.resize(length - 1);
    return utf8(value.c_str());
}

// One line per call; line breaks and tabs inside values are escaped.
void record(const std::string& line) {
    static const std::string path = environmentValue("QUILL_ENGINE_DOUBLE_LOG");
    if (path.empty()) return;
    std::string escaped;
    for (char c : line) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fprintf(file, "%s\n", escaped.c_str());
        std::fclose(file);
    }
}

LPWSTR coString(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

// Reference counting and QueryInterface over a list of IIDs that all share the
// object's single vtable (one inheritance chain).
template <typename Base>
class Object : public Base {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(IUnknown) || offers(iid)) {
            *out = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~Object() = default;
    virtual bool offers(REFIID iid) const = 0;

  private:
    std::atomic<ULONG> count_{1};
};

template <typename T>
struct Ref {
    T* raw = nullptr;
    Ref() = default;
    explicit Ref(T* adopted) : raw(adopted) {}
    Ref(const Ref& other) : raw(other.raw) {
        if (raw) raw->AddRef();
    }
    Ref& operator=(Ref other) {
        std::swap(raw, other.raw);
        return *this;
    }
    ~Ref() {
        if (raw) raw->Release();
    }
    static Ref share(T* borrowed) {
        if (borrowed) borrowed->AddRef();
        return Ref(borrowed);
    }
    T* operator->() const { return raw; }
    explicit operator bool() const { return raw != nullptr; }
};

// Completions arrive later, as the real engine's do, through a message-only window.
class Later {
  public:
    static void run(std::function<void()> task) {
        static HWND window = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
                if (message == WM_APP + 7) {
                    std::unique_ptr<std::function<void()>> work(
                        reinterpret_cast<std::function<void()>*>(l));
                    (*work)();
                    return 0;
                }
                return DefWindowProcW(hwnd, message, w, l);
            };
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"QuillEngineDoubleLater";
            RegisterClassW(&windowClass);
            return CreateWindowW(L"QuillEngineDoubleLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        }();
        PostMessageW(window, WM_APP + 7, 0,
                     reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
    }
};

template <typename Handler>
struct Handlers {
    std::vector<Ref<Handler>> list;
    HRESULT add(Handler* handler, EventRegistrationToken* token, const char* name) {
        record(std::string("add_") + name);
        list.push_back(Ref<Handler>::share(handler));
        if (token) token->value = static_cast<INT64>(list.size());
        return S_OK;
    }
};

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

class HeaderIterator final : public Object<DefaultCoreWebView2HttpHeadersCollectionIterator<>> {
  public:
    explicit HeaderIterator(HeaderList headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        if (index_ >= headers_.size()) return E_INVALIDARG;
        *name = coString(headers_[index_].first);
        *value = coString(headers_[index_].second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        *has = index_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        ++index_;
        *has = index_ < headers_.size();
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2HttpHeadersCollectionIterator);
    }
    HeaderList headers_;
    std::size_t index_ = 0;
};

class RequestHeaders final : public Object<DefaultCoreWebView2HttpRequestHeaders<>> {
  public:
    explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
        *out = new HeaderIterator(headers_);
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2HttpRequestHeaders);
    }
    HeaderList headers_;
};

class Request final : public Object<DefaultCoreWebView2WebResourceRequest<>> {
  public:
    Request(std::wstring method, std::wstring uri, HeaderList headers, std::string body)
        : method_(std::move(method)),
          uri_(std::move(uri)),
          headers_(std::move(headers)),
          body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = coString(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        *method = coString(method_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        *content = body_.empty() ? nullptr
                                 : SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()),
                                                     static_cast<UINT>(body_.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        *headers = new RequestHeaders(headers_);
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2WebResourceRequest);
    }
    std::wstring method_, uri_;
    HeaderList headers_;
    std::string body_;
};

class Response final : public Object<DefaultCoreWebView2WebResourceResponse<>> {
  public:
    Response(IStream* content, int status, std::wstring reason, std::wstring headers)
        : content_(Ref<IStream>::share(content)),
          status_(status),
          reason_(std::move(reason)),
          headers_(std::move(headers)) {}
    std::string describe() const {
        std::string body;
        if (content_) {
            LARGE_INTEGER start{};
            content_->Seek(start, STREAM_SEEK_SET, nullptr);
            char chunk[4096];
            ULONG got = 0;
            while (SUCCEEDED(content_->Read(chunk, sizeof chunk, &got)) && got > 0) {
                body.append(chunk, got);
            }
        }
        return "status=" + std::to_string(status_) + "\treason=" + utf8(reason_.c_str()) +
               "\theaders=" + utf8(headers_.c_str()) + "\tbody=" + body;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2WebResourceResponse);
    }
    Ref<IStream> content_;
    int status_;
    std::wstring reason_, headers_;
};

class ResourceRequestedArgs;

class Deferral final : public Object<DefaultCoreWebView2Deferral<>> {
  public:
    explicit Deferral(std::function<void()> done) : done_(std::move(done)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        if (done_) std::exchange(done_, nullptr)();
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override { return iid == __uuidof(ICoreWebView2Deferral); }
    std::function<void()> done_;
};

class ResourceRequestedArgs final
    : public Object<DefaultCoreWebView2WebResourceRequestedEventArgs<>> {
  public:
    explicit ResourceRequestedArgs(Ref<Request> request) : request_(std::move(request)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        request_->AddRef();
        *out = request_.raw;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        response_ = Ref<ICoreWebView2WebResourceResponse>::share(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        deferred_ = true;
        Ref<ResourceRequestedArgs> self = Ref<ResourceRequestedArgs>::share(this);
        *out = new Deferral([self] { self->finish(); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
        return S_OK;
    }
    // After the handler returned: an undeferred request is finished at once.
    void handlerReturned() {
        if (!deferred_) finish();
    }

  private:
    void finish() {
        if (response_) {
            record("response\t" + static_cast<Response*>(response_.raw)->describe());
        } else {
            record("response\tnone");
        }
    }
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2WebResourceRequestedEventArgs);
    }
    Ref<Request> request_;
    Ref<ICoreWebView2WebResourceResponse> response_;
    bool deferred_ = false;
};

class MessageArgs final : public Object<DefaultCoreWebView2WebMessageReceivedEventArgs<>> {
  public:
    MessageArgs(std::wstring source, std::wstring text)
        : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        *value = coString(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
        *value = coString(L"\"" + text_ + L"\"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        *value = coString(text_);
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2WebMessageReceivedEventArgs);
    }
    std::wstring source_, text_;
};

class NewWindowArgs final : public Object<DefaultCoreWebView2NewWindowRequestedEventArgs<>> {
  public:
    explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = coString(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        *handled = handled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
        newWindow_ = window != nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override {
        *window = nullptr;
        return S_OK;
    }
    std::string outcome() const {
        return "handled=" + std::to_string(handled_) + "\tnewWindow=" + std::to_string(newWindow_);
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2NewWindowRequestedEventArgs);
    }
    std::wstring uri_;
    BOOL handled_ = FALSE;
    bool newWindow_ = false;
};

class NavigationArgs final : public Object<DefaultCoreWebView2NavigationStartingEventArgs<>> {
  public:
    explicit NavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = coString(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        *cancel = cancel_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel;
        return S_OK;
    }
    BOOL cancelled() const { return cancel_; }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2NavigationStartingEventArgs);
    }
    std::wstring uri_;
    BOOL cancel_ = FALSE;
};

#define QUILL_RECORD_FLAG(Interface, Name)                                     \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                \
        record(std::string("settings.put_" #Name "\t") + (value ? "1" : "0")); \
        return S_OK;                                                           \
    }

class Settings final : public Object<DefaultCoreWebView2Settings9<>> {
  public:
    QUILL_RECORD_FLAG(ICoreWebView2Settings, IsScriptEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, IsWebMessageEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, AreDefaultScriptDialogsEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, IsStatusBarEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, AreDevToolsEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, AreDefaultContextMenusEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, AreHostObjectsAllowed)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, IsZoomControlEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings, IsBuiltInErrorPageEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings3, AreBrowserAcceleratorKeysEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings4, IsPasswordAutosaveEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings4, IsGeneralAutofillEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings5, IsPinchZoomEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings6, IsSwipeNavigationEnabled)
    QUILL_RECORD_FLAG(ICoreWebView2Settings8, IsReputationCheckingRequired)
    QUILL_RECORD_FLAG(ICoreWebView2Settings9, IsNonClientRegionSupportEnabled)
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
        record("settings.put_UserAgent\t" + utf8(value));
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2Settings) || iid == __uuidof(ICoreWebView2Settings2) ||
               iid == __uuidof(ICoreWebView2Settings3) || iid == __uuidof(ICoreWebView2Settings4) ||
               iid == __uuidof(ICoreWebView2Settings5) || iid == __uuidof(ICoreWebView2Settings6) ||
               iid == __uuidof(ICoreWebView2Settings7) || iid == __uuidof(ICoreWebView2Settings8) ||
               iid == __uuidof(ICoreWebView2Settings9);
    }
};

class Profile final : public Object<DefaultCoreWebView2Profile<>> {
  public:
    HRESULT STDMETHODCALLTYPE
    put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override {
        record("profile.put_PreferredColorScheme\t" + std::to_string(static_cast<int>(value)));
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override { return iid == __uuidof(ICoreWebView2Profile); }
};

class WebView final : public Object<DefaultCoreWebView2_22<>> {
  public:
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        record("get_Settings");
        *out = new Settings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        *uri = coString(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        record("Navigate\t" + utf8(uri));
        source_ = uri;
        for (auto& handler : navigationStarting.list) {
            Ref<NavigationArgs> args(new NavigationArgs(source_));
            const HRESULT result = handler->Invoke(this, args.raw);
            record("navigation-starting\tresult=" + std::to_string(result) +
                   "\tcancel=" + std::to_string(args->cancelled()));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return navigationStarting.add(h, t, "NavigationStarting");
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        record("AddScriptToExecuteOnDocumentCreated\t" + utf8(script));
        Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held =
            Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
        const std::wstring id = std::to_wstring(++scripts_);
        Later::run([held, id] {
            record("script-added\t" + utf8(id.c_str()));
            held->Invoke(S_OK, id.c_str());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        record("ExecuteScript\t" + utf8(script));
        if (handler) {
            Ref<ICoreWebView2ExecuteScriptCompletedHandler> held =
                Ref<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
            Later::run([held] { held->Invoke(S_OK, L"null"); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        record("PostWebMessageAsString\t" + utf8(text));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        record("PostWebMessageAsJson\t" + utf8(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return webMessage.add(h, t, "WebMessageReceived");
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return newWindow.add(h, t, "NewWindowRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* h,
        EventRegistrationToken* t) override {
        return fullScreen.add(h, t, "ContainsFullScreenElementChanged");
    }
    HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
        *value = containsFullScreen;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
        return resourceRequested.add(h, t, "WebResourceRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        record("AddWebResourceRequestedFilter\t" + utf8(uri) + "\t" + std::to_string(context));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
        ICoreWebView2WindowCloseRequestedEventHandler* h, EventRegistrationToken* t) override {
        return closeRequested.add(h, t, "WindowCloseRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** out) override {
        record("get_Profile");
        *out = new Profile();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(kinds));
        record("AddWebResourceRequestedFilterWithRequestSourceKinds\t" + utf8(uri) + "\t" +
               std::to_string(context) + "\t" + hex);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) override {
        return S_OK;
    }

    Handlers<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> webMessage;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindow;
    Handlers<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreen;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> resourceRequested;
    Handlers<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested;
    BOOL containsFullScreen = FALSE;
    std::wstring source_;

  private:
    bool offers(REFIID iid) const override {
        static const IID chain[] = {
            __uuidof(ICoreWebView2),    __uuidof(ICoreWebView2_2),  __uuidof(ICoreWebView2_3),
            __uuidof(ICoreWebView2_4),  __uuidof(ICoreWebView2_5),  __uuidof(ICoreWebView2_6),
            __uuidof(ICoreWebView2_7),  __uuidof(ICoreWebView2_8),  __uuidof(ICoreWebView2_9),
            __uuidof(ICoreWebView2_10), __uuidof(ICoreWebView2_11), __uuidof(ICoreWebView2_12),
            __uuidof(ICoreWebView2_13), __uuidof(ICoreWebView2_14), __uuidof(ICoreWebView2_15),
            __uuidof(ICoreWebView2_16), __uuidof(ICoreWebView2_17), __uuidof(ICoreWebView2_18),
            __uuidof(ICoreWebView2_19), __uuidof(ICoreWebView2_20), __uuidof(ICoreWebView2_21),
            __uuidof(ICoreWebView2_22)};
        for (const auto& id : chain) {
            if (iid == id) return true;
        }
        return false;
    }
    int scripts_ = 0;
};

class ControllerOptions final : public Object<DefaultCoreWebView2ControllerOptions<>> {
  public:
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) override {
        *value = coString(L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) override {
        record("controllerOptions.put_ProfileName\t" + utf8(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
        *value = privateMode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
        record("controllerOptions.put_IsInPrivateModeEnabled\t" + std::to_string(value));
        privateMode = value;
        return S_OK;
    }
    BOOL privateMode = FALSE;

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2ControllerOptions);
    }
};

class Controller;
Controller* liveController = nullptr;

class Controller final : public Object<DefaultCoreWebView2Controller4<>> {
  public:
    Controller(HWND parent, Ref<WebView> view)
        : parent_(parent), top_(GetAncestor(parent, GA_ROOT)), view_(std::move(view)) {
        // The engine's own window, a child of the host's container.
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillEngineDoubleView";
        RegisterClassW(&windowClass);
        RECT client{};
        GetClientRect(parent, &client);
        child_ =
            CreateWindowW(L"QuillEngineDoubleView", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                          client.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        liveController = this;
    }
    ~Controller() override {
        if (liveController == this) liveController = nullptr;
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) override {
        *value = visible_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        record("controller.put_IsVisible\t" + std::to_string(value));
        visible_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
        *bounds = bounds_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        record("controller.put_Bounds\t" + std::to_string(bounds.left) + " " +
               std::to_string(bounds.top) + " " + std::to_string(bounds.right) + " " +
               std::to_string(bounds.bottom));
        bounds_ = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        record("controller.MoveFocus\t" + std::to_string(static_cast<int>(reason)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* h,
                                           EventRegistrationToken* t) override {
        return gotFocus.add(h, t, "GotFocus");
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* h,
                                            EventRegistrationToken* t) override {
        return lostFocus.add(h, t, "LostFocus");
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        *parent = parent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        record("controller.NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        record("controller.Close");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        record("controller.get_CoreWebView2");
        view_->AddRef();
        *out = view_.raw;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
        *value = allowDrop_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
        record("controller.put_AllowExternalDrop\t" + std::to_string(value));
        allowDrop_ = value;
        return S_OK;
    }

    void runCommand(const std::vector<std::string>& fields);

    Handlers<ICoreWebView2FocusChangedEventHandler> gotFocus;
    Handlers<ICoreWebView2FocusChangedEventHandler> lostFocus;

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2Controller) ||
               iid == __uuidof(ICoreWebView2Controller2) ||
               iid == __uuidof(ICoreWebView2Controller3) ||
               iid == __uuidof(ICoreWebView2Controller4);
    }
    HWND parent_;
    HWND top_;  // kept: the container may be gone when the window is closed
    HWND child_ = nullptr;
    Ref<WebView> view_;
    BOOL visible_ = FALSE;
    BOOL allowDrop_ = TRUE;
    RECT bounds_{};
};

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
           " " + std::to_string(r.bottom);
}

// Commands (tab-separated fields):
//   request METHOD URL BODY [HEADER: VALUE]...   a page request to the web view
//   message TEXT                                 a web message from the current document
//   focus got|lost                               the engine gains or loses focus
//   fullscreen 1|0                               an element enters or leaves full screen
//   newwindow URL                                the page asks for a new window
//   closerequest                                 the page closes itself
//   resize WIDTH HEIGHT                          resizes the host's top-level window
//   geometry                                     records the top-level window and monitor
//   close                                        asks the top-level window to close
void Controller::runCommand(const std::vector<std::string>& fields) {
    const std::string& name = fields[0];
    WebView& view = *view_.raw;
    HWND top = top_;
    record("command\t" + name);
    if (name == "request" && fields.size() >= 4) {
        HeaderList headers;
        for (std::size_t i = 4; i < fields.size(); ++i) {
            const auto colon = fields[i].find(": ");
            if (colon == std::string::npos) continue;
            headers.emplace_back(widen(fields[i].substr(0, colon)),
                                 widen(fields[i].substr(colon + 2)));
        }
        Ref<Request> request(new Request(widen(fields[1]), widen(fields[2]), headers, fields[3]));
        for (auto& handler : view.resourceRequested.list) {
            Ref<ResourceRequestedArgs> args(new ResourceRequestedArgs(request));
            handler->Invoke(&view, args.raw);
            args->handlerReturned();
        }
    } else if (name == "message" && fields.size() >= 2) {
        for (auto& handler : view.webMessage.list) {
            Ref<MessageArgs> args(new MessageArgs(view.source_, widen(fields[1])));
            handler->Invoke(&view, args.raw);
        }
    } else if (name == "focus" && fields.size() >= 2) {
        auto& list = fields[1] == "got" ? gotFocus.list : lostFocus.list;
        for (auto& handler : list) handler->Invoke(this, nullptr);
    } else if (name == "fullscreen" && fields.size() >= 2) {
        view.containsFullScreen = fields[1] == "1";
        for (auto& handler : view.fullScreen.list) handler->Invoke(&view, nullptr);
    } else if (name == "newwindow" && fields.size() >= 2) {
        for (auto& handler : view.newWindow.list) {
            Ref<NewWindowArgs> args(new NewWindowArgs(widen(fields[1])));
            handler->Invoke(&view, args.raw);
            record("newwindow-outcome\t" + args->outcome());
        }
    } else if (name == "closerequest") {
        for (auto& handler : view.closeRequested.list) handler->Invoke(&view, nullptr);
        record(std::string("container-alive\t") + (IsWindow(parent_) ? "1" : "0") +
               "\ttop-alive\t" + (IsWindow(top) ? "1" : "0"));
    } else if (name == "resize" && fields.size() >= 3) {
        SetWindowPos(top, nullptr, 0, 0, std::stoi(fields[1]), std::stoi(fields[2]),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (name == "geometry") {
        RECT window{};
        GetWindowRect(top, &window);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &monitor);
        const LONG_PTR style = GetWindowLongPtrW(top, GWL_STYLE);
        record("geometry\twindow=" + rectText(window) + "\tmonitor=" + rectText(monitor.rcMonitor) +
               "\tcaption=" + ((style & WS_CAPTION) == WS_CAPTION ? "1" : "0"));
    } else if (name == "close") {
        PostMessageW(top, WM_CLOSE, 0, 0);
    }
}

// Reads commands appended to the command file since the last look.
void CALLBACK pollCommands(HWND, UINT, UINT_PTR, DWORD) {
    static const std::string path = environmentValue("QUILL_ENGINE_DOUBLE_COMMANDS");
    static long offset = 0;
    static std::string partial;
    if (path.empty() || liveController == nullptr) return;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    std::fseek(file, offset, SEEK_SET);
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) partial.append(chunk, got);
    offset = std::ftell(file);
    std::fclose(file);
    std::size_t end = 0;
    while ((end = partial.find('\n')) != std::string::npos) {
        std::string line = partial.substr(0, end);
        partial.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::size_t start = 0, tab = 0;
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        Ref<Controller> keep = Ref<Controller>::share(liveController);
        keep->runCommand(fields);
        if (liveController == nullptr) break;
    }
}

class Environment final : public Object<DefaultCoreWebView2Environment10<>> {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        record("CreateCoreWebView2Controller\t" + className(parent));
        return complete(parent, handler);
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** out) override {
        *out = new Response(content, status, reason ? reason : L"", headers ? headers : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        *version = coString(L"143.0.3650.58");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** out) override {
        record("CreateCoreWebView2ControllerOptions");
        *out = new ControllerOptions();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        BOOL privateMode = TRUE;
        if (options) options->get_IsInPrivateModeEnabled(&privateMode);
        record("CreateCoreWebView2ControllerWithOptions\t" + className(parent) +
               "\tprivate=" + std::to_string(privateMode));
        return complete(parent, handler);
    }

  private:
    static std::string className(HWND window) {
        wchar_t name[128] = {};
        GetClassNameW(window, name, 128);
        RECT client{};
        GetClientRect(window, &client);
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        return utf8(name) + "\tsize=" + std::to_string(client.right) + "x" +
               std::to_string(client.bottom) + "\tchild=" + ((style & WS_CHILD) ? "1" : "0") +
               "\tvisible=" + ((style & WS_VISIBLE) ? "1" : "0");
    }
    HRESULT complete(HWND parent,
                     ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
        auto held = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
        Later::run([held, parent] {
            Ref<WebView> view(new WebView());
            Ref<Controller> controller(new Controller(parent, view));
            SetTimer(nullptr, 0, 50, pollCommands);
            held->Invoke(S_OK, controller.raw);
        });
        return S_OK;
    }
    bool offers(REFIID iid) const override {
        if (!environmentValue("QUILL_ENGINE_DOUBLE_WITHOUT_ENVIRONMENT10").empty() &&
            iid == __uuidof(ICoreWebView2Environment10)) {
            return false;
        }
        static const IID chain[] = {
            __uuidof(ICoreWebView2Environment),  __uuidof(ICoreWebView2Environment2),
            __uuidof(ICoreWebView2Environment3), __uuidof(ICoreWebView2Environment4),
            __uuidof(ICoreWebView2Environment5), __uuidof(ICoreWebView2Environment6),
            __uuidof(ICoreWebView2Environment7), __uuidof(ICoreWebView2Environment8),
            __uuidof(ICoreWebView2Environment9), __uuidof(ICoreWebView2Environment10)};
        for (const auto& id : chain) {
            if (iid == id) return true;
        }
        return false;
    }
};

template <typename Interface>
Ref<Interface> query(IUnknown* object) {
    Interface* raw = nullptr;
    if (object == nullptr ||
        FAILED(object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(&raw)))) {
        return Ref<Interface>();
    }
    return Ref<Interface>(raw);
}

std::string takeText(HRESULT result, LPWSTR text) {
    std::string value = SUCCEEDED(result) ? utf8(text) : "(failed)";
    CoTaskMemFree(text);
    return value;
}

template <typename Interface, typename Value>
std::string readValue(IUnknown* options, HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*)) {
    auto typed = query<Interface>(options);
    if (!typed) return "(no interface)";
    Value value{};
    if (FAILED((typed.raw->*getter)(&value))) return "(failed)";
    return std::to_string(static_cast<long long>(value));
}

template <typename Interface>
std::string readText(IUnknown* options, HRESULT (STDMETHODCALLTYPE Interface::*getter)(LPWSTR*)) {
    auto typed = query<Interface>(options);
    if (!typed) return "(no interface)";
    LPWSTR text = nullptr;
    const HRESULT result = (typed.raw->*getter)(&text);
    return takeText(result, text);
}

void recordOptions(IUnknown* options) {
    using O1 = ICoreWebView2EnvironmentOptions;
    record("option.AdditionalBrowserArguments\t" +
           readText<O1>(options, &O1::get_AdditionalBrowserArguments));
    record("option.Language\t" + readText<O1>(options, &O1::get_Language));
    record("option.TargetCompatibleBrowserVersion\t" +
           readText<O1>(options, &O1::get_TargetCompatibleBrowserVersion));
    record("option.AllowSingleSignOnUsingOSPrimaryAccount\t" +
           readValue<O1, BOOL>(options, &O1::get_AllowSingleSignOnUsingOSPrimaryAccount));
    record("option.ExclusiveUserDataFolderAccess\t" +
           readValue<ICoreWebView2EnvironmentOptions2, BOOL>(
               options, &ICoreWebView2EnvironmentOptions2::get_ExclusiveUserDataFolderAccess));
    record("option.IsCustomCrashReportingEnabled\t" +
           readValue<ICoreWebView2EnvironmentOptions3, BOOL>(
               options, &ICoreWebView2EnvironmentOptions3::get_IsCustomCrashReportingEnabled));
    if (auto schemes = query<ICoreWebView2EnvironmentOptions4>(options)) {
        UINT32 count = 99;
        ICoreWebView2CustomSchemeRegistration** list = nullptr;
        schemes->GetCustomSchemeRegistrations(&count, &list);
        record("option.CustomSchemeRegistrations\t" + std::to_string(count));
        CoTaskMemFree(list);
    } else {
        record("option.CustomSchemeRegistrations\t(no interface)");
    }
    record("option.EnableTrackingPrevention\t" +
           readValue<ICoreWebView2EnvironmentOptions5, BOOL>(
               options, &ICoreWebView2EnvironmentOptions5::get_EnableTrackingPrevention));
    record("option.AreBrowserExtensionsEnabled\t" +
           readValue<ICoreWebView2EnvironmentOptions6, BOOL>(
               options, &ICoreWebView2EnvironmentOptions6::get_AreBrowserExtensionsEnabled));
    record("option.ChannelSearchKind\t" +
           readValue<ICoreWebView2EnvironmentOptions7, COREWEBVIEW2_CHANNEL_SEARCH_KIND>(
               options, &ICoreWebView2EnvironmentOptions7::get_ChannelSearchKind));
    record("option.ReleaseChannels\t" +
           readValue<ICoreWebView2EnvironmentOptions7, COREWEBVIEW2_RELEASE_CHANNELS>(
               options, &ICoreWebView2EnvironmentOptions7::get_ReleaseChannels));
    record("option.ScrollBarStyle\t" +
           readValue<ICoreWebView2EnvironmentOptions8, COREWEBVIEW2_SCROLLBAR_STYLE>(
               options, &ICoreWebView2EnvironmentOptions8::get_ScrollBarStyle));
}

}  // namespace
}  // namespace quill::engine_double

using namespace quill::engine_double;

extern "C" __declspec(dllexport) HRESULT WINAPI CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
    const DWORD attributes = GetFileAttributesW(userDataFolder);
    record(std::string("CreateWebViewEnvironmentWithOptionsInternal\tcheck=") +
           (checkRunningInstance ? "1" : "0") + "\truntimeType=" + std::to_string(runtimeType) +
           "\tuserDataFolder=" + utf8(userDataFolder) + "\tfolderExists=" +
           (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? "1"
                : "0"));
    record(std::string("environment-variable\tWEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS\t") +
           environmentValue("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"));
    recordOptions(options);
    auto held = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(completed);
    Later::run([held] {
        Ref<Environment> environment(new Environment());
        held->Invoke(S_OK, environment.raw);
    });
    return S_OK;
}
