// A stand-in for the installed WebView2 runtime, for tests only: it exports the
// runtime's internal entry point, answers the host's calls with objects built on
// the host's own declarations, writes every call to a log, and injects engine
// events read from a command file. Never shipped.
//
// QUILL_ENGINE_DOUBLE_LOG       file the calls are appended to, one line each
// QUILL_ENGINE_DOUBLE_COMMANDS  file polled for commands, one per line, fields
//                               separated by tabs (see runCommand)
// QUILL_ENGINE_DOUBLE_LATE_COMPLETION  when set, the first page-start script's
//                               completion comes after the host's wait for it has
//                               ended (a quit request ends it), when the controller
//                               closes
// QUILL_ENGINE_DOUBLE_HOLD_FIRST_COMMIT  when set, the first navigation starts and
//                               commits only on the "commit" command
// QUILL_ENGINE_DOUBLE_FAIL      one engine call made to fail:
//                               Interface::Method[#N][=HRESULT|null]; #N fails only
//                               the N-th call (every call without it), the value is
//                               the HRESULT returned (E_FAIL without it) or "null"
//                               for a getter that succeeds with a null out-parameter
//
// It is strict where the real engine is: events and completions come later through
// the message loop, never inside the call that caused them; navigations start, then
// commit (or never do); only requests matching a registered filter reach the host;
// a child frame's messages are not raised on the web view. Every call is counted
// and checked for the thread that created the environment, every object it hands
// out is counted by type, and at process exit it writes
//   engine double: N calls, F failures injected, L objects live at exit, T calls off the main
//   thread
// COM objects here are destroyed by their own Release; interface bases have no
// virtual destructor by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <windows.h>
// windows.h first: these need its types.
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engines/webview2/webview2_abi.h"
#include "tests/engine_double/stream_stub.h"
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

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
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

// One line per call; line breaks inside values are escaped. Written with the
// system's own calls, which also work while the process is ending.
void record(const std::string& line) {
    static const std::wstring path = widen(environmentValue("QUILL_ENGINE_DOUBLE_LOG"));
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
    escaped += '\n';
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, escaped.data(), static_cast<DWORD>(escaped.size()), &written, nullptr);
    CloseHandle(file);
}

// A getter made to succeed with a null out-parameter (a success code of our own).
constexpr HRESULT kNullOut = 0x00000777;

// The double's own bookkeeping: calls, injected failures, threads, live objects.
// Never destroyed: it is read while the process ends.
class Ledger {
  public:
    static Ledger& get() {
        static Ledger* ledger = new Ledger();
        return *ledger;
    }

    // The thread that created the environment owns every engine object.
    void setMainThread() {
        std::lock_guard hold(lock_);
        if (mainThread_ == 0) mainThread_ = GetCurrentThreadId();
    }

    // Every engine call starts here: S_OK to go on, else what the call returns.
    HRESULT call(const std::string& name) {
        std::lock_guard hold(lock_);
        ++calls_;
        checkThread(name);
        names_.insert(name);
        const long nth = ++countByName_[name];
        if (name != failName_ || (failNth_ != 0 && nth != failNth_)) return S_OK;
        ++injected_;
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(failResult_));
        record("injected\t" + name + "#" + std::to_string(nth) + "\t" +
               (failResult_ == kNullOut ? "null" : text));
        return failResult_;
    }

    // Reference counting and interface queries: thread checked, not counted.
    void touch(const char* what) {
        std::lock_guard hold(lock_);
        checkThread(what);
    }

    void born(const std::string& type) {
        std::lock_guard hold(lock_);
        ++live_[type];
    }
    void died(const std::string& type) {
        std::lock_guard hold(lock_);
        if (--live_[type] == 0) live_.erase(type);
    }

    void writeSummary() {
        std::lock_guard hold(lock_);
        long live = 0;
        std::string byType;
        for (const auto& [type, count] : live_) {
            live += count;
            byType += " " + type + "=" + std::to_string(count);
        }
        std::string called;
        for (const auto& name : names_) called += " " + name;
        record("engine double calls:" + called);
        if (live != 0) record("engine double live objects:" + byType);
        record("engine double: " + std::to_string(calls_) + " calls, " + std::to_string(injected_) +
               " failures injected, " + std::to_string(live) + " objects live at exit, " +
               std::to_string(offThread_) + " calls off the main thread");
    }

  private:
    Ledger() {
        // Interface::Method[#N][=HRESULT|null]
        std::string failure = environmentValue("QUILL_ENGINE_DOUBLE_FAIL");
        if (failure.empty()) return;
        if (const auto equals = failure.find('='); equals != std::string::npos) {
            const std::string value = failure.substr(equals + 1);
            failResult_ = value == "null"
                              ? kNullOut
                              : static_cast<HRESULT>(std::strtoul(value.c_str(), nullptr, 0));
            failure.resize(equals);
        }
        if (const auto hash = failure.find('#'); hash != std::string::npos) {
            failNth_ = std::strtol(failure.c_str() + hash + 1, nullptr, 10);
            failure.resize(hash);
        }
        failName_ = failure;
    }

    void checkThread(const std::string& what) {
        if (mainThread_ == 0 || GetCurrentThreadId() == mainThread_) return;
        ++offThread_;
        record("off-main-thread\t" + what);
    }

    std::mutex lock_;
    DWORD mainThread_ = 0;
    long calls_ = 0, injected_ = 0, offThread_ = 0;
    std::map<std::string, long> live_;
    std::map<std::string, long> countByName_;
    std::set<std::string> names_;
    std::string failName_;
    long failNth_ = 0;
    HRESULT failResult_ = E_FAIL;
};

// The result an engine completion reports; failures are injected as for calls.
HRESULT completionResult(const std::string& name) {
    return Ledger::get().call(name);
}

// Opens every engine method: counts the call, checks its thread, injects a failure.
#define ENGINE_CALL(name)                                                 \
    do {                                                                  \
        const HRESULT injected_ = Ledger::get().call(name);               \
        if (injected_ != S_OK && injected_ != kNullOut) return injected_; \
    } while (false)

// The same for a getter, which can also be made to answer a null pointer.
#define ENGINE_GETTER(name, out)                            \
    do {                                                    \
        const HRESULT injected_ = Ledger::get().call(name); \
        if (injected_ == kNullOut) {                        \
            *(out) = nullptr;                               \
            return S_OK;                                    \
        }                                                   \
        if (injected_ != S_OK) return injected_;            \
    } while (false)

// The runtime's browser process behind one environment and everything made from it.
struct BrowserProcess {
    bool exited = false;
};

// One web view's life: its browser process, and whether its controller is closed
// (by Close, or by its browser process exiting).
struct ViewLife {
    std::shared_ptr<BrowserProcess> browser = std::make_shared<BrowserProcess>();
    bool closed = false;
    // What a call on the web view's objects answers now: after Close, or once the
    // browser process has exited, every call fails, and the runtime's calls fail
    // then with HRESULT_FROM_WIN32(ERROR_INVALID_STATE).
    HRESULT refusal(const std::string& name) const {
        const char* why = browser->exited ? "browser-exited" : closed ? "closed" : nullptr;
        if (why == nullptr) return S_OK;
        record("refused\t" + name + "\t" + why);
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
};

// An engine call on an object of a web view (or environment) whose life may be over.
#define LIVE_CALL(name)                                                                       \
    do {                                                                                      \
        ENGINE_CALL(name);                                                                    \
        if (const HRESULT refused_ = life_->refusal(name); refused_ != S_OK) return refused_; \
    } while (false)

#define LIVE_GETTER(name, out)                                                 \
    do {                                                                       \
        ENGINE_GETTER(name, out);                                              \
        if (const HRESULT refused_ = life_->refusal(name); refused_ != S_OK) { \
            *(out) = nullptr;                                                  \
            return refused_;                                                   \
        }                                                                      \
    } while (false)

// The type an Object<Base> stands for, from the compiler's own name for it.
template <typename Base>
std::string typeLabel() {
    const std::string text = __PRETTY_FUNCTION__;
    const auto from = text.find("Base = ");
    if (from == std::string::npos) return "object";
    std::string label = text.substr(from + 7);
    label.resize(std::min(label.find_first_of("<;]"), label.size()));
    for (const char* prefix : {"quill::engine_double::", "Default"}) {
        if (label.starts_with(prefix)) label.erase(0, std::strlen(prefix));
    }
    return label;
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
    Object() { Ledger::get().born(typeLabel<Base>()); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        Ledger::get().touch("QueryInterface");
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(IUnknown) || offers(iid)) {
            *out = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        Ledger::get().touch("AddRef");
        return ++count_;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        Ledger::get().touch("Release");
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~Object() { Ledger::get().died(typeLabel<Base>()); }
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

// The runtime delivers its events and completions one at a time: a host handler
// that pumps a nested message loop while one runs would be given the next inside
// it. The double records each such delivery as a fault of the host
// ("re-entered", then what was delivered); the tests require none.
class Delivery {
  public:
    static void run(const std::string& what, const std::function<void()>& work) {
        if (depth_ > 0) record("re-entered\t" + what);
        ++depth_;
        work();
        --depth_;
    }
    // Around the double's own modal loops (OLE's drag loop), which are not the host's.
    class Outside {
      public:
        Outside() : saved_(std::exchange(depth_, 0)) {}
        ~Outside() { depth_ = saved_; }
        Outside(const Outside&) = delete;
        Outside& operator=(const Outside&) = delete;

      private:
        int saved_;
    };

  private:
    static inline int depth_ = 0;  // main thread only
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
                    Delivery::run("a completion or event", *work);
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
    // A snapshot: a handler may add or remove handlers while it runs.
    std::vector<Ref<Handler>> current() const { return list; }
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
        ENGINE_CALL("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
        if (index_ >= headers_.size()) return E_INVALIDARG;
        *name = coString(headers_[index_].first);
        *value = coString(headers_[index_].second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        ENGINE_CALL("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
        *has = index_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        ENGINE_CALL("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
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
        ENGINE_GETTER("ICoreWebView2HttpRequestHeaders::GetIterator", out);
        *out = new HeaderIterator(headers_);
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2HttpRequestHeaders);
    }
    HeaderList headers_;
};

// A request body the engine cannot read whole: every read fails, or the stream
// ends at half the size it reports.
class BrokenStream final : public Object<test_support::ReadOnlyStreamStub> {
  public:
    BrokenStream(std::string bytes, bool endsShort) : bytes_(std::move(bytes)), short_(endsShort) {}
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG want, ULONG* got) override {
        if (!short_) return E_FAIL;
        const std::size_t end = bytes_.size() / 2;
        const std::size_t count = std::min<std::size_t>(want, end - position_);
        std::memcpy(into, bytes_.data() + position_, count);
        position_ += count;
        if (got) *got = static_cast<ULONG>(count);
        return count < want ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override {
        *status = STATSTG{};
        status->type = STGTY_STREAM;
        status->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(IStream) || iid == __uuidof(ISequentialStream);
    }
    std::string bytes_;
    bool short_;
    std::size_t position_ = 0;
};

class Request final : public Object<DefaultCoreWebView2WebResourceRequest<>> {
  public:
    Request(std::wstring method, std::wstring uri, HeaderList headers, std::string body)
        : method_(std::move(method)),
          uri_(std::move(uri)),
          headers_(std::move(headers)),
          body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        ENGINE_CALL("ICoreWebView2WebResourceRequest::get_Uri");
        *uri = coString(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        ENGINE_CALL("ICoreWebView2WebResourceRequest::get_Method");
        *method = coString(method_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        ENGINE_GETTER("ICoreWebView2WebResourceRequest::get_Content", content);
        if (body_.empty() || body_.starts_with("!no-stream")) {
            // The runtime hands some non-empty bodies over as no stream at all.
            *content = nullptr;
        } else if (body_.starts_with("!failing-stream")) {
            *content = new BrokenStream(body_, false);
        } else if (body_.starts_with("!short-stream")) {
            *content = new BrokenStream(body_, true);
        } else {
            *content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()),
                                         static_cast<UINT>(body_.size()));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        ENGINE_GETTER("ICoreWebView2WebResourceRequest::get_Headers", headers);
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

    int status() const { return status_; }
    // The value of the first header of that name (letter case aside), or nullopt.
    std::optional<std::string> header(const std::string& name) const {
        const std::string text = utf8(headers_.c_str());
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            const auto colon = line.find(':');
            if (colon != std::string::npos && lowered(line.substr(0, colon)) == lowered(name)) {
                const auto first = line.find_first_not_of(' ', colon + 1);
                return first == std::string::npos ? "" : line.substr(first);
            }
            start = end + 2;
        }
        return std::nullopt;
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

bool wildcardMatch(const wchar_t* pattern, const wchar_t* text) {
    if (*pattern == L'\0') return *text == L'\0';
    if (*pattern == L'*') {
        for (const wchar_t* rest = text;; ++rest) {
            if (wildcardMatch(pattern + 1, rest)) return true;
            if (*rest == L'\0') return false;
        }
    }
    return towlower(*pattern) == towlower(*text) && *text != L'\0' &&
           wildcardMatch(pattern + 1, text + 1);
}

class Deferral final : public Object<DefaultCoreWebView2Deferral<>> {
  public:
    explicit Deferral(std::function<void()> done) : done_(std::move(done)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        ENGINE_CALL("ICoreWebView2Deferral::Complete");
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
    // What happens when the request ends: the response given (null for none), or
    // nothing when it was dropped. A page's fetch follows it (see Fetch).
    using Ended = std::function<void(const Response* response)>;
    explicit ResourceRequestedArgs(Ref<Request> request, std::string label = "response",
                                   Ended ended = nullptr)
        : request_(std::move(request)), label_(std::move(label)), ended_(std::move(ended)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        ENGINE_GETTER("ICoreWebView2WebResourceRequestedEventArgs::get_Request", out);
        request_->AddRef();
        *out = request_.raw;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        ENGINE_CALL("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
        response_ = Ref<ICoreWebView2WebResourceResponse>::share(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        ENGINE_GETTER("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral", out);
        deferred_ = true;
        Ref<ResourceRequestedArgs> self = Ref<ResourceRequestedArgs>::share(this);
        *out = new Deferral([self] { self->finish(); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
        ENGINE_CALL("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
        return S_OK;
    }
    ~ResourceRequestedArgs() override {
        // Deferred and never completed: the host let the request go unanswered.
        if (deferred_ && !finished_) record(label_ + "\tdropped");
    }
    // After the handler returned: an undeferred request is finished at once.
    void handlerReturned() {
        if (!deferred_) finish();
    }

  private:
    void finish() {
        finished_ = true;
        const Response* response = static_cast<Response*>(response_.raw);
        record(label_ + "\t" + (response ? response->describe() : std::string("none")));
        if (ended_) std::exchange(ended_, nullptr)(response);
    }
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2WebResourceRequestedEventArgs);
    }
    Ref<Request> request_;
    std::string label_;
    Ended ended_;
    Ref<ICoreWebView2WebResourceResponse> response_;
    bool deferred_ = false;
    bool finished_ = false;
};

class MessageArgs final : public Object<DefaultCoreWebView2WebMessageReceivedEventArgs<>> {
  public:
    MessageArgs(std::wstring source, std::wstring text)
        : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        ENGINE_CALL("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
        *value = coString(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
        ENGINE_CALL("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
        *value = coString(L"\"" + text_ + L"\"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        ENGINE_CALL("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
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
        ENGINE_CALL("ICoreWebView2NewWindowRequestedEventArgs::get_Uri");
        *uri = coString(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        ENGINE_CALL("ICoreWebView2NewWindowRequestedEventArgs::put_Handled");
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        ENGINE_CALL("ICoreWebView2NewWindowRequestedEventArgs::get_Handled");
        *handled = handled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
        ENGINE_CALL("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow");
        newWindow_ = window != nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override {
        ENGINE_CALL("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow");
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
        ENGINE_CALL("ICoreWebView2NavigationStartingEventArgs::get_Uri");
        *uri = coString(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        ENGINE_CALL("ICoreWebView2NavigationStartingEventArgs::get_Cancel");
        *cancel = cancel_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        ENGINE_CALL("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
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

// The content-loading event's arguments, which the host never reads.
class ContentLoadingArgs final : public Object<IUnknown> {
  private:
    bool offers(REFIID) const override { return false; }
};

#define QUILL_RECORD_FLAG(Interface, Name)                                     \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                \
        ENGINE_CALL(#Interface "::put_" #Name);                                \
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
        ENGINE_CALL("ICoreWebView2Settings2::put_UserAgent");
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
        ENGINE_CALL("ICoreWebView2Profile::put_PreferredColorScheme");
        record("profile.put_PreferredColorScheme\t" + std::to_string(static_cast<int>(value)));
        return S_OK;
    }

  private:
    bool offers(REFIID iid) const override { return iid == __uuidof(ICoreWebView2Profile); }
};

// A process of the engine failed: the kind, and the newer arguments' details.
class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs2> {
  public:
    ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exitCode)
        : kind_(kind), reason_(reason), exitCode_(exitCode) {}
    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        ENGINE_CALL("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind");
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
        ENGINE_CALL("ICoreWebView2ProcessFailedEventArgs2::get_Reason");
        *reason = reason_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ExitCode(int* exitCode) override {
        ENGINE_CALL("ICoreWebView2ProcessFailedEventArgs2::get_ExitCode");
        *exitCode = exitCode_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* description) override {
        ENGINE_CALL("ICoreWebView2ProcessFailedEventArgs2::get_ProcessDescription");
        *description = coString(L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection** frames) override {
        ENGINE_GETTER("ICoreWebView2ProcessFailedEventArgs2::get_FrameInfosForFailedProcess",
                      frames);
        // The frames are not modelled: no collection.
        *frames = nullptr;
        return E_NOTIMPL;
    }

  private:
    bool offers(REFIID iid) const override {
        return iid == __uuidof(ICoreWebView2ProcessFailedEventArgs) ||
               iid == __uuidof(ICoreWebView2ProcessFailedEventArgs2);
    }
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
    int exitCode_;
};

// Completes a page-start script as aborted under a guard band of stack: the frame
// that waited for the completion has returned, and its memory now lies in this
// band. A completion that writes into the waiting frame instead of state of its
// own changes the band. False when it did.
__attribute__((noinline)) bool completeWatchingTheStack(
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    constexpr unsigned char kMark = 0xA5;
    volatile unsigned char band[64 * 1024];
    for (auto& byte : band) byte = kMark;
    handler->Invoke(E_ABORT, nullptr);
    bool intact = true;
    for (const auto& byte : band) intact = intact && byte == kMark;
    return intact;
}

class WebView final : public Object<DefaultCoreWebView2_22<>> {
  public:
    explicit WebView(std::shared_ptr<ViewLife> life) : life_(std::move(life)) {}
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        LIVE_GETTER("ICoreWebView2::get_Settings", out);
        record("get_Settings");
        *out = new Settings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        LIVE_CALL("ICoreWebView2::get_Source");
        *uri = coString(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        LIVE_CALL("ICoreWebView2::Navigate");
        record("Navigate\t" + utf8(uri));
        // The first navigation's commit can be held, so that a test acts between
        // its start and its commit.
        const bool hold =
            documents_ == 0 && !environmentValue("QUILL_ENGINE_DOUBLE_HOLD_FIRST_COMMIT").empty();
        navigate(uri, hold ? Commit::Held : Commit::Now);
        return S_OK;
    }

    // A document of the given HTML, whose origin is about:blank: logged on one
    // line (line breaks as \n), then navigated to as any address.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        LIVE_CALL("ICoreWebView2::NavigateToString");
        std::string text = utf8(html);
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
            text.replace(at, 1, "\\n");
        }
        record("NavigateToString\t" + text);
        navigate(L"about:blank", Commit::Now);
        return S_OK;
    }

    // Whether and when a navigation replaces the document.
    enum class Commit { Now, Held, Never };

    // A navigation as the engine runs it, after the call that asked for it: it
    // starts, and then either commits a new document or (a download, a 204 answer,
    // an external scheme) never does. A held one commits on commitHeld(); until
    // then the old document stays, and the page's requests meanwhile fall between
    // the start and the commit. Scripts asked for after the start run in the new
    // document as it commits.
    void navigate(std::wstring uri, Commit commit) {
        Ref<WebView> self = Ref<WebView>::share(this);
        Later::run([self, uri, commit] {
            BOOL cancelled = FALSE;
            for (auto& handler : self->navigationStarting.current()) {
                Ref<NavigationArgs> args(new NavigationArgs(uri));
                const HRESULT result = handler->Invoke(self.raw, args.raw);
                record("navigation-starting\tresult=" + std::to_string(result) +
                       "\tcancel=" + std::to_string(args->cancelled()));
                cancelled |= args->cancelled();
            }
            if (cancelled || commit == Commit::Never) {
                record("navigation-completed\tcommitted=0");
                // No new document: scripts asked for meanwhile run in the shown one.
                self->runDeferredScripts();
                return;
            }
            self->navigating_ = true;
            if (commit == Commit::Held) {
                self->heldCommit_ = uri;
                record("commit-held\t" + utf8(uri.c_str()));
                return;
            }
            Later::run([self, uri] { self->commitDocument(uri); });
        });
    }

    // Commits the held navigation; false when none is held.
    bool commitHeld() {
        if (!heldCommit_) return false;
        const std::wstring uri = *std::exchange(heldCommit_, std::nullopt);
        Ref<WebView> self = Ref<WebView>::share(this);
        Later::run([self, uri] { self->commitDocument(uri); });
        return true;
    }

    void commitDocument(const std::wstring& uri) {
        source_ = uri;
        ++documents_;
        runDeferredScripts();
        for (auto& handler : contentLoading.current()) {
            Ref<ContentLoadingArgs> args(new ContentLoadingArgs());
            handler->Invoke(this, reinterpret_cast<ICoreWebView2ContentLoadingEventArgs*>(
                                      static_cast<IUnknown*>(args.raw)));
        }
        record("content-loading\t" + utf8(uri.c_str()));
        Later::run([] { record("navigation-completed\tcommitted=1"); });
    }

    // Loads the current document again, as a navigation that commits.
    HRESULT STDMETHODCALLTYPE Reload() override {
        LIVE_CALL("ICoreWebView2::Reload");
        record("Reload\t" + utf8(source_.c_str()));
        navigate(source_, Commit::Now);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_ProcessFailed");
        return processFailed.add(h, t, "ProcessFailed");
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_ProcessFailed");
        return S_OK;
    }
    void raiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                            COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exitCode) {
        for (auto& handler : processFailed.current()) {
            Ref<ProcessFailedArgs> args(new ProcessFailedArgs(kind, reason, exitCode));
            const HRESULT result = handler->Invoke(this, args.raw);
            record("process-failed\tkind=" + std::to_string(static_cast<int>(kind)) +
                   "\tresult=" + std::to_string(result));
        }
    }

    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                                 EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_ContentLoading");
        return contentLoading.add(h, t, "ContentLoading");
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_ContentLoading");
        return S_OK;
    }

    // Whether a registered filter takes the URL: '*' matches any run of characters.
    bool filtered(const std::wstring& url) const {
        for (const auto& filter : filters_) {
            if (wildcardMatch(filter.c_str(), url.c_str())) return true;
        }
        return false;
    }

    // Drops the host's handlers, as the engine does when its controller closes;
    // scripts still being added are completed as aborted first.
    void releaseHandlers() {
        deferredScripts_.clear();
        for (auto& held : std::exchange(lateScripts_, {})) {
            record(std::string("script-added-late\taborted\tstack=") +
                   (completeWatchingTheStack(held.raw) ? "intact" : "written"));
        }
        navigationStarting.list.clear();
        contentLoading.list.clear();
        webMessage.list.clear();
        newWindow.list.clear();
        fullScreen.list.clear();
        resourceRequested.list.clear();
        closeRequested.list.clear();
        processFailed.list.clear();
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_NavigationStarting");
        return navigationStarting.add(h, t, "NavigationStarting");
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_NavigationStarting");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        LIVE_CALL("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
        record("AddScriptToExecuteOnDocumentCreated\t" + utf8(script));
        Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held =
            Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
        const std::wstring id = std::to_wstring(++scripts_);
        if (scripts_ == 1 && !environmentValue("QUILL_ENGINE_DOUBLE_LATE_COMPLETION").empty()) {
            // The application is asked to quit while the host waits for the
            // script; the completion comes only after that wait has ended, when the
            // controller closes.
            PostQuitMessage(0);
            lateScripts_.push_back(held);
            return S_OK;
        }
        Later::run([held, id] {
            const HRESULT result = completionResult(
                "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke");
            record("script-added\t" + utf8(id.c_str()));
            held->Invoke(result, SUCCEEDED(result) ? id.c_str() : nullptr);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        LIVE_CALL("ICoreWebView2::ExecuteScript");
        record("ExecuteScript\t" + utf8(script));
        Script asked{script, Ref<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler)};
        if (navigating_) {
            // After a navigation's start the script waits for the new document.
            deferredScripts_.push_back(std::move(asked));
        } else {
            runScript(asked);
        }
        return S_OK;
    }

    struct Script {
        std::wstring text;
        Ref<ICoreWebView2ExecuteScriptCompletedHandler> handler;
    };
    // Runs in the document shown now, and its result is that document's: before
    // the first commit the initial about:blank, never the page that comes later.
    void runScript(const Script& script) {
        record("script-ran\t" + std::to_string(documents_) + "\t" +
               (documents_ == 0 ? std::string("about:blank") : utf8(source_.c_str())) + "\t" +
               utf8(script.text.c_str()));
        if (script.handler) {
            Ref<ICoreWebView2ExecuteScriptCompletedHandler> held = script.handler;
            Later::run([held] { held->Invoke(S_OK, L"null"); });
        }
    }
    void runDeferredScripts() {
        navigating_ = false;
        for (const auto& script : std::exchange(deferredScripts_, {})) runScript(script);
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        LIVE_CALL("ICoreWebView2::PostWebMessageAsString");
        record("PostWebMessageAsString\t" + utf8(text));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        LIVE_CALL("ICoreWebView2::PostWebMessageAsJson");
        record("PostWebMessageAsJson\t" + utf8(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_WebMessageReceived");
        return webMessage.add(h, t, "WebMessageReceived");
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_WebMessageReceived");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_NewWindowRequested");
        return newWindow.add(h, t, "NewWindowRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_NewWindowRequested");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* h,
        EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_ContainsFullScreenElementChanged");
        return fullScreen.add(h, t, "ContainsFullScreenElementChanged");
    }
    HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_ContainsFullScreenElementChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
        LIVE_CALL("ICoreWebView2::get_ContainsFullScreenElement");
        *value = containsFullScreen;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_WebResourceRequested");
        return resourceRequested.add(h, t, "WebResourceRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_WebResourceRequested");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        LIVE_CALL("ICoreWebView2::AddWebResourceRequestedFilter");
        record("AddWebResourceRequestedFilter\t" + utf8(uri) + "\t" + std::to_string(context));
        filters_.emplace_back(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        LIVE_CALL("ICoreWebView2::RemoveWebResourceRequestedFilter");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
        ICoreWebView2WindowCloseRequestedEventHandler* h, EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2::add_WindowCloseRequested");
        return closeRequested.add(h, t, "WindowCloseRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2::remove_WindowCloseRequested");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** out) override {
        LIVE_GETTER("ICoreWebView2_13::get_Profile", out);
        record("get_Profile");
        *out = new Profile();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
        LIVE_CALL("ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds");
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(kinds));
        record("AddWebResourceRequestedFilterWithRequestSourceKinds\t" + utf8(uri) + "\t" +
               std::to_string(context) + "\t" + hex);
        filters_.emplace_back(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) override {
        LIVE_CALL("ICoreWebView2_22::RemoveWebResourceRequestedFilterWithRequestSourceKinds");
        return S_OK;
    }

    Handlers<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    Handlers<ICoreWebView2ContentLoadingEventHandler> contentLoading;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> webMessage;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindow;
    Handlers<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreen;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> resourceRequested;
    Handlers<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested;
    Handlers<ICoreWebView2ProcessFailedEventHandler> processFailed;
    BOOL containsFullScreen = FALSE;
    std::wstring source_;
    // Documents committed so far; 0 is the initial about:blank.
    int documents_ = 0;
    std::optional<std::wstring> heldCommit_;
    // From a committing navigation's start to its commit.
    bool navigating_ = false;
    std::vector<Script> deferredScripts_;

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
    std::shared_ptr<ViewLife> life_;
    int scripts_ = 0;
    std::vector<std::wstring> filters_;
    std::vector<Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>> lateScripts_;
};

class ControllerOptions final : public Object<DefaultCoreWebView2ControllerOptions<>> {
  public:
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) override {
        ENGINE_CALL("ICoreWebView2ControllerOptions::get_ProfileName");
        *value = coString(L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) override {
        ENGINE_CALL("ICoreWebView2ControllerOptions::put_ProfileName");
        record("controllerOptions.put_ProfileName\t" + utf8(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
        ENGINE_CALL("ICoreWebView2ControllerOptions::get_IsInPrivateModeEnabled");
        *value = privateMode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
        ENGINE_CALL("ICoreWebView2ControllerOptions::put_IsInPrivateModeEnabled");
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
// The host's top-level window of the last controller made.
HWND hostWindow = nullptr;

// Set in the helper process that owns the double's "browser process" window: it
// writes no summary of its own.
bool foreignHelper = false;

// A file list as a file manager offers it (CF_HDROP of wide paths).
class DraggedFiles final : public Object<IDataObject> {
  public:
    explicit DraggedFiles(std::vector<std::wstring> files) : files_(std::move(files)) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) {
            return DV_E_FORMATETC;
        }
        std::size_t chars = 1;
        for (const auto& file : files_) chars += file.size() + 1;
        HGLOBAL global = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        auto* header = static_cast<DROPFILES*>(GlobalLock(global));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        auto* text = reinterpret_cast<wchar_t*>(header + 1);
        for (const auto& file : files_) {
            std::memcpy(text, file.c_str(), (file.size() + 1) * sizeof(wchar_t));
            text += file.size() + 1;
        }
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    bool offers(REFIID iid) const override { return iid == __uuidof(IDataObject); }
    std::vector<std::wstring> files_;
};

// The drag source of a file manager whose user lets go after a few turns of the
// drag loop.
class DragSource final : public Object<IDropSource> {
  public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return ++turns_ < 4 ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

  private:
    bool offers(REFIID iid) const override { return iid == __uuidof(IDropSource); }
    int turns_ = 0;
};

// The engine's own drop target on its in-process window. External drops are
// its to refuse: with AllowExternalDrop off it takes none.
class EngineDropTarget final : public Object<IDropTarget> {
  public:
    explicit EngineDropTarget(std::shared_ptr<const BOOL> allowExternalDrop)
        : allow_(std::move(allowExternalDrop)) {}
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        return answer("DragEnter", effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        return answer(nullptr, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        return answer("Drop", effect);
    }

  private:
    HRESULT answer(const char* what, DWORD* effect) const {
        if (what) {
            record(std::string("engine-drop-target\t") + what + (*allow_ ? "" : "\trefused"));
        }
        if (effect) *effect = *allow_ ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    bool offers(REFIID iid) const override { return iid == __uuidof(IDropTarget); }
    std::shared_ptr<const BOOL> allow_;
};

// What OLE keeps in a window's property for the target registered on it (Wine
// keeps the pointer itself, as Windows did).
IDropTarget* registeredTarget(HWND window) {
    return static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
}

// The engine's own windows inside the host's container. When one goes, it says
// whether the host still had a drop target registered on it.
LRESULT CALLBACK engineWindowProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) {
        record(std::string("engine-window-destroyed\tdrop-target=") +
               (registeredTarget(hwnd) != nullptr ? "1" : "0"));
    }
    return DefWindowProcW(hwnd, message, w, l);
}

HWND createEngineWindow(HWND parent) {
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = engineWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillEngineDoubleView";
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    RECT client{};
    GetClientRect(parent, &client);
    return CreateWindowW(L"QuillEngineDoubleView", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                         client.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// The runtime's content windows belong to its browser process: a window of
// another process as a child of the in-process one, over its right half. The
// helper is this library run by rundll32 (QuillForeignEngineWindow below).
void startForeignWindow(HWND parent) {
    wchar_t library[MAX_PATH] = {};
    GetModuleFileNameW(thisModule(), library, MAX_PATH);
    std::wstring line = L"rundll32.exe \"" + std::wstring(library) +
                        L"\",QuillForeignEngineWindow " +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(parent));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        record("foreign-window\tnot started\t" + std::to_string(GetLastError()));
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

HWND foreignWindowIn(HWND parent) {
    return FindWindowExW(parent, nullptr, L"QuillEngineDoubleForeign", nullptr);
}

// The windows the host gave controllers as parents, with their web views' lives:
// when one is destroyed, the log says whether its controller was closed by then.
std::map<HWND, std::shared_ptr<ViewLife>>& watchedParents() {
    static auto* parents = new std::map<HWND, std::shared_ptr<ViewLife>>();
    return *parents;
}

LRESULT CALLBACK watchParents(int code, WPARAM w, LPARAM l) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && sent->message == WM_DESTROY) {
        auto& parents = watchedParents();
        if (const auto found = parents.find(sent->hwnd); found != parents.end()) {
            record(std::string("controller-parent-destroyed\tclosed=") +
                   (found->second->closed ? "1" : "0"));
            parents.erase(found);
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

void watchParent(HWND parent, std::shared_ptr<ViewLife> life) {
    // For the life of the process, on the thread that owns the engine.
    static const HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROC, watchParents, nullptr, GetCurrentThreadId());
    (void)hook;
    watchedParents()[parent] = std::move(life);
}

class Controller final : public Object<DefaultCoreWebView2Controller4<>> {
  public:
    Controller(HWND parent, Ref<WebView> view, std::shared_ptr<ViewLife> life)
        : parent_(parent),
          top_(GetAncestor(parent, GA_ROOT)),
          view_(std::move(view)),
          life_(std::move(life)) {
        watchParent(parent, life_);
        // The engine hears its top-level window's activation: it loses the focus
        // when that window is deactivated.
        activationHook_ =
            SetWindowsHookExW(WH_CALLWNDPROC, watchActivation, nullptr, GetCurrentThreadId());
        HWND window = createEngineWindow(parent);
        windows_.push_back(window);
        // The in-process window comes with the engine's own drop target.
        engineTarget_ = Ref<IDropTarget>(new EngineDropTarget(allowDrop_));
        const HRESULT registered = RegisterDragDrop(window, engineTarget_.raw);
        if (FAILED(registered))
            record("engine-drop-target\tnot registered\t" + std::to_string(registered));
        startForeignWindow(window);
        liveController = this;
        hostWindow = top_;
    }
    ~Controller() override {
        if (liveController == this) liveController = nullptr;
        if (activationHook_ != nullptr) UnhookWindowsHookEx(activationHook_);
        destroyWindows();
        if (IsWindow(otherWindow_)) DestroyWindow(otherWindow_);
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) override {
        LIVE_CALL("ICoreWebView2Controller::get_IsVisible");
        *value = visible_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        LIVE_CALL("ICoreWebView2Controller::put_IsVisible");
        record("controller.put_IsVisible\t" + std::to_string(value));
        visible_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
        LIVE_CALL("ICoreWebView2Controller::get_Bounds");
        *bounds = bounds_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        LIVE_CALL("ICoreWebView2Controller::put_Bounds");
        record("controller.put_Bounds\t" + std::to_string(bounds.left) + " " +
               std::to_string(bounds.top) + " " + std::to_string(bounds.right) + " " +
               std::to_string(bounds.bottom));
        bounds_ = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        LIVE_CALL("ICoreWebView2Controller::MoveFocus");
        record("controller.MoveFocus\t" + std::to_string(static_cast<int>(reason)));
        // The engine reports the focus it gained later, and only when it changed.
        if (!focused_) {
            focused_ = true;
            Ref<Controller> self = Ref<Controller>::share(this);
            Later::run([self] { self->raiseFocus(true); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* h,
                                           EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2Controller::add_GotFocus");
        return gotFocus.add(h, t, "GotFocus");
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2Controller::remove_GotFocus");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* h,
                                            EventRegistrationToken* t) override {
        LIVE_CALL("ICoreWebView2Controller::add_LostFocus");
        return lostFocus.add(h, t, "LostFocus");
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override {
        LIVE_CALL("ICoreWebView2Controller::remove_LostFocus");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        LIVE_CALL("ICoreWebView2Controller::get_ParentWindow");
        *parent = parent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        LIVE_CALL("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
        record("controller.NotifyParentWindowPositionChanged");
        return S_OK;
    }
    // The engine's windows go and the host's handlers are released.
    HRESULT STDMETHODCALLTYPE Close() override {
        LIVE_CALL("ICoreWebView2Controller::Close");
        record("controller.Close");
        life_->closed = true;
        dropHeldDragLater();
        destroyWindows();
        gotFocus.list.clear();
        lostFocus.list.clear();
        view_->releaseHandlers();
        if (liveController == this) liveController = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        LIVE_GETTER("ICoreWebView2Controller::get_CoreWebView2", out);
        record("controller.get_CoreWebView2");
        view_->AddRef();
        *out = view_.raw;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
        LIVE_CALL("ICoreWebView2Controller4::get_AllowExternalDrop");
        *value = *allowDrop_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
        LIVE_CALL("ICoreWebView2Controller4::put_AllowExternalDrop");
        record("controller.put_AllowExternalDrop\t" + std::to_string(value));
        *allowDrop_ = value;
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
    static LRESULT CALLBACK watchActivation(int code, WPARAM w, LPARAM l) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
        if (code == HC_ACTION && sent->message == WM_ACTIVATE &&
            LOWORD(sent->wParam) == WA_INACTIVE && liveController != nullptr) {
            liveController->deactivated(sent->hwnd);
        }
        return CallNextHookEx(nullptr, code, w, l);
    }
    void deactivated(HWND window) {
        if (window != top_ || !focused_) return;
        focused_ = false;
        Ref<Controller> self = Ref<Controller>::share(this);
        Later::run([self] { self->raiseFocus(false); });
    }
    // Another top-level window of this process becomes the active one, or the
    // host's window becomes active again.
    void activateOther(bool other) {
        if (other) {
            if (!IsWindow(otherWindow_)) {
                otherWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"other",
                                               WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                               nullptr, GetModuleHandleW(nullptr), nullptr);
            }
            SetActiveWindow(otherWindow_);
        } else {
            SetActiveWindow(top_);
            if (IsWindow(otherWindow_)) DestroyWindow(otherWindow_);
            otherWindow_ = nullptr;
        }
        record(std::string("active\t") + (GetActiveWindow() == top_ ? "host" : "other"));
    }
    void raiseFocus(bool gained) {
        focused_ = gained;
        for (auto& handler : (gained ? gotFocus : lostFocus).current())
            handler->Invoke(this, nullptr);
    }
    void destroyWindows() {
        for (HWND window : windows_) {
            if (!IsWindow(window)) continue;
            // The engine takes its own target away; the host's must be gone already.
            if (engineTarget_ && registeredTarget(window) == engineTarget_.raw) {
                RevokeDragDrop(window);
            }
            DestroyWindow(window);
        }
        windows_.clear();
        engineTarget_ = Ref<IDropTarget>();
    }
    // A drag of two files from a file manager let go over the first in-process
    // window's left quarter, or over the other process's window on its right half:
    // OLE's own drag loop finds the window there and the target for it.
    void dragFiles(bool overForeignWindow) {
        if (windows_.empty()) return;
        RECT client{};
        GetClientRect(windows_.front(), &client);
        POINT point{overForeignWindow ? client.right * 3 / 4 : client.right / 4, client.bottom / 2};
        ClientToScreen(windows_.front(), &point);
        SetCursorPos(point.x, point.y);
        HWND under = WindowFromPoint(point);
        wchar_t name[64] = {};
        GetClassNameW(under, name, 64);
        Ref<DraggedFiles> files(
            new DraggedFiles({L"C:\\rooms\\agenda.txt", L"C:\\rooms\\S\u00E3o.png"}));
        Ref<DragSource> source(new DragSource());
        DWORD effect = DROPEFFECT_NONE;
        const Delivery::Outside ownLoop;
        const HRESULT result =
            DoDragDrop(files.raw, source.raw, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
        record("drag\tunder=" + utf8(name) + "\tresult=" + hex +
               "\teffect=" + std::to_string(effect));
    }
    // A drag that enters a host target on an in-process window and is still
    // going on when the web view is closed: OLE keeps the target and calls it
    // later. Dropped after the host has had two turns of its loop to free things.
    void holdDrag() {
        IDropTarget* target = nullptr;
        for (HWND window : windows_) {
            IDropTarget* registered = IsWindow(window) ? registeredTarget(window) : nullptr;
            if (registered != nullptr && registered != engineTarget_.raw) {
                target = registered;
                break;
            }
        }
        if (target == nullptr) {
            record("held-drag\tno host target");
            return;
        }
        heldTarget_ = Ref<IDropTarget>::share(target);
        heldFiles_ = Ref<IDataObject>(new DraggedFiles({L"C:\\rooms\\late.txt"}));
        DWORD effect = DROPEFFECT_COPY;
        heldTarget_->DragEnter(heldFiles_.raw, 0, POINTL{10, 10}, &effect);
        record("held-drag\tentered\teffect=" + std::to_string(effect));
    }
    void dropHeldDragLater() {
        if (!heldTarget_) return;
        auto target = std::exchange(heldTarget_, Ref<IDropTarget>());
        auto files = std::exchange(heldFiles_, Ref<IDataObject>());
        Later::run([target, files] {
            Later::run([target, files] {
                DWORD effect = DROPEFFECT_COPY;
                const HRESULT result = target->Drop(files.raw, 0, POINTL{10, 10}, &effect);
                record("late-drop\tresult=" + std::to_string(result) +
                       "\teffect=" + std::to_string(effect));
            });
        });
    }

    HWND parent_;
    HWND top_;  // kept: the container may be gone when the window is closed
    std::vector<HWND> windows_;
    Ref<WebView> view_;
    std::shared_ptr<ViewLife> life_;
    BOOL visible_ = FALSE;
    std::shared_ptr<BOOL> allowDrop_ = std::make_shared<BOOL>(TRUE);
    HHOOK activationHook_ = nullptr;
    HWND otherWindow_ = nullptr;
    Ref<IDropTarget> engineTarget_;
    Ref<IDropTarget> heldTarget_;
    Ref<IDataObject> heldFiles_;
    bool focused_ = false;
    RECT bounds_{};
};

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
           " " + std::to_string(r.bottom);
}

// Raises a request on the web view, when a registered filter takes its URL; `ended`
// follows its end as ResourceRequestedArgs says. False when no filter took it.
bool raiseRequest(WebView& view, Ref<Request> request, const std::wstring& url,
                  const std::string& label, ResourceRequestedArgs::Ended ended) {
    if (!view.filtered(url)) {
        record("request-not-intercepted\t" + utf8(url.c_str()));
        return false;
    }
    for (auto& handler : view.resourceRequested.current()) {
        Ref<ResourceRequestedArgs> args(new ResourceRequestedArgs(request, label, ended));
        handler->Invoke(&view, args.raw);
        args->handlerReturned();
    }
    return true;
}

// A page's fetch under the engine's CORS rules. A request whose Origin is not its
// URL's origin, and whose method is not GET, HEAD or POST or which carries a header
// that is not CORS-safelisted, is preceded by a preflight: an OPTIONS request
// through the same event, with Access-Control-Request-Method and -Headers. The
// request itself follows only when the preflight's answer has an ok status, allows
// the origin, the method and every header; its own answer reaches the page only
// when it allows the origin, and the page reads Quill-Response only when exposed.
// No credentials are sent, so "*" counts as a wildcard everywhere.
class Fetch {
  public:
    static void start(WebView& view, std::wstring method, std::wstring url, HeaderList headers,
                      std::string body) {
        std::shared_ptr<Fetch> fetch(new Fetch(view, std::move(method), std::move(url),
                                               std::move(headers), std::move(body)));
        const std::vector<std::string> unsafe = fetch->nonSafelistedHeaders();
        const std::string method8 = utf8(fetch->method_.c_str());
        const bool simpleMethod = method8 == "GET" || method8 == "HEAD" || method8 == "POST";
        if (!fetch->crossOrigin() || (simpleMethod && unsafe.empty())) {
            send(fetch);
            return;
        }
        std::string requested;
        for (const auto& name : unsafe) requested += (requested.empty() ? "" : ",") + name;
        HeaderList preflight{{L"Origin", widen(fetch->origin_)},
                             {L"Access-Control-Request-Method", fetch->method_}};
        if (!requested.empty()) {
            preflight.emplace_back(L"Access-Control-Request-Headers", widen(requested));
        }
        Ref<Request> request(new Request(L"OPTIONS", fetch->url_, preflight, ""));
        raiseRequest(*fetch->view_.raw, request, fetch->url_, "preflight",
                     [fetch, unsafe, simpleMethod](const Response* response) {
                         const std::string refusal =
                             fetch->preflightRefusal(response, unsafe, simpleMethod);
                         if (!refusal.empty()) {
                             record("fetch\trefused\tpreflight: " + refusal);
                             return;
                         }
                         // The request itself goes out after the answer, not inside it.
                         Later::run([fetch] { send(fetch); });
                     });
    }

  private:
    Fetch(WebView& view, std::wstring method, std::wstring url, HeaderList headers,
          std::string body)
        : view_(Ref<WebView>::share(&view)),
          method_(std::move(method)),
          url_(std::move(url)),
          headers_(std::move(headers)),
          body_(std::move(body)) {
        for (const auto& [name, value] : headers_) {
            if (lowered(utf8(name.c_str())) == "origin") origin_ = utf8(value.c_str());
        }
    }

    bool crossOrigin() const {
        const std::string url = utf8(url_.c_str());
        const auto scheme = url.find("://");
        if (scheme == std::string::npos) return true;
        const auto path = url.find('/', scheme + 3);
        return lowered(url.substr(0, path)) != lowered(origin_);
    }

    // The lower-cased names of the headers a preflight must ask for, sorted; the
    // engine's own (Origin, Content-Length) are not the page's.
    std::vector<std::string> nonSafelistedHeaders() const {
        std::vector<std::string> names;
        for (const auto& [name, value] : headers_) {
            const std::string lower = lowered(utf8(name.c_str()));
            if (lower == "origin" || lower == "content-length" || lower == "accept" ||
                lower == "accept-language" || lower == "content-language") {
                continue;
            }
            if (lower == "content-type") {
                std::string essence = lowered(utf8(value.c_str()));
                essence = essence.substr(0, essence.find(';'));
                while (!essence.empty() && essence.back() == ' ') essence.pop_back();
                if (essence == "text/plain" || essence == "multipart/form-data" ||
                    essence == "application/x-www-form-urlencoded") {
                    continue;
                }
            }
            names.push_back(lower);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

    bool allowsOrigin(const Response& response) const {
        const auto allowed = response.header("Access-Control-Allow-Origin");
        return allowed && (*allowed == "*" || *allowed == origin_);
    }

    // Whether a comma-separated list of the answer names the value (letter case
    // aside), or is the wildcard.
    static bool listed(const std::optional<std::string>& list, const std::string& value) {
        if (!list) return false;
        std::size_t start = 0;
        while (start <= list->size()) {
            std::size_t end = list->find(',', start);
            if (end == std::string::npos) end = list->size();
            std::string item = list->substr(start, end - start);
            item.erase(0, item.find_first_not_of(' '));
            while (!item.empty() && item.back() == ' ') item.pop_back();
            if (item == "*" || lowered(item) == lowered(value)) return true;
            start = end + 1;
        }
        return false;
    }

    // Empty when the preflight's answer lets the request go, else why not.
    std::string preflightRefusal(const Response* response, const std::vector<std::string>& unsafe,
                                 bool simpleMethod) const {
        if (response == nullptr) return "no answer";
        if (response->status() < 200 || response->status() > 299) {
            return "status " + std::to_string(response->status());
        }
        if (!allowsOrigin(*response)) return "origin not allowed";
        if (!simpleMethod &&
            !listed(response->header("Access-Control-Allow-Methods"), utf8(method_.c_str()))) {
            return "method not allowed";
        }
        for (const auto& name : unsafe) {
            if (!listed(response->header("Access-Control-Allow-Headers"), name)) {
                return "header " + name + " not allowed";
            }
        }
        return "";
    }

    static void send(const std::shared_ptr<Fetch>& fetch) {
        record("fetch-sent\t" + utf8(fetch->method_.c_str()) + "\t" + utf8(fetch->url_.c_str()));
        Ref<Request> request(
            new Request(fetch->method_, fetch->url_, fetch->headers_, fetch->body_));
        const bool raised =
            raiseRequest(*fetch->view_.raw, request, fetch->url_, "fetch-response",
                         [fetch](const Response* response) { fetch->answered(response); });
        if (!raised) record("fetch\trefused\tnot intercepted");
    }

    void answered(const Response* response) const {
        if (response == nullptr) {
            record("fetch\trefused\tno answer");
            return;
        }
        if (!allowsOrigin(*response)) {
            record("fetch\trefused\tresponse: origin not allowed");
            return;
        }
        // Headers other than the safelisted ones only when exposed.
        const auto value = response->header("Quill-Response");
        const bool exposed =
            listed(response->header("Access-Control-Expose-Headers"), "Quill-Response");
        const std::string described = response->describe();
        record("fetch\tdelivered\tstatus=" + std::to_string(response->status()) +
               "\tquill-response=" + (value && exposed ? *value : "(none)") +
               "\tbody=" + described.substr(described.find("\tbody=") + 6));
    }

    Ref<WebView> view_;
    std::wstring method_, url_;
    HeaderList headers_;
    std::string body_;
    std::string origin_;
};

// Commands (tab-separated fields):
//   request METHOD URL BODY [HEADER: VALUE]...   a page request; it reaches the host only
//                                                when a registered filter takes the URL. A
//                                                BODY starting "!failing-stream" cannot be
//                                                read, one starting "!short-stream" ends at
//                                                half its reported size, one starting
//                                                "!no-stream" is handed over as no stream
//   fetch METHOD URL BODY [HEADER: VALUE]...     the same request as the page's fetch makes
//                                                it: under the engine's CORS rules, with a
//                                                preflight first where they ask for one (see
//                                                Fetch); its outcome is logged as "fetch"
//   message TEXT                                 a web message from the top-level document
//   framemessage TEXT                            a web message from a child frame: raised on
//                                                that frame's object, never on the web view
//   navigate URL commit|nocommit|held            the page navigates; the navigation commits
//                                                a new document, never does, or commits
//                                                only on "commit": requests, messages and
//                                                scripts meanwhile fall between its start
//                                                and its commit, in the old document
//   commit                                       commits the held navigation (with
//                                                QUILL_ENGINE_DOUBLE_HOLD_FIRST_COMMIT set,
//                                                the first one is held)
//   focus got|lost                               the engine gains or loses focus
//   activate other|host                          another top-level window of the process
//                                                becomes active (the engine loses the focus
//                                                when it had it), or the host's again
//   fullscreen 1|0                               an element enters or leaves full screen
//   newwindow URL                                the page asks for a new window
//   closerequest                                 the page closes itself
//   enginewindow                                 the engine creates another window of its own
//   droptargets                                  records which engine windows have a drop target
//                                                (the host's or the engine's own) and whether
//                                                the other process's window is there yet
//   drag inprocess|foreign                       drags two files with OLE's own drag loop and
//                                                lets go over the in-process window or over the
//                                                other process's window
//   holddrag                                     enters a host target on an engine window and
//                                                drops only after the controller has closed and
//                                                the host has freed the web view
//   processfailed KIND [REASON [EXIT]]           one of the engine's processes failed: KIND
//                                                is browser, render, unresponsive, frame,
//                                                utility, gpu or unknown, REASON the reason's
//                                                number (3, crashed, without it), EXIT the
//                                                exit code (0 without it)
//   endsession                                   the Windows session ends: WM_QUERYENDSESSION,
//                                                then WM_ENDSESSION (ending) to the top-level
//                                                window, as the system sends them
//   resize WIDTH HEIGHT                          resizes the host's top-level window
//   dpi DPI LEFT TOP RIGHT BOTTOM                WM_DPICHANGED with the suggested rectangle
//   geometry                                     records the top-level window and monitor
//   close                                        asks the top-level window to close
//   settled                                      nothing: commands come from a timer, served
//                                                only when no posted message waits, one after
//                                                another, so its mark follows the end of the
//                                                command before it and the work it posted
void Controller::runCommand(const std::vector<std::string>& fields) {
    const std::string& name = fields[0];
    WebView& view = *view_.raw;
    HWND top = top_;
    record("command\t" + name);
    if ((name == "request" || name == "fetch") && fields.size() >= 4) {
        HeaderList headers;
        for (std::size_t i = 4; i < fields.size(); ++i) {
            const auto colon = fields[i].find(": ");
            if (colon == std::string::npos) continue;
            headers.emplace_back(widen(fields[i].substr(0, colon)),
                                 widen(fields[i].substr(colon + 2)));
        }
        const std::wstring url = widen(fields[2]);
        if (name == "fetch") {
            Fetch::start(view, widen(fields[1]), url, std::move(headers), fields[3]);
        } else {
            Ref<Request> request(new Request(widen(fields[1]), url, headers, fields[3]));
            raiseRequest(view, request, url, "response", nullptr);
        }
    } else if (name == "commit") {
        if (!view.commitHeld()) record("commit\tnothing held");
    } else if (name == "message" && fields.size() >= 2) {
        for (auto& handler : view.webMessage.current()) {
            Ref<MessageArgs> args(new MessageArgs(view.source_, widen(fields[1])));
            handler->Invoke(&view, args.raw);
        }
    } else if (name == "framemessage" && fields.size() >= 2) {
        // A child frame's messages go to its ICoreWebView2Frame2 handlers, reached
        // through ICoreWebView2_4::add_FrameCreated, which the host does not register.
        record("frame-message\tnot raised on the web view");
    } else if (name == "navigate" && fields.size() >= 3) {
        view.navigate(widen(fields[1]), fields[2] == "commit" ? WebView::Commit::Now
                                        : fields[2] == "held" ? WebView::Commit::Held
                                                              : WebView::Commit::Never);
    } else if (name == "focus" && fields.size() >= 2) {
        raiseFocus(fields[1] == "got");
    } else if (name == "activate" && fields.size() >= 2) {
        activateOther(fields[1] == "other");
    } else if (name == "fullscreen" && fields.size() >= 2) {
        view.containsFullScreen = fields[1] == "1";
        for (auto& handler : view.fullScreen.current()) handler->Invoke(&view, nullptr);
    } else if (name == "newwindow" && fields.size() >= 2) {
        for (auto& handler : view.newWindow.current()) {
            Ref<NewWindowArgs> args(new NewWindowArgs(widen(fields[1])));
            handler->Invoke(&view, args.raw);
            record("newwindow-outcome\t" + args->outcome());
        }
    } else if (name == "closerequest") {
        for (auto& handler : view.closeRequested.current()) handler->Invoke(&view, nullptr);
        record(std::string("container-alive\t") + (IsWindow(parent_) ? "1" : "0") +
               "\ttop-alive\t" + (IsWindow(top) ? "1" : "0"));
    } else if (name == "enginewindow") {
        if (IsWindow(parent_)) windows_.push_back(createEngineWindow(parent_));
    } else if (name == "droptargets") {
        // Per in-process engine window: 1 a target of the host's, e the engine's
        // own, 0 none; then the other process's window, which no target reaches.
        std::string marks;
        for (HWND window : windows_) {
            if (!IsWindow(window)) continue;
            IDropTarget* target = registeredTarget(window);
            marks += target == nullptr ? "0" : target == engineTarget_.raw ? "e" : "1";
        }
        record("droptargets\t" + marks + "\tforeign=" +
               (windows_.empty() || !foreignWindowIn(windows_.front()) ? "absent" : "present"));
    } else if (name == "drag" && fields.size() >= 2) {
        dragFiles(fields[1] == "foreign");
    } else if (name == "holddrag") {
        holdDrag();
    } else if (name == "processfailed" && fields.size() >= 2) {
        static const std::map<std::string, COREWEBVIEW2_PROCESS_FAILED_KIND> kinds{
            {"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
            {"render", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
            {"unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
            {"frame", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
            {"utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED},
            {"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
            {"unknown", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED}};
        const auto kind = kinds.find(fields[1]);
        if (kind == kinds.end()) return;
        const auto reason = static_cast<COREWEBVIEW2_PROCESS_FAILED_REASON>(
            fields.size() >= 3 ? std::stoi(fields[2]) : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
        const int exitCode = fields.size() >= 4 ? std::stoi(fields[3]) : 0;
        const bool browserExited =
            kind->second == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
        if (browserExited) {
            // Every object of this environment fails its calls from now on; the web
            // view is closed, and commands wait for the host's next controller.
            life_->browser->exited = true;
            life_->closed = true;
            if (liveController == this) liveController = nullptr;
            record("browser-exited");
        }
        view.raiseProcessFailed(kind->second, reason, exitCode);
        if (browserExited) {
            gotFocus.list.clear();
            lostFocus.list.clear();
            view.releaseHandlers();
        }
    } else if (name == "endsession") {
        const LRESULT allowed = SendMessageW(top, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        record("query-end-session\tallowed=" + std::to_string(allowed != FALSE));
        SendMessageW(top, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        record(std::string("end-session\ttop-alive=") + (IsWindow(top) ? "1" : "0"));
    } else if (name == "resize" && fields.size() >= 3) {
        SetWindowPos(top, nullptr, 0, 0, std::stoi(fields[1]), std::stoi(fields[2]),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (name == "dpi" && fields.size() >= 6) {
        const int dpi = std::stoi(fields[1]);
        RECT suggested{std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4]),
                       std::stoi(fields[5])};
        SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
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
    // Inside a command's own modal loop (OLE's drag loop) the timer still fires:
    // the next command waits for this one to end, as the test waits for each.
    static bool running = false;
    if (path.empty() || running) return;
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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::size_t start = 0, tab = 0;
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        if (liveController == nullptr) {
            // No open controller (closed, or its browser process gone and none made
            // yet): a no-op still marks its place and the window can still be
            // closed; everything else waits.
            if (fields[0] == "settled") {
                partial.erase(0, end + 1);
                record("command\tsettled");
                continue;
            }
            if (fields[0] != "close" || !IsWindow(hostWindow)) return;
            partial.erase(0, end + 1);
            record("command\tclose");
            PostMessageW(hostWindow, WM_CLOSE, 0, 0);
            continue;
        }
        partial.erase(0, end + 1);
        if (line.empty()) continue;
        Ref<Controller> keep = Ref<Controller>::share(liveController);
        running = true;
        Delivery::run("command " + fields[0], [&] { keep->runCommand(fields); });
        running = false;
    }
}

class Environment final : public Object<DefaultCoreWebView2Environment10<>> {
  public:
    // A browser process of its own, which its web views share.
    Environment() = default;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        LIVE_CALL("ICoreWebView2Environment::CreateCoreWebView2Controller");
        record("CreateCoreWebView2Controller\t" + className(parent));
        return complete(parent, handler);
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** out) override {
        LIVE_GETTER("ICoreWebView2Environment::CreateWebResourceResponse", out);
        *out = new Response(content, status, reason ? reason : L"", headers ? headers : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        LIVE_CALL("ICoreWebView2Environment::get_BrowserVersionString");
        *version = coString(L"143.0.3650.58");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** out) override {
        LIVE_GETTER("ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions", out);
        record("CreateCoreWebView2ControllerOptions");
        *out = new ControllerOptions();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        LIVE_CALL("ICoreWebView2Environment10::CreateCoreWebView2ControllerWithOptions");
        BOOL privateMode = TRUE;
        // The options object is the double's own: read without counting a host call.
        if (options) privateMode = static_cast<ControllerOptions*>(options)->privateMode;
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
        auto browser = life_->browser;
        Later::run([held, parent, browser] {
            const HRESULT result = completionResult(
                "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke");
            if (FAILED(result) || !IsWindow(parent)) {
                held->Invoke(FAILED(result) ? result : E_ABORT, nullptr);
                return;
            }
            auto life = std::make_shared<ViewLife>();
            life->browser = browser;
            Ref<WebView> view(new WebView(life));
            Ref<Controller> controller(new Controller(parent, view, life));
            SetTimer(nullptr, 0, 50, pollCommands);
            held->Invoke(S_OK, result == kNullOut ? nullptr : controller.raw);
        });
        return S_OK;
    }
    // The environment's own calls fail only once its browser process has exited.
    std::shared_ptr<ViewLife> life_ = std::make_shared<ViewLife>();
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

namespace {

// A test must never wait on a modal box: every dialog box the process opens on the
// engine's thread is logged ("dialog", its title, its texts joined by '|') and
// dismissed as its OK button would. Once: a box that loses the activation to
// another program's window before it goes (tests run clients side by side on one
// display) is activated again.
LRESULT CALLBACK dismissDialogs(int code, WPARAM w, LPARAM l) {
    const auto window = reinterpret_cast<HWND>(w);
    wchar_t name[32] = {};
    constexpr wchar_t kSeen[] = L"QuillEngineDoubleDialogSeen";
    if (code == HCBT_ACTIVATE && GetClassNameW(window, name, 32) > 0 &&
        std::wcscmp(name, L"#32770") == 0 && GetPropW(window, kSeen) == nullptr) {
        SetPropW(window, kSeen, reinterpret_cast<HANDLE>(1));
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        std::string texts;
        EnumChildWindows(
            window,
            [](HWND child, LPARAM into) {
                wchar_t kind[32] = {};
                GetClassNameW(child, kind, 32);
                if (_wcsicmp(kind, L"Static") != 0) return TRUE;
                wchar_t text[2048] = {};
                if (GetWindowTextW(child, text, 2048) == 0) return TRUE;
                auto& joined = *reinterpret_cast<std::string*>(into);
                joined += (joined.empty() ? "" : "|") + utf8(text);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&texts));
        record("dialog\t" + utf8(title) + "\t" + texts);
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    if (code == HCBT_DESTROYWND) RemovePropW(window, kSeen);
    return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
    Ledger::get().setMainThread();
    static const HHOOK dialogs =
        SetWindowsHookExW(WH_CBT, dismissDialogs, nullptr, GetCurrentThreadId());
    (void)dialogs;
    ENGINE_CALL("CreateWebViewEnvironmentWithOptionsInternal");
    const DWORD attributes = GetFileAttributesW(userDataFolder);
    record(std::string("CreateWebViewEnvironmentWithOptionsInternal\tcheck=") +
           (checkRunningInstance ? "1" : "0") + "\truntimeType=" + std::to_string(runtimeType) +
           "\tuserDataFolder=" + utf8(userDataFolder) + "\tfolderExists=" +
           (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? "1"
                : "0"));
    // Which copy of the double the host loaded: the tests lay out several runtimes.
    HMODULE self = nullptr;
    wchar_t selfPath[MAX_PATH] = {};
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self) &&
        GetModuleFileNameW(self, selfPath, MAX_PATH) > 0) {
        record("engine-library\t" + utf8(selfPath));
    }
    record(std::string("environment-variable\tWEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS\t") +
           environmentValue("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"));
    recordOptions(options);
    auto held = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(completed);
    // A browser process of another runtime version already runs for this data
    // folder (the double reads its version from a file the test leaves there).
    const std::wstring inUse = userDataFolder == nullptr
                                   ? std::wstring()
                                   : std::wstring(userDataFolder) + L"\\QuillDoubleBrowserVersion";
    const bool otherVersion = GetFileAttributesW(inUse.c_str()) != INVALID_FILE_ATTRIBUTES;
    Later::run([held, otherVersion] {
        HRESULT result =
            completionResult("ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke");
        if (SUCCEEDED(result) && otherVersion) {
            record("environment-folder-in-use");
            result = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        if (FAILED(result)) {
            held->Invoke(result, nullptr);
            return;
        }
        Ref<Environment> environment(new Environment());
        held->Invoke(S_OK, result == kNullOut ? nullptr : environment.raw);
    });
    return S_OK;
}

// At process exit (or when the host unloads the engine): the summary line.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && !foreignHelper) Ledger::get().writeSummary();
    return TRUE;
}

// Run by rundll32 in a process of its own: the "browser process" window, a child of
// the in-process engine window given on the command line, over its right half. It
// lives until that window goes.
extern "C" __declspec(dllexport) void CALLBACK
    QuillForeignEngineWindow(HWND, HINSTANCE, LPSTR line, int) {
    foreignHelper = true;
    const auto parent =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(line, nullptr, 10)));
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(hwnd, message, w, l);
    };
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillEngineDoubleForeign";
    RegisterClassW(&windowClass);
    RECT client{};
    GetClientRect(parent, &client);
    HWND window = CreateWindowW(L"QuillEngineDoubleForeign", L"", WS_CHILD | WS_VISIBLE,
                                client.right / 2, 0, client.right - client.right / 2, client.bottom,
                                parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return;
    record("foreign-window\tcreated");
    // The parent's process may end without destroying this window first.
    SetTimer(window, 1, 200, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !IsWindow(parent)) break;
        DispatchMessageW(&message);
    }
    if (IsWindow(window)) DestroyWindow(window);
}
