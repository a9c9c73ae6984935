#include "engines/webview2/document_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::host::win32 {
namespace {
// Its own namespace: in a batch with other tests, its names must not hide theirs.
namespace document_marks {

constexpr char kRoom[] = "https://sala.quillvane.com.br/";
constexpr char kRoomOrigin[] = "https://sala.quillvane.com.br";

// One engine event or page call, and what the host must do at it.
struct Step {
    enum class Kind { Navigation, Call, Commit } kind;
    std::string text;  // the navigation's URL, or the call's mark
    std::string origin = kRoomOrigin;
    // The previous document's state goes now (at a call, or at the commit).
    bool endsState = false;
    // Scripts for the page wait for the commit after this step.
    bool scriptsWait = false;
};

Step navigation(const std::string& url = kRoom) {
    return {Step::Kind::Navigation, url, "", false, true};
}
Step call(const std::string& mark, bool endsState, bool scriptsWait,
          const std::string& origin = kRoomOrigin) {
    return {Step::Kind::Call, mark, origin, endsState, scriptsWait};
}
Step commit(bool endsState, bool scriptsWait = false) {
    return {Step::Kind::Commit, "", "", endsState, scriptsWait};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(DocumentMarks, TellsANewDocumentsCallsFromItsPredecessors) {
    const Case cases[] = {
        {"the first document calls before its commit: kept, scripts wait for it",
         {navigation(), call("a", true, true), call("a", false, true), commit(false),
          call("a", false, false)}},
        {"the first document calls after its commit",
         {navigation(), commit(true), call("a", false, false)}},
        {"a reload calling before its commit ends the old state at its first call",
         {navigation(), commit(true), call("a", false, false), navigation(),
          call("a", false, false), call("b", true, true), call("b", false, true), commit(false),
          call("b", false, false)}},
        {"a reload calling only after its commit ends the old state at the commit",
         {navigation(), commit(true), call("a", false, false), navigation(), commit(true),
          call("b", false, false), call("b", false, false)}},
        {"the old document calling after its successor did changes nothing",
         {navigation(), commit(true), call("a", false, false), navigation(), call("b", true, true),
          call("a", false, true), commit(false), call("a", false, false), call("b", false, false)}},
        {"another origin's mark during a navigation is not the new document",
         {navigation(), commit(true), call("a", false, false), navigation(),
          call("f", false, false, "https://elsewhere.test"), commit(true)}},
        {"a new mark with no navigation under way is not a new document",
         {navigation(), commit(true), call("a", false, false), call("f", false, false),
          call("a", false, false)}},
        {"calls without a mark leave documents to the commit",
         {navigation(), call("", false, true), commit(true), navigation(), call("", false, false),
          commit(true)}},
        {"a navigation that never commits, then a reload",
         {navigation(), commit(true), call("a", false, false),
          navigation("https://downloads.example/x.webm"), call("a", false, false), navigation(),
          call("b", true, true), commit(false)}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DocumentMarks marks;
        EXPECT_TRUE(marks.scriptsWait());
        int index = 0;
        for (const auto& step : testCase.steps) {
            SCOPED_TRACE(index++);
            switch (step.kind) {
                case Step::Kind::Navigation:
                    marks.navigationStarting(step.text);
                    break;
                case Step::Kind::Call: {
                    HeaderList headers{{"Origin", step.origin}, {"Content-Type", "text/plain"}};
                    if (!step.text.empty()) headers.emplace_back("quill-document", step.text);
                    EXPECT_EQ(marks.callSeen(headers), step.endsState);
                    break;
                }
                case Step::Kind::Commit:
                    EXPECT_EQ(marks.documentCommitted(), step.endsState);
                    break;
            }
            if (step.kind != Step::Kind::Navigation) {
                EXPECT_EQ(marks.scriptsWait(), step.scriptsWait);
            }
        }
    }
}

}  // namespace document_marks
}  // namespace
}  // namespace quill::host::win32
