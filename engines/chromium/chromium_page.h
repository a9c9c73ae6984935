// The app window's page as the DevTools protocol shows it: its target and
// session, the sessions of its child frames of other sites, the execution
// contexts of every document in them, scripts evaluated in those contexts, and the
// offline page until the first page is in.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engines/chromium/chromium_browser.h"
#include "engines/chromium/chromium_offline_page.h"
#include "engines/chromium/devtools/devtools_client.h"
#include "engines/chromium/devtools/devtools_protocol.h"
#include "engines/chromium/host_scheme_requests.h"
#include "shell/engine.h"
#include "shell/renderer_recovery.h"

namespace quill::host {

// The function the host publishes in every document for posted messages.
inline constexpr char kBindingName[] = "__quillvaneIpc";

// An execution context as the browser announced it: one per document and world.
struct ExecutionContext {
    std::string origin;
    std::string frameId;
    std::string uniqueId;
};

// What the page tells the engine around it, on the main thread.
class PageListener {
  public:
    // A new document committed in the top frame: the old one's state is gone.
    virtual void documentStarted() = 0;
    // The page's target is gone with the app window.
    virtual void windowClosed() = 0;
    virtual void titleChanged(std::string title) = 0;
    // A child frame's session is set up; its document has not started yet.
    virtual void frameAttached(const std::string& session) = 0;
    virtual void frameDetached(const std::string& session) = 0;
    // The process that rendered the page died; `reason` as the browser gives it.
    virtual void pageCrashed(std::string reason) = 0;

  protected:
    ~PageListener() = default;
};

class ChromiumPage {
  public:
    // Follows the browser's targets from now on: the app window's page is the
    // first page target announced without an opener; every other page is closed.
    // The client must outlive this page. `callMark` is the mark of the page
    // scripts' calls (Platform::callRequestMark).
    ChromiumPage(devtools::Client& client, PageListener& listener, std::string callMark = {});
    ChromiumPage(const ChromiumPage&) = delete;
    ChromiumPage& operator=(const ChromiumPage&) = delete;

    // Once the browser has announced the page: attaches to it and sets its
    // session up (page-start scripts, binding, interception of the host schemes
    // and of the offline page). The browser's window that shows the page is asked
    // for with the set-up and is the answer.
    Result<devtools::BrowserWindow> open(StartupWait& startup, const NativeWindowSpec& windowSpec);
    // Navigates to the first page; a failed load of it shows the offline page.
    Result<void> loadFirstPage(StartupWait& startup, const std::string& url);

    // After the page's renderer died: loads the page again (the last top document
    // that committed, or the first page when none did) and returns true; once
    // that happened too often (PageRecovery), shows the stopped page instead,
    // whose Reload brings the page back with a fresh bound, and returns false.
    bool recover();

    // Runs a script in the context of unique id `context`, in whichever session it
    // is; with no context, in the top document's main world that is current now.
    Result<void> evaluate(const std::string& context, const std::string& script);

    const std::string& target() const { return target_; }
    const std::string& session() const { return session_; }
    const HostSchemeRequests& hostRequests() const { return hostRequests_; }

    // The context `id` of `session`; null when it is unknown or gone.
    const ExecutionContext* context(const std::string& session, int id) const;

    // A paused request that the page answers itself: one for the offline page's
    // address, or any of a page that it refused (window.open and the like),
    // which fails. True when answered here.
    bool requestPausedHere(const devtools::Event& event);
    // The offline page's "Try again", from `context` of `session`.
    void offlineTryAgain(const std::string& session, const ExecutionContext& context);

  private:
    enum class SessionKind { Page, ChildFrame };

    void listen();
    void targetCreated(const devtools::Json& params);
    void childAttached(const devtools::Event& event);
    void contextCreated(const devtools::Event& event);
    void frameNavigated(const devtools::Event& event);
    void firstPageIn();
    std::vector<std::pair<std::string, devtools::Json>> sessionSetup(SessionKind kind) const;
    devtools::Json fetchPatterns(SessionKind kind) const;

    devtools::Client& client_;
    PageListener& listener_;
    std::string target_;
    std::string session_;
    std::string callMark_;
    HostSchemeRequests hostRequests_;
    std::vector<std::string> scripts_;
    std::string mainContext_;  // unique id of the top document's main world
    std::string firstUrl_;
    std::string committedUrl_;  // of the last top document of the client's pages
    std::map<std::pair<std::string, int>, ExecutionContext> contexts_;  // by session and id
    // Sessions of the pages that are refused, until they are gone.
    std::set<std::string> refusedSessions_;
    // Until the first page commits, and while the stopped page stands in for it.
    std::unique_ptr<ChromiumOfflinePage> offline_;
    PageRecovery recovery_;
};

}  // namespace quill::host
