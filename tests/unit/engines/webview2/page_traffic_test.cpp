#include "engines/webview2/page_traffic.h"

#include <windows.h>
// windows.h first: these need its types.
#include <objidl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engines/webview2/engine_support.h"
#include "engines/webview2/win32/host_task.h"
#include "shell/engine.h"
#include "shell/engine_events.h"
#include "tests/engine_double/stream_stub.h"
#include "tests/engine_double/webview2_defaults.h"

namespace quill::host::win32 {
namespace {

// A response as it reached the engine.
struct Answer {
    int status = 0;
    std::string reason;
    std::string headers;
    std::string body;
    DWORD thread = 0;  // of put_Response
};

// What happened to one request the engine raised.
struct RequestLog {
    int deferrals = 0;               // handed out by GetDeferral
    std::vector<DWORD> completions;  // the thread of each Complete
    std::vector<Answer> answers;     // responses put on the request
};

// The fake engine's side: its objects count themselves here, and chosen calls
// fail with E_FAIL, or succeed with a null object ("Interface::Method=null").
struct FakeEngine {
    enum class Outcome { Normal, Fails, Null };

    void inject(const std::string& fault) {
        if (fault.empty()) return;
        const auto equals = fault.find('=');
        if (equals == std::string::npos) {
            faults[fault] = Outcome::Fails;
        } else {
            faults[fault.substr(0, equals)] = Outcome::Null;
        }
    }
    Outcome outcome(const char* call) const {
        const auto found = faults.find(call);
        return found == faults.end() ? Outcome::Normal : found->second;
    }

    int live() const { return alive.load(); }

    std::map<std::string, Outcome> faults;
    std::atomic<int> alive{0};
    std::vector<DWORD> responsesMade;  // the thread of each CreateWebResourceResponse
};

#define FAKE_CALL(call)                                                         \
    do {                                                                        \
        if (engine_.outcome(call) == FakeEngine::Outcome::Fails) return E_FAIL; \
    } while (false)
#define FAKE_GETTER(call, out)                                    \
    do {                                                          \
        FAKE_CALL(call);                                          \
        if (engine_.outcome(call) == FakeEngine::Outcome::Null) { \
            *(out) = nullptr;                                     \
            return S_OK;                                          \
        }                                                         \
    } while (false)

QUILL_COM_CLASSES_BEGIN
template <typename Interface, typename Defaults>
class Fake : public Defaults, private RefCounted {
  public:
    explicit Fake(FakeEngine& engine) : engine_(engine) { ++engine_.alive; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

  protected:
    ~Fake() override { --engine_.alive; }
    FakeEngine& engine_;
};

template <typename Interface>
ComPtr<Interface> handOut(Interface* fresh) {
    return ComPtr<Interface>::adopt(fresh);
}

class FakeResponse final : public Fake<ICoreWebView2WebResourceResponse,
                                       engine_double::DefaultCoreWebView2WebResourceResponse<>> {
  public:
    FakeResponse(FakeEngine& engine, Answer made) : Fake(engine), answer(std::move(made)) {}
    const Answer answer;
};

class FakeEnvironment final
    : public Fake<ICoreWebView2Environment, engine_double::DefaultCoreWebView2Environment10<>> {
  public:
    using Fake::Fake;
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** out) override {
        FAKE_GETTER("ICoreWebView2Environment::CreateWebResourceResponse", out);
        engine_.responsesMade.push_back(GetCurrentThreadId());
        Answer answer{status, narrow(reason), narrow(headers), {}, 0};
        char chunk[256];
        ULONG got = 0;
        while (content != nullptr && SUCCEEDED(content->Read(chunk, sizeof chunk, &got)) &&
               got > 0) {
            answer.body.append(chunk, got);
        }
        *out = new FakeResponse(engine_, std::move(answer));
        return S_OK;
    }
};

class FakeDeferral final
    : public Fake<ICoreWebView2Deferral, engine_double::DefaultCoreWebView2Deferral<>> {
  public:
    FakeDeferral(FakeEngine& engine, RequestLog& log) : Fake(engine), log_(log) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        log_.completions.push_back(GetCurrentThreadId());
        return S_OK;
    }

  private:
    RequestLog& log_;
};

class FakeIterator final
    : public Fake<ICoreWebView2HttpHeadersCollectionIterator,
                  engine_double::DefaultCoreWebView2HttpHeadersCollectionIterator<>> {
  public:
    FakeIterator(FakeEngine& engine, HeaderList headers)
        : Fake(engine), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        FAKE_CALL("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
        if (next_ >= headers_.size()) return E_FAIL;
        *name = coTaskString(wide(headers_[next_].first).c_str());
        *value = coTaskString(wide(headers_[next_].second).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        FAKE_CALL("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
        *has = next_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        FAKE_CALL("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
        if (next_ < headers_.size()) ++next_;
        *has = next_ < headers_.size();
        return S_OK;
    }

  private:
    HeaderList headers_;
    std::size_t next_ = 0;
};

class FakeHeaders final : public Fake<ICoreWebView2HttpRequestHeaders,
                                      engine_double::DefaultCoreWebView2HttpRequestHeaders<>> {
  public:
    FakeHeaders(FakeEngine& engine, HeaderList headers)
        : Fake(engine), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
        FAKE_GETTER("ICoreWebView2HttpRequestHeaders::GetIterator", out);
        *out = new FakeIterator(engine_, headers_);
        return S_OK;
    }

  private:
    HeaderList headers_;
};

// A request as the page made it. A null content is a request without a body.
struct IncomingRequest {
    std::string url = "http://quill.localhost/plugin%3Aping";
    std::string method = "POST";
    HeaderList headers;
    ComPtr<IStream> content;
};

class FakeRequest final : public Fake<ICoreWebView2WebResourceRequest,
                                      engine_double::DefaultCoreWebView2WebResourceRequest<>> {
  public:
    FakeRequest(FakeEngine& engine, IncomingRequest request)
        : Fake(engine), request_(std::move(request)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        FAKE_CALL("ICoreWebView2WebResourceRequest::get_Uri");
        *out = coTaskString(wide(request_.url).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override {
        FAKE_CALL("ICoreWebView2WebResourceRequest::get_Method");
        *out = coTaskString(wide(request_.method).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
        FAKE_GETTER("ICoreWebView2WebResourceRequest::get_Content", out);
        *out = ComPtr<IStream>(request_.content).detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
        FAKE_GETTER("ICoreWebView2WebResourceRequest::get_Headers", out);
        *out = new FakeHeaders(engine_, request_.headers);
        return S_OK;
    }

  private:
    IncomingRequest request_;
};

class FakeRequestArgs final
    : public Fake<ICoreWebView2WebResourceRequestedEventArgs,
                  engine_double::DefaultCoreWebView2WebResourceRequestedEventArgs<>> {
  public:
    FakeRequestArgs(FakeEngine& engine, IncomingRequest request, RequestLog& log)
        : Fake(engine),
          request_(handOut<ICoreWebView2WebResourceRequest>(
              new FakeRequest(engine, std::move(request)))),
          log_(log) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        FAKE_GETTER("ICoreWebView2WebResourceRequestedEventArgs::get_Request", out);
        *out = ComPtr(request_).detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        FAKE_CALL("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
        // Only the fake environment makes responses here.
        Answer answer = static_cast<FakeResponse*>(response)->answer;
        answer.thread = GetCurrentThreadId();
        log_.answers.push_back(std::move(answer));
        response_ = ComPtr<ICoreWebView2WebResourceResponse>::share(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        FAKE_GETTER("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral", out);
        ++log_.deferrals;
        *out = new FakeDeferral(engine_, log_);
        return S_OK;
    }

  private:
    ComPtr<ICoreWebView2WebResourceRequest> request_;
    ComPtr<ICoreWebView2WebResourceResponse> response_;
    RequestLog& log_;
};

class FakeMessageArgs final
    : public Fake<ICoreWebView2WebMessageReceivedEventArgs,
                  engine_double::DefaultCoreWebView2WebMessageReceivedEventArgs<>> {
  public:
    FakeMessageArgs(FakeEngine& engine, std::string source, std::string text)
        : Fake(engine), source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        FAKE_CALL("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
        *out = coTaskString(wide(source_).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        FAKE_GETTER("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString", out);
        *out = coTaskString(wide(text_).c_str());
        return S_OK;
    }

  private:
    std::string source_;
    std::string text_;
};

// A body of `size` generated bytes that reports `reported` as its size and can fail
// every read; it counts what was taken from it.
class BodyStream final : public test_support::ReadOnlyStreamStub, private RefCounted {
  public:
    BodyStream(FakeEngine& engine, std::size_t size, ULONGLONG reported, bool failing)
        : engine_(engine), size_(size), reported_(reported), failing_(failing) {
        ++engine_.alive;
    }
    static std::uint8_t byteAt(std::size_t index) { return static_cast<std::uint8_t>(index % 251); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG want, ULONG* got) override {
        if (failing_) return E_FAIL;
        const std::size_t count = std::min<std::size_t>(want, size_ - taken);
        auto* bytes = static_cast<std::uint8_t*>(into);
        for (std::size_t i = 0; i < count; ++i) bytes[i] = byteAt(taken + i);
        taken += count;
        *got = static_cast<ULONG>(count);
        return count < want ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override {
        *status = STATSTG{};
        status->cbSize.QuadPart = reported_;
        return S_OK;
    }

    std::size_t taken = 0;

  private:
    ~BodyStream() override { --engine_.alive; }
    FakeEngine& engine_;
    std::size_t size_;
    ULONGLONG reported_;
    bool failing_;
};
QUILL_COM_CLASSES_END

ComPtr<IStream> textStream(const std::string& text) {
    return ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()),
                                                    static_cast<UINT>(text.size())));
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The bridge's side: what reached it, with the responders it holds.
class RecordedPages final : public PageEvents {
  public:
    void schemeRequest(SchemeRequest request, Responder respond) override {
        requests.push_back(std::move(request));
        responders.push_back(std::move(respond));
    }
    void postedMessage(PostedMessage message) override { messages.push_back(std::move(message)); }
    void documentStarted(const std::string&) override {}
    void windowEvent(const std::string&, const WindowEvent&) override {}
    void windowDestroyed(const std::string&) override {}

    std::vector<SchemeRequest> requests;
    std::vector<Responder> responders;
    std::vector<PostedMessage> messages;
};

// Runs `work` on a thread of its own and waits for it to end.
template <typename Work>
void onAnotherThread(Work work) {
    std::thread worker(std::move(work));
    worker.join();
}

class PageTrafficTest : public ::testing::Test {
  protected:
    static constexpr int kEnvironmentOnly = 1;

    void SetUp() override {
        container_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(container_, nullptr);
        inbox_ = share(new HostTaskInbox(container_));
        makeTraffic();
    }
    void TearDown() override {
        pages_.responders.clear();
        traffic_.reset();
        inbox_->close();
        DestroyWindow(container_);
        // Every engine object the traffic was handed or made was released.
        EXPECT_EQ(engine_.live(), 0);
    }
    // After faults are injected: the environment checks them when it is called.
    void makeTraffic() {
        traffic_ = std::make_unique<PageTraffic>(
            "main", std::vector<std::string>{"quill", "asset"},
            handOut<ICoreWebView2Environment>(new FakeEnvironment(engine_)),
            MainThread([inbox = inbox_](std::function<void()> task) {
                return inbox->post(std::move(task));
            }),
            pages_);
    }

    // The engine raises WebResourceRequested for one request.
    RequestLog& raise(IncomingRequest request) {
        RequestLog& log = logs_.emplace_back();
        auto args = handOut<ICoreWebView2WebResourceRequestedEventArgs>(
            new FakeRequestArgs(engine_, std::move(request), log));
        traffic_->schemeRequested(args.get());
        return log;
    }
    void post(const std::string& source, const std::string& text) {
        auto args = handOut<ICoreWebView2WebMessageReceivedEventArgs>(
            new FakeMessageArgs(engine_, source, text));
        traffic_->messagePosted(args.get());
    }
    // What the container does on its wake-up: runs the tasks other threads queued.
    // Returns how many wake-ups there were.
    int runInbox() {
        int wakeUps = 0;
        MSG message;
        while (PeekMessageW(&message, container_, 0, 0, PM_REMOVE)) {
            if (message.message == hostTaskMessage()) {
                inbox_->runPending();
                ++wakeUps;
            } else {
                DispatchMessageW(&message);
            }
        }
        return wakeUps;
    }
    Responder takeResponder(std::size_t index) { return std::move(pages_.responders.at(index)); }

    const DWORD mainThread_ = GetCurrentThreadId();
    FakeEngine engine_;
    RecordedPages pages_;
    HWND container_ = nullptr;
    std::shared_ptr<HostTaskInbox> inbox_;
    std::unique_ptr<PageTraffic> traffic_;
    std::deque<RequestLog> logs_;
};

TEST(HostSchemeUrls, PageUrlsAndFiltersTakeTheEngineForm) {
    const std::vector<std::string> schemes{"quill", "asset"};
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"quill://localhost/index.html?x=1", "http://quill.localhost/index.html?x=1"},
        {"asset://localhost/", "http://asset.localhost/"},
        {"https://sala.quillvane.com.br/", "https://sala.quillvane.com.br/"},
        {"quillx://localhost/", "quillx://localhost/"},
        {"http://quill.localhost/", "http://quill.localhost/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewriteHostSchemeUrl(c.url, schemes), c.expected) << c.url;
    }
    EXPECT_EQ(hostSchemeFilter("quill"), L"http://quill.*");
}

TEST_F(PageTrafficTest, ARequestReachesTheBridgeAsThePageMadeIt) {
    struct Case {
        const char* url;
        const char* method;
        HeaderList headers;
        std::optional<std::string> body;  // absent: the engine has no body stream
        const char* scheme;
        const char* path;
    };
    const Case cases[] = {
        {"http://quill.localhost/plugin%3Awindow%7Cget?x=1#top",
         "POST",
         {{"Content-Type", "application/json"},
          {"Quill-Invoke-Key", "k3y"},
          {"X-Room", "S\xC3\xA3o Paulo"},
          {"content-type", "text/plain"}},
         "{\"label\":\"main\"}",
         "quill",
         "/plugin%3Awindow%7Cget"},
        {"http://asset.localhost", "GET", {}, std::nullopt, "asset", "/"},
        {"http://asset.localhost/a%20b.png", "GET", {}, "", "asset", "/a%20b.png"},
        // No stream, and the request says it has no body.
        {"http://quill.localhost/x",
         "POST",
         {{"content-length", " 0"}},
         std::nullopt,
         "quill",
         "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        pages_.requests.clear();
        pages_.responders.clear();
        const RequestLog& log =
            raise({c.url, c.method, c.headers, c.body ? textStream(*c.body) : nullptr});
        ASSERT_EQ(pages_.requests.size(), 1u);
        const SchemeRequest& got = pages_.requests[0];
        EXPECT_EQ(got.webviewLabel, "main");
        EXPECT_EQ(got.scheme, c.scheme);
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.headers, c.headers);
        EXPECT_EQ(textOf(got.body), c.body.value_or(""));
        EXPECT_TRUE(pages_.responders[0]);
        // Deferred until the bridge answers.
        EXPECT_EQ(log.deferrals, 1);
        EXPECT_TRUE(log.completions.empty());
        EXPECT_TRUE(log.answers.empty());
    }
}

TEST_F(PageTrafficTest, RequestsOutsideTheHostSchemesAreLeftToTheEngine) {
    struct Case {
        const char* url;
        const char* fault;
    };
    const Case cases[] = {
        {"https://sala.quillvane.com.br/sala", ""},
        {"http://quillx.localhost/", ""},
        {"http://quill/", ""},
        {"quill://localhost/", ""},
        {"http://quill.localhost/", "ICoreWebView2WebResourceRequestedEventArgs::get_Request"},
        {"http://quill.localhost/", "ICoreWebView2WebResourceRequestedEventArgs::get_Request=null"},
        {"http://quill.localhost/", "ICoreWebView2WebResourceRequest::get_Uri"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.fault);
        engine_.faults.clear();
        engine_.inject(c.fault);
        IncomingRequest request;
        request.url = c.url;
        const RequestLog& log = raise(std::move(request));
        EXPECT_TRUE(pages_.requests.empty());
        EXPECT_EQ(log.deferrals, 0);
        EXPECT_TRUE(log.answers.empty());
        EXPECT_TRUE(log.completions.empty());
        EXPECT_EQ(engine_.live(), kEnvironmentOnly);
    }
}

TEST_F(PageTrafficTest, AnUnreadableRequestIsAnswered400AtOnce) {
    // NoStreamForItsLength: the engine hands a body the request gives a length to
    // over as no stream at all.
    enum class Body { Whole, FailsToRead, EndsBeforeItsSize, NoStreamForItsLength };
    struct Case {
        const char* fault;
        Body body;
        bool deferred;
    };
    const Case cases[] = {
        {"ICoreWebView2WebResourceRequest::get_Method", Body::Whole, true},
        {"ICoreWebView2WebResourceRequest::get_Headers", Body::Whole, true},
        {"ICoreWebView2WebResourceRequest::get_Headers=null", Body::Whole, true},
        {"ICoreWebView2HttpRequestHeaders::GetIterator", Body::Whole, true},
        {"ICoreWebView2HttpRequestHeaders::GetIterator=null", Body::Whole, true},
        {"ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader", Body::Whole, true},
        {"ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader", Body::Whole, true},
        {"ICoreWebView2HttpHeadersCollectionIterator::MoveNext", Body::Whole, true},
        {"ICoreWebView2WebResourceRequest::get_Content", Body::Whole, true},
        {"", Body::FailsToRead, true},
        {"", Body::EndsBeforeItsSize, true},
        {"", Body::NoStreamForItsLength, true},
        // Without a deferral the answer is given inside the event.
        {"ICoreWebView2WebResourceRequestedEventArgs::GetDeferral", Body::Whole, false},
        {"ICoreWebView2WebResourceRequestedEventArgs::GetDeferral=null", Body::Whole, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " body " + std::to_string(static_cast<int>(c.body)));
        engine_.faults.clear();
        engine_.inject(c.fault);
        IncomingRequest request;
        request.headers = {
            {"Accept", "*/*"}, {"Quill-Invoke-Key", "k3y"}, {"Content-Length", "100"}};
        if (c.body != Body::NoStreamForItsLength) {
            request.content = ComPtr<IStream>::adopt(
                new BodyStream(engine_, 100, c.body == Body::EndsBeforeItsSize ? 500 : 100,
                               c.body == Body::FailsToRead));
        }
        const RequestLog& log = raise(std::move(request));
        EXPECT_TRUE(pages_.requests.empty());
        ASSERT_EQ(log.answers.size(), 1u);
        EXPECT_EQ(log.answers[0].status, 400);
        EXPECT_EQ(log.answers[0].reason, "Bad Request");
        EXPECT_EQ(log.answers[0].headers, "");
        EXPECT_EQ(log.answers[0].body, "");
        EXPECT_EQ(log.deferrals, c.deferred ? 1 : 0);
        EXPECT_EQ(log.completions.size(), c.deferred ? 1u : 0u);
        EXPECT_EQ(engine_.live(), kEnvironmentOnly);
    }
}

TEST_F(PageTrafficTest, ABodyPastTheReadLimitIsCutAtTheLimit) {
    struct Case {
        std::size_t size;
        std::size_t expected;
    };
    const Case cases[] = {
        {kSchemeBodyReadLimit - 1, kSchemeBodyReadLimit - 1},
        {kSchemeBodyReadLimit, kSchemeBodyReadLimit},
        {kSchemeBodyReadLimit + 70000, kSchemeBodyReadLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        pages_.requests.clear();
        auto* stream = new BodyStream(engine_, c.size, c.size, false);
        IncomingRequest request;
        request.content = ComPtr<IStream>::adopt(stream);
        ComPtr<IStream> held = request.content;
        raise(std::move(request));
        ASSERT_EQ(pages_.requests.size(), 1u);
        const Bytes& body = pages_.requests[0].body;
        ASSERT_EQ(body.size(), c.expected);
        // Nothing past the limit is taken from the engine.
        EXPECT_EQ(stream->taken, c.expected);
        bool same = true;
        for (std::size_t i = 0; i < body.size() && same; ++i)
            same = body[i] == BodyStream::byteAt(i);
        EXPECT_TRUE(same);
    }
}

TEST_F(PageTrafficTest, TheAnswerReachesTheEngineWithItsStatusHeadersAndBody) {
    struct Case {
        PageResponse response;
        const char* reason;
        const char* headers;
    };
    const Case cases[] = {
        {{200,
          {{"Content-Type", "application/json"}, {"Quill-Response", "ok"}},
          {'{', '"', 'a', '"', ':', '1', '}'}},
         "OK",
         "Content-Type: application/json\r\nQuill-Response: ok\r\n"},
        {{204, {}, {}}, "No Content", ""},
        {{400, {{"Quill-Error", "bad"}}, {}}, "Bad Request", "Quill-Error: bad\r\n"},
        {{403, {}, {'n', 'o'}}, "Forbidden", ""},
        {{404, {}, {}}, "Not Found", ""},
        {{405, {}, {}}, "Method Not Allowed", ""},
        {{500, {}, {}}, "Internal Server Error", ""},
        {{299, {{"X-Room", "S\xC3\xA3o"}}, {}}, "", "X-Room: S\xC3\xA3o\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.status);
        pages_.requests.clear();
        pages_.responders.clear();
        const RequestLog& log = raise(IncomingRequest{});
        ASSERT_EQ(pages_.responders.size(), 1u);
        // On the main thread the answer is delivered at once.
        takeResponder(0).send(c.response);
        ASSERT_EQ(log.answers.size(), 1u);
        const Answer& answer = log.answers[0];
        EXPECT_EQ(answer.status, c.response.status);
        EXPECT_EQ(answer.reason, c.reason);
        EXPECT_EQ(answer.headers, c.headers);
        EXPECT_EQ(answer.body, textOf(c.response.body));
        EXPECT_EQ(answer.thread, mainThread_);
        ASSERT_EQ(log.completions.size(), 1u);
        EXPECT_EQ(log.completions[0], mainThread_);
        // Finished: the engine's request objects are released.
        EXPECT_EQ(engine_.live(), kEnvironmentOnly);
    }
}

TEST_F(PageTrafficTest, AnswersGivenOnOtherThreadsAreDeliveredOnTheMainThread) {
    const int statuses[] = {200, 404, 500};
    for (int i = 0; i < 3; ++i) raise(IncomingRequest{});
    ASSERT_EQ(pages_.responders.size(), 3u);
    // Answered out of order, each from a thread of its own.
    for (std::size_t i : {2u, 0u, 1u}) {
        onAnotherThread([respond = takeResponder(i), status = statuses[i]]() mutable {
            std::move(respond).send(PageResponse{status, {}, {}});
        });
    }
    // Nothing touched the engine off the main thread.
    EXPECT_TRUE(engine_.responsesMade.empty());
    for (const auto& log : logs_) EXPECT_TRUE(log.completions.empty());

    EXPECT_EQ(runInbox(), 1);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RequestLog& log = logs_[i];
        ASSERT_EQ(log.answers.size(), 1u);
        EXPECT_EQ(log.answers[0].status, statuses[i]);
        EXPECT_EQ(log.answers[0].thread, mainThread_);
        ASSERT_EQ(log.completions.size(), 1u);
        EXPECT_EQ(log.completions[0], mainThread_);
    }
    EXPECT_EQ(engine_.responsesMade, std::vector<DWORD>(3, mainThread_));
    EXPECT_EQ(engine_.live(), kEnvironmentOnly);
}

TEST_F(PageTrafficTest, ADroppedResponderReleasesTheRequestUnanswered) {
    struct Case {
        const char* name;
        bool otherThread;
        bool explicitDrop;
    };
    const Case cases[] = {
        {"dropped on the main thread", false, true},
        {"destroyed on the main thread", false, false},
        {"dropped on another thread", true, true},
        {"destroyed on another thread", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages_.responders.clear();
        const RequestLog& log = raise(IncomingRequest{});
        // Run where the case says; the responder goes with the lambda there.
        auto drop = [respond = takeResponder(0), c]() mutable {
            if (c.explicitDrop) std::move(respond).drop();
        };
        if (c.otherThread) {
            onAnotherThread(std::move(drop));
            EXPECT_EQ(runInbox(), 1);
        } else {
            auto dropHere = std::move(drop);
            dropHere();
        }
        EXPECT_TRUE(log.answers.empty());
        EXPECT_TRUE(log.completions.empty());
        EXPECT_EQ(engine_.live(), kEnvironmentOnly);
    }
}

TEST_F(PageTrafficTest, AResponderOutlivingItsWebViewDoesNothing) {
    struct Case {
        const char* name;
        bool otherThread;
        bool containerGone;  // the web view destroyed its container too
    };
    const Case cases[] = {
        {"answered on the main thread", false, false},
        {"answered on another thread", true, false},
        {"answered on another thread after the container went", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTraffic();
        pages_.responders.clear();
        const RequestLog& log = raise(IncomingRequest{});
        Responder respond = takeResponder(0);
        traffic_->close();
        // The pending request and the environment went with the web view.
        EXPECT_EQ(engine_.live(), 0);
        if (c.containerGone) {
            traffic_.reset();
            inbox_->close();
        }
        auto answer = [&respond] { std::move(respond).send(PageResponse{200, {}, {}}); };
        if (c.otherThread) {
            onAnotherThread(answer);
            EXPECT_EQ(runInbox(), c.containerGone ? 0 : 1);
        } else {
            answer();
        }
        EXPECT_TRUE(engine_.responsesMade.empty());
        EXPECT_TRUE(log.answers.empty());
        EXPECT_TRUE(log.completions.empty());
        if (c.containerGone) inbox_ = share(new HostTaskInbox(container_));
    }
}

TEST_F(PageTrafficTest, AnAnswerTheEngineCannotTakeLeavesTheRequestUnanswered) {
    const char* faults[] = {
        "ICoreWebView2Environment::CreateWebResourceResponse",
        "ICoreWebView2Environment::CreateWebResourceResponse=null",
        "ICoreWebView2WebResourceRequestedEventArgs::put_Response",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        engine_.faults.clear();
        pages_.responders.clear();
        const RequestLog& log = raise(IncomingRequest{});
        engine_.inject(fault);
        takeResponder(0).send(PageResponse{200, {}, {'o', 'k'}});
        EXPECT_TRUE(log.answers.empty());
        // Completed without a response, the request would go on to the network.
        EXPECT_TRUE(log.completions.empty());
        EXPECT_EQ(engine_.live(), kEnvironmentOnly);
    }
}

TEST_F(PageTrafficTest, APostedMessageCarriesItsTextAndItsDocumentUrl) {
    struct Case {
        const char* source;
        const char* text;
    };
    const Case cases[] = {
        {"https://sala.quillvane.com.br/sala/42?convite=1",
         "{\"cmd\":\"plugin:event|listen\",\"callback\":1}"},
        {"http://quill.localhost/index.html", "S\xC3\xA3o Paulo \xE2\x9C\x93"},
        {"about:blank", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        pages_.messages.clear();
        post(c.source, c.text);
        ASSERT_EQ(pages_.messages.size(), 1u);
        const PostedMessage& got = pages_.messages[0];
        EXPECT_EQ(got.webviewLabel, "main");
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.documentUrl, c.source);
        // The engine replies in the view's current document.
        EXPECT_EQ(got.context, "");
    }
    EXPECT_TRUE(pages_.requests.empty());
    EXPECT_EQ(engine_.live(), kEnvironmentOnly);
}

TEST_F(PageTrafficTest, AMessageThatIsNotReadableTextIsDropped) {
    const char* faults[] = {
        "ICoreWebView2WebMessageReceivedEventArgs::get_Source",
        "ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString",
        "ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString=null",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        engine_.faults.clear();
        engine_.inject(fault);
        post("https://sala.quillvane.com.br/", "{}");
        EXPECT_TRUE(pages_.messages.empty());
    }
    EXPECT_EQ(engine_.live(), kEnvironmentOnly);
}

#undef FAKE_GETTER
#undef FAKE_CALL

}  // namespace
}  // namespace quill::host::win32
