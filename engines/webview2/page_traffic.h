// What passes between one WebView2 web view's pages and the bridge: requests to
// the host schemes, answered later from any thread, and the text the page posts.
// The web view registers the engine's events; their arguments are handled here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "engines/webview2/document_marks.h"
#include "engines/webview2/webview2_abi.h"
#include "shell/engine.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

// The engine reaches a host scheme NAME as http://NAME.anything/...: the page's
// NAME://rest becomes http://NAME.rest; anything else is unchanged.
std::string rewriteHostSchemeUrl(const std::string& url, const std::vector<std::string>& schemes);
// The request filter that lets the engine raise a host scheme's requests.
std::wstring hostSchemeFilter(const std::string& scheme);

// Scheme requests waiting for their answers, with what answering them needs.
class SchemeRequests;

// Main thread only, except the responders it hands out.
class PageTraffic {
  public:
    // `mainThread` carries answers given on other threads to the main thread;
    // `pages` must outlive the traffic.
    PageTraffic(std::string webviewLabel, std::vector<std::string> hostSchemes,
                ComPtr<ICoreWebView2Environment> environment, MainThread mainThread,
                PageEvents& pages);
    ~PageTraffic();
    PageTraffic(const PageTraffic&) = delete;
    PageTraffic& operator=(const PageTraffic&) = delete;

    // WebResourceRequested. A host scheme's request goes to the bridge with its
    // responder, or is answered 400 when it cannot be read; any other is left to
    // the engine.
    void schemeRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
    // WebMessageReceived. A text message goes to the bridge; anything else is
    // dropped.
    void messagePosted(ICoreWebView2WebMessageReceivedEventArgs* args);
    // The web view is closing: pending requests are released unanswered, and
    // responders sent later do nothing.
    void close();

    // The top-level documents the calls come from (document_marks.h): the web
    // view reports NavigationStarting and ContentLoading here.
    DocumentMarks& documents() { return documents_; }

  private:
    std::string label_;
    std::vector<std::string> hostSchemes_;
    MainThread mainThread_;
    PageEvents& pages_;
    DocumentMarks documents_;
    std::shared_ptr<SchemeRequests> requests_;  // null once closed
};

}  // namespace quill::host::win32
