#include "engines/webview2/page_traffic.h"

#include <windows.h>
// windows.h first: shlwapi.h needs its types.
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "engines/webview2/engine_support.h"
#include "engines/webview2/stream_reading.h"

namespace quill::host::win32 {
namespace {

std::string reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        default:
            return "";
    }
}

// Whether the headers give the request a body: a Content-Length other than 0
// (one that is not a number counts as a body of unknown size).
bool declaresBody(const HeaderList& headers) {
    constexpr std::string_view kContentLength = "content-length";
    for (const auto& [name, value] : headers) {
        const bool named =
            name.size() == kContentLength.size() &&
            std::equal(name.begin(), name.end(), kContentLength.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            });
        if (!named) continue;
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t");
        if (first == std::string::npos) return true;
        for (auto i = first; i <= last; ++i) {
            if (value[i] != '0') return true;
        }
    }
    return false;
}

}  // namespace

// Main thread only. Every pending request ends exactly once: completed with its
// answer, or dropped (released without completing) when its responder is dropped
// unanswered or the web view closes. A dropped request is not completed because a
// deferral completed without a response sends the request on to the network; the
// engine cancels it when its document goes.
class SchemeRequests {
  public:
    explicit SchemeRequests(ComPtr<ICoreWebView2Environment> environment)
        : environment_(std::move(environment)) {}

    std::uint64_t add(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                      ComPtr<ICoreWebView2Deferral> deferral) {
        const std::uint64_t id = ++lastId_;
        pending_.emplace(id, Pending{std::move(args), std::move(deferral)});
        return id;
    }

    // Completes the request with the answer, or drops it when there is none or the
    // engine cannot take it.
    void finish(std::uint64_t id, const std::optional<PageResponse>& response) {
        const auto found = pending_.find(id);
        if (found == pending_.end()) return;  // already finished, or the web view closed
        Pending request = std::move(found->second);
        pending_.erase(found);
        if (response) complete(request.args.get(), request.deferral.get(), *response);
    }

    void complete(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2Deferral* deferral,
                  const PageResponse& response) const {
        std::string headerText;
        for (const auto& [name, value] : response.headers) {
            headerText += name + ": " + value + "\r\n";
        }
        ComPtr<IStream> body = ComPtr<IStream>::adopt(
            SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
        ComPtr<ICoreWebView2WebResourceResponse> engineResponse;
        if (!environment_ ||
            FAILED(environment_->CreateWebResourceResponse(
                body.get(), response.status, wide(reasonPhrase(response.status)).c_str(),
                wide(headerText).c_str(), engineResponse.put())) ||
            !engineResponse || FAILED(args->put_Response(engineResponse.get()))) {
            // Completed without a response, the request would go on to the network:
            // it is left unanswered instead, until its document goes.
            return;
        }
        if (deferral) deferral->Complete();
    }

    void close() {
        pending_.clear();
        environment_.reset();
    }

  private:
    struct Pending {
        ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
        ComPtr<ICoreWebView2Deferral> deferral;
    };
    ComPtr<ICoreWebView2Environment> environment_;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t lastId_ = 0;
};

namespace {

// The responder of one pending request. Callable from any thread: it touches no
// engine object, and the request is finished on the main thread.
Responder responderFor(std::weak_ptr<SchemeRequests> requests, std::uint64_t id,
                       MainThread mainThread) {
    return Responder([requests = std::move(requests), id,
                      mainThread = std::move(mainThread)](std::optional<PageResponse> response) {
        // Refused once the web view is gone; the request went with it.
        mainThread.run([requests, id, response = std::move(response)] {
            if (auto alive = requests.lock()) alive->finish(id, response);
        });
    });
}

}  // namespace

std::string rewriteHostSchemeUrl(const std::string& url, const std::vector<std::string>& schemes) {
    for (const auto& name : schemes) {
        const std::string prefix = name + "://";
        if (url.starts_with(prefix)) return "http://" + name + "." + url.substr(prefix.size());
    }
    return url;
}

std::wstring hostSchemeFilter(const std::string& scheme) {
    return wide("http://" + scheme + ".*");
}

PageTraffic::PageTraffic(std::string webviewLabel, std::vector<std::string> hostSchemes,
                         ComPtr<ICoreWebView2Environment> environment, MainThread mainThread,
                         PageEvents& pages)
    : label_(std::move(webviewLabel)),
      hostSchemes_(std::move(hostSchemes)),
      mainThread_(std::move(mainThread)),
      pages_(pages),
      requests_(share(new SchemeRequests(std::move(environment)))) {}

PageTraffic::~PageTraffic() {
    close();
}

void PageTraffic::close() {
    if (requests_) {
        requests_->close();
        requests_.reset();
    }
}

void PageTraffic::schemeRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR rawUrl = nullptr;
    if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&rawUrl))) {
        return;  // nothing to match: left to the engine
    }
    const std::string url = takeString(rawUrl);
    std::string scheme;
    for (const auto& name : hostSchemes_) {
        if (url.starts_with("http://" + name + ".")) {
            scheme = name;
            break;
        }
    }
    if (scheme.empty()) return;

    SchemeRequest call;
    call.webviewLabel = label_;
    call.scheme = scheme;
    call.path = rawPath(url);
    bool readable = true;
    LPWSTR method = nullptr;
    readable = SUCCEEDED(request->get_Method(&method));
    call.method = takeString(method);
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (readable && SUCCEEDED(request->get_Headers(headers.put())) && headers &&
        SUCCEEDED(headers->GetIterator(iterator.put())) && iterator) {
        // Every header or none: a call with some of its headers left out is not
        // the call the page made.
        BOOL more = FALSE;
        readable = SUCCEEDED(iterator->get_HasCurrentHeader(&more));
        while (readable && more) {
            LPWSTR name = nullptr;
            LPWSTR value = nullptr;
            if (FAILED(iterator->GetCurrentHeader(&name, &value))) {
                readable = false;
                break;
            }
            call.headers.emplace_back(takeString(name), takeString(value));
            readable = SUCCEEDED(iterator->MoveNext(&more));
        }
    } else {
        readable = false;
    }
    ComPtr<IStream> content;
    if (readable && SUCCEEDED(request->get_Content(content.put()))) {
        // The engine hands some non-empty bodies over as no stream at all: that is
        // an empty body only when the request says it has none.
        if (!content && declaresBody(call.headers)) readable = false;
        auto body = readStream(content.get(), kSchemeBodyReadLimit);
        if (body && readable) {
            call.body = std::move(*body);
        } else {
            readable = false;
        }
    } else {
        readable = false;
    }

    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) {
        // Answered now, inside the event, as an undeferred request must be.
        if (requests_) requests_->complete(args, nullptr, PageResponse{400, {}, {}});
        return;
    }
    if (!readable || !requests_) {
        if (requests_) {
            requests_->complete(args, deferral.get(), PageResponse{400, {}, {}});
        } else {
            deferral->Complete();
        }
        return;
    }

    // A new document's first call ends its predecessor's state before it adds its own.
    if (documents_.callSeen(call.headers)) pages_.documentStarted(label_);
    // The traffic owns the pending request; the responder holds only a ticket.
    const std::uint64_t id =
        requests_->add(ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(args), deferral);
    pages_.schemeRequest(std::move(call), responderFor(requests_, id, mainThread_));
}

void PageTraffic::messagePosted(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) return;
    std::string url = takeString(source);
    LPWSTR text = nullptr;
    // Only text messages are taken; anything else is dropped.
    if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) return;
    PostedMessage message;
    message.webviewLabel = label_;
    message.text = takeString(text);
    message.documentUrl = std::move(url);
    pages_.postedMessage(std::move(message));
}

}  // namespace quill::host::win32
