// Which top-level document of a web view a page call comes from. The engine can
// raise a new document's first requests before it reports the document
// (ContentLoading), and a request names no document: its address and origin repeat
// on a reload. So each top-level document draws a mark once (the page-start script
// of web_view.cpp) and its calls carry it in a header; the first call with a new
// mark while a navigation is under way ends its predecessor's state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/url.h"
#include "shell/engine_events.h"

namespace quill::host::win32 {

// The header a top-level document's calls carry its mark in.
inline constexpr std::string_view kDocumentMarkHeader = "Quill-Document";

// One web view's documents, on the main thread, from the engine's navigation
// events and the page's calls.
class DocumentMarks {
  public:
    // NavigationStarting of a top-level navigation to `url`.
    void navigationStarting(std::string_view url);
    // A call with these headers is about to reach the bridge. True when it is the
    // first call of the navigation's new document (a new mark, from the
    // navigation's origin): the state of the document before must go now, before
    // the call adds to it.
    bool callSeen(const HeaderList& headers);
    // ContentLoading: the navigation's document has committed. True when the state
    // of the document before must go now; false when the new one has called
    // already, and its predecessor's state went at its first call.
    bool documentCommitted();
    // Scripts for the page wait for the next commit: before the first one they
    // would run in the engine's initial blank document, and while the committing
    // document has called ahead of its commit, in its predecessor.
    bool scriptsWait() const { return !committedOnce_ || ahead_; }

  private:
    bool committedOnce_ = false;
    // From NavigationStarting to ContentLoading (or the next NavigationStarting: a
    // navigation that never commits reports no end here).
    bool navigating_ = false;
    // The navigation's document has called before its commit.
    bool ahead_ = false;
    std::optional<config::Url> destination_;
    // The shown (or, when ahead_, the committing) document's mark; empty while not
    // known. A retired mark is never taken for a new document.
    std::string current_, retired_;
};

}  // namespace quill::host::win32
