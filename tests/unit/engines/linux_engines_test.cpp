// Linux host pieces that need no display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "engines/chromium/chromium_offline_page.h"
#include "engines/gtk/engine_environment.h"
#include "engines/gtk/private_folder.h"
#include "engines/webkitgtk/file_drops.h"
#include "engines/webkitgtk/media_permissions.h"
#include "engines/webkitgtk/offline_page.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <set>

namespace quill::host {
namespace {

// The encoding and the modifier are cut off, the underscore becomes a hyphen, `C` and `POSIX` are
// dropped, and repeats are merged in order of first appearance. In the first row six names shrink
// to two: both pt_BR forms give pt-BR, both pt forms give pt, and the two C forms give nothing.
TEST(PreferredLanguages, TurnsLocaleNamesIntoEngineLanguages) {
    struct Case {
        // Each list ends with nullptr, since the function gets a bare pointer and has no other way
        // to find the end.
        std::vector<const char*> names;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"pt_BR.UTF-8", "pt_BR", "pt.UTF-8", "pt", "C.UTF-8", "C", nullptr}, {"pt-BR", "pt"}},
        {{"de_DE@euro", "de_DE", "de", "C", nullptr}, {"de-DE", "de"}},
        {{"C", "POSIX", nullptr}, {}},
        {{"en_US", "en_US", nullptr}, {"en-US"}},
        {{nullptr}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(preferredLanguages(c.names.data()), c.expected);
}

TEST(PermissionQuestion, NamesTheOriginAndTheDevices) {
    // The four flags that follow the origin stand for microphone, camera, screen and
    // notifications, in that order. Devices are joined by "and" before the last one and commas
    // before that; notifications are asked for with "show" instead of "use".
    const std::string origin = "https://sala.example";
    EXPECT_EQ(permissionQuestion(origin, true, true, false, false),
              "Allow https://sala.example to use your microphone and camera?");
    EXPECT_EQ(permissionQuestion(origin, true, false, false, false),
              "Allow https://sala.example to use your microphone?");
    EXPECT_EQ(permissionQuestion(origin, false, false, true, false),
              "Allow https://sala.example to use your screen?");
    EXPECT_EQ(permissionQuestion(origin, true, true, true, false),
              "Allow https://sala.example to use your microphone, camera and screen?");
    EXPECT_EQ(permissionQuestion(origin, false, false, false, true),
              "Allow https://sala.example to show notifications?");
}

TEST(OfflinePage, ClassifiesWhyTheFirstPageFailed) {
    struct Case {
        // Codes mean something only together with their domain, since each GLib error domain
        // numbers its own, so the two are kept side by side.
        GQuark domain;
        int code;
        // Passed in by the test, so the result does not depend on the network of the machine that
        // runs it.
        bool networkAvailable;
        std::optional<LoadFailure> expected;
    };
    // The flag changes some failures and not others: G_IO_ERROR_TIMED_OUT is TimedOut with a
    // network and NoNetwork without one, while a refused connection is Refused in both cases.
    const Case cases[] = {
        // What the engine reports for a closed port, an unknown name, a bad certificate
        // and a TLS handshake with something that is not a TLS server.
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true, LoadFailure::Refused},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, LoadFailure::NameNotResolved},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true, LoadFailure::SecureConnection},
        {G_TLS_ERROR, G_TLS_ERROR_MISC, true, LoadFailure::SecureConnection},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, LoadFailure::TimedOut},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, LoadFailure::NoNetwork},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, LoadFailure::Unreachable},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true, LoadFailure::Unreachable},
        // Without a network, a name that does not resolve is the network's fault; a
        // refusal or a bad certificate still came from the server.
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false, LoadFailure::NoNetwork},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, false, LoadFailure::NoNetwork},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, LoadFailure::Refused},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false, LoadFailure::SecureConnection},
        // Nothing failed to reach the server: the engine keeps these.
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, true, std::nullopt},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, false, std::nullopt},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, true,
         std::nullopt},
        {WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The caller owns the new error. A failed EXPECT_EQ does not leave the loop, so the
        // g_error_free() below is still reached.
        GError* error = g_error_new_literal(c.domain, c.code, "test");
        EXPECT_EQ(classifyLoadFailure(*error, c.networkAvailable), c.expected)
            << g_quark_to_string(c.domain) << " " << c.code << " " << c.networkAvailable;
        g_error_free(error);
    }
}

TEST(OfflinePage, ClassifiesChromiumNetErrors) {
    struct Case {
        // The name is accepted with or without the `net::` prefix; text that is no error name, or
        // an empty one, gives no failure.
        std::string_view name;
        bool networkAvailable;
        std::optional<LoadFailure> expected;
    };
    // Certificate and SSL names share SecureConnection. Names that say little about the cause,
    // such as ERR_FAILED or ERR_EMPTY_RESPONSE, count as Unreachable while there is a network and
    // as NoNetwork without one.
    const Case cases[] = {
        {"net::ERR_CONNECTION_REFUSED", true, LoadFailure::Refused},
        {"ERR_CONNECTION_REFUSED", true, LoadFailure::Refused},
        {"net::ERR_NAME_NOT_RESOLVED", true, LoadFailure::NameNotResolved},
        {"net::ERR_NAME_RESOLUTION_FAILED", true, LoadFailure::NameNotResolved},
        {"net::ERR_INTERNET_DISCONNECTED", true, LoadFailure::NoNetwork},
        {"net::ERR_CONNECTION_TIMED_OUT", true, LoadFailure::TimedOut},
        {"net::ERR_TIMED_OUT", true, LoadFailure::TimedOut},
        {"net::ERR_CERT_AUTHORITY_INVALID", true, LoadFailure::SecureConnection},
        {"net::ERR_CERT_DATE_INVALID", true, LoadFailure::SecureConnection},
        {"net::ERR_SSL_PROTOCOL_ERROR", true, LoadFailure::SecureConnection},
        {"net::ERR_BAD_SSL_CLIENT_AUTH_CERT", true, LoadFailure::SecureConnection},
        {"net::ERR_ADDRESS_UNREACHABLE", true, LoadFailure::Unreachable},
        {"net::ERR_CONNECTION_RESET", true, LoadFailure::Unreachable},
        {"net::ERR_EMPTY_RESPONSE", true, LoadFailure::Unreachable},
        {"net::ERR_FAILED", true, LoadFailure::Unreachable},
        // Without a network, a name that does not resolve is the network's fault; a
        // refusal or a bad certificate still came from the server.
        {"net::ERR_NAME_NOT_RESOLVED", false, LoadFailure::NoNetwork},
        {"net::ERR_CONNECTION_TIMED_OUT", false, LoadFailure::NoNetwork},
        {"net::ERR_FAILED", false, LoadFailure::NoNetwork},
        {"net::ERR_CONNECTION_REFUSED", false, LoadFailure::Refused},
        {"net::ERR_CERT_AUTHORITY_INVALID", false, LoadFailure::SecureConnection},
        // The browser stopped the load itself, or this is no net error at all.
        {"net::ERR_ABORTED", true, std::nullopt},
        {"ERR_ABORTED", false, std::nullopt},
        {"net::ERR_BLOCKED_BY_CLIENT", true, std::nullopt},
        {"net::ERR_BLOCKED_BY_RESPONSE", true, std::nullopt},
        {"", true, std::nullopt},
        {"Connection refused", true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyNetError(c.name, c.networkAvailable), c.expected)
            << c.name << " " << c.networkAvailable;
    }
}

// The pause doubles with each failure between a floor of 2 and a cap of 60 seconds: 0 and 1
// failures both give 2, 5 give 32, and 6, where doubling would reach 64, give 60. The counts up to
// 9 show that the cap holds.
TEST(OfflinePage, PauseGrowsFromTwoSecondsToOneMinute) {
    std::vector<long> pauses;
    for (int failures = 0; failures <= 9; ++failures)
        pauses.push_back(retryPause(failures).count());
    EXPECT_EQ(pauses, (std::vector<long>{2, 2, 4, 8, 16, 32, 60, 60, 60, 60}));
}

TEST(OfflinePage, SaysWhatHappenedAndEscapesWhatItQuotes) {
    // The address and the detail hold characters that mean something in HTML and must come out
    // escaped. The last argument is script and must come through unchanged, quotes included.
    const std::string page = offlinePageHtml(
        LoadFailure::Refused, "https://sala.example/?a=1&b=<2>",
        "Could not connect: \"refused\" <b>", std::chrono::seconds(4), "tellTheHost('try-again');");
    EXPECT_NE(page.find(std::string(failureText(LoadFailure::Refused))), std::string::npos);
    EXPECT_NE(page.find("https://sala.example/?a=1&amp;b=&lt;2&gt;"), std::string::npos);
    EXPECT_NE(page.find("Could not connect: &quot;refused&quot; &lt;b&gt;"), std::string::npos);
    EXPECT_NE(page.find("data-retry-in=\"4\""), std::string::npos);
    EXPECT_NE(page.find(">Try again</button>"), std::string::npos);
    EXPECT_NE(page.find("tellTheHost('try-again');"), std::string::npos);
    EXPECT_NE(page.find("<title>Quillvane</title>"), std::string::npos);
    // The detail text brought in a `<b>`. Finding none also means that the page's own markup
    // cannot use that tag without breaking this check.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // A placeholder left in the page would be shown to the user, so each one must have been
    // replaced.
    for (const char* placeholder :
         {"@RETRY_IN@", "@WHAT@", "@SERVER@", "@DETAIL@", "@TRY_AGAIN@"}) {
        EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
    }
    // Every failure has its own words.
    std::set<std::string_view> texts;
    // This list is written by hand: a new LoadFailure has to be added here and to the count below,
    // or its text goes unchecked.
    for (auto failure :
         {LoadFailure::NoNetwork, LoadFailure::NameNotResolved, LoadFailure::Refused,
          LoadFailure::SecureConnection, LoadFailure::TimedOut, LoadFailure::Unreachable}) {
        texts.insert(failureText(failure));
    }
    // The set drops equal texts, so six entries mean that no two failures share their words.
    EXPECT_EQ(texts.size(), 6u);
}

// The Chromium offline page's answers to the browser, without a browser: what it
// sends for each paused request and "Try again".
struct OfflineProtocol {
    // The order of these members matters: `offline` uses `client`, whose callback writes to
    // `sent`, so each is built before, and destroyed after, the one that needs it.
    std::vector<devtools::Json> sent;
    // The callback runs while the command is being sent, so tests can read `sent` right after a
    // call without a main loop. Nothing is ever answered here; tests pass navigation results to
    // navigated() themselves.
    devtools::Client client{[this](std::string framed) {
                                framed.pop_back();  // the NUL
                                sent.push_back(devtools::Json::parse(framed));
                            },
                            [](std::string_view) {}};
    ChromiumOfflinePage offline{client, "page-session", "main-frame", "http://127.0.0.1:47801/"};

    // Returns whether the offline page took the request. The defaults describe the page's top
    // document; a test overrides the one property it wants to be different.
    bool paused(const std::string& url, devtools::Json extra, std::string session = "page-session",
                std::string frame = "main-frame") {
        // The id comes from the number of commands sent so far: the first request is r0, and r1
        // follows once that one is answered. A request that is not taken sends nothing, so the
        // next one gets the same id.
        devtools::Json params = {{"requestId", "r" + std::to_string(sent.size())},
                                 {"request", {{"url", url}, {"method", "GET"}}},
                                 {"frameId", frame},
                                 {"resourceType", "Document"}};
        // A `{}` argument arrives as a null value, on which update() would throw. Keys in `extra`
        // replace the defaults, as when "Image" takes the place of "Document".
        if (extra.is_object()) params.update(extra);
        return offline.requestPaused(devtools::Event{"Fetch.requestPaused", session, params});
    }
    std::string header(const devtools::Json& command, const std::string& name) const {
        // A command without response headers is read as an empty list, so a missing header gives
        // "" and the caller's check fails instead of throwing.
        for (const auto& h : command["params"].value("responseHeaders", devtools::Json::array())) {
            if (h["name"] == name) return h["value"];
        }
        return "";
    }
};

TEST(ChromiumOfflinePage, ShowsAPageOfItsOwnAfterAFailedNavigation) {
    // One offline page goes through the whole sequence, and each step depends on the state the
    // earlier ones left, so the steps cannot be reordered.
    OfflineProtocol p;
    // Nothing to show before a failure.
    EXPECT_TRUE(p.paused("http://offline.localhost/", {}));
    EXPECT_EQ(p.sent.back()["params"]["responseCode"], 404);
    // Requests of other addresses are not its business.
    EXPECT_FALSE(p.paused("http://127.0.0.1:47801/", {}));
    EXPECT_FALSE(p.paused("http://ipc.localhost/plugin%3Aapp%7Cname", {}));

    // The navigation loads, or the browser dropped it for a newer one: nothing to do.
    const auto before = p.sent.size();
    // An answer without `errorText` counts as a navigation that went through.
    p.offline.navigated(devtools::Json{{"frameId", "main-frame"}, {"loaderId", "L1"}});
    p.offline.navigated(
        devtools::Json{{"frameId", "main-frame"}, {"errorText", "net::ERR_ABORTED"}});
    EXPECT_EQ(p.sent.size(), before);
    EXPECT_FALSE(p.offline.shown());

    // A refused connection: the window goes to the offline page, which has the news.
    p.offline.navigated(
        devtools::Json{{"frameId", "main-frame"}, {"errorText", "net::ERR_CONNECTION_REFUSED"}});
    // Showing the page takes two steps: this navigation to its own address, then the answer to the
    // request that the browser pauses for it.
    ASSERT_EQ(p.sent.size(), before + 1);
    EXPECT_EQ(p.sent.back()["method"], "Page.navigate");
    EXPECT_EQ(p.sent.back()["sessionId"], "page-session");
    EXPECT_EQ(p.sent.back()["params"]["url"], "http://offline.localhost/");
    EXPECT_TRUE(p.offline.shown());

    ASSERT_TRUE(p.paused("http://offline.localhost/", {}));
    const auto page = p.sent.back();
    EXPECT_EQ(page["method"], "Fetch.fulfillRequest");
    EXPECT_EQ(page["params"]["responseCode"], 200);
    // Position 0 means the policy begins with this directive, so whatever the page may load has to
    // be allowed by a later one.
    EXPECT_EQ(p.header(page, "Content-Security-Policy").find("default-src 'none'"), 0u);
    gsize size = 0;
    // The decoded bytes are not a terminated string, so the text is built with `size`. It is a
    // copy, which is why the buffer can be freed before the checks.
    guchar* html = g_base64_decode(page["params"]["body"].get<std::string>().c_str(), &size);
    const std::string text(reinterpret_cast<const char*>(html), size);
    g_free(html);
    EXPECT_NE(text.find(std::string(failureText(LoadFailure::Refused))), std::string::npos);
    EXPECT_NE(text.find("net::ERR_CONNECTION_REFUSED"), std::string::npos);
    EXPECT_NE(text.find("window.__quillvaneOffline('try-again')"), std::string::npos);

    // Only the top document of the page gets it.
    ASSERT_TRUE(p.paused("http://offline.localhost/", {}, "page-session", "child"));
    // The request is still taken and answered, since a paused one would otherwise wait on. Frame,
    // session and resource type are each wrong once while the other two are right, so every
    // condition is tested alone.
    EXPECT_EQ(p.sent.back()["params"]["responseCode"], 404);
    ASSERT_TRUE(p.paused("http://offline.localhost/", {}, "child-session"));
    EXPECT_EQ(p.sent.back()["params"]["responseCode"], 404);
    ASSERT_TRUE(p.paused("http://offline.localhost/favicon.ico", {{"resourceType", "Image"}}));
    EXPECT_EQ(p.sent.back()["params"]["responseCode"], 404);

    // A navigation the browser would not even start counts as a failure too.
    p.offline.navigated(std::unexpected(Error{"the browser refused Page.navigate: no (1)"}));
    // The last command before this was a 404 answer, so this address shows that a new navigation
    // was sent.
    EXPECT_EQ(p.sent.back()["params"]["url"], "http://offline.localhost/");
}

TEST(ChromiumOfflinePage, TriesAgainOnlyForItsOwnTopDocument) {
    OfflineProtocol p;
    // Before any failure there is nothing to try again.
    p.offline.tryAgain("http://offline.localhost", "main-frame");
    EXPECT_TRUE(p.sent.empty());
    p.offline.navigated(
        devtools::Json{{"frameId", "main-frame"}, {"errorText", "net::ERR_NAME_NOT_RESOLVED"}});
    const auto before = p.sent.size();
    // Right frame with a foreign origin, right origin with a child frame, then the "null" of an
    // opaque origin: both must match before anything is sent.
    p.offline.tryAgain("http://127.0.0.1:47801", "main-frame");
    p.offline.tryAgain("http://offline.localhost", "child");
    p.offline.tryAgain("null", "main-frame");
    EXPECT_EQ(p.sent.size(), before);
    p.offline.tryAgain("http://offline.localhost", "main-frame");
    ASSERT_EQ(p.sent.size(), before + 1);
    EXPECT_EQ(p.sent.back()["method"], "Page.navigate");
    // The retry goes to the address given at construction, not to the offline page the window is
    // on.
    EXPECT_EQ(p.sent.back()["params"]["url"], "http://127.0.0.1:47801/");
    // One attempt at a time.
    p.offline.tryAgain("http://offline.localhost", "main-frame");
    // No result of the first attempt has been passed to navigated() yet, so the second call sends
    // nothing.
    EXPECT_EQ(p.sent.size(), before + 1);

    EXPECT_TRUE(ChromiumOfflinePage::isFirstPage("http://127.0.0.1:47801/"));
    EXPECT_TRUE(ChromiumOfflinePage::isFirstPage("https://login.example/"));
    // The host merely begins with the offline page's name, so a prefix comparison without the
    // closing slash would get this one wrong.
    EXPECT_TRUE(ChromiumOfflinePage::isFirstPage("http://offline.localhost.example/"));
    EXPECT_FALSE(ChromiumOfflinePage::isFirstPage("http://offline.localhost/"));
    // Browser error pages, blank pages and data addresses, like the one the window is started
    // with, do not count as the first page either.
    EXPECT_FALSE(ChromiumOfflinePage::isFirstPage("chrome-error://chromewebdata/"));
    EXPECT_FALSE(ChromiumOfflinePage::isFirstPage("about:blank"));
    EXPECT_FALSE(ChromiumOfflinePage::isFirstPage("data:text/html,"));
}

TEST(PermissionMemory, KeepsEachAnswerPerOriginAndKind) {
    PermissionMemory memory;
    // No value means the user was not asked yet, which differs from a remembered `false`: an empty
    // optional does not compare equal to false.
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Camera), std::nullopt);
    memory.remember("https://a.example", MediaKind::Camera, true);
    memory.remember("https://a.example", MediaKind::Microphone, false);
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Camera), true);
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Microphone), false);
    EXPECT_EQ(memory.answer("https://b.example", MediaKind::Camera), std::nullopt);
    // A later answer replaces the earlier one for the same origin and kind.
    memory.remember("https://a.example", MediaKind::Camera, false);
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Camera), false);
}

TEST(FileDrops, KeepsLocalFilesInTheSourcesOrder) {
    // Percent escapes are decoded byte by byte, so %C3%A9 becomes the two UTF-8 bytes C3 A9. The
    // web address and the text that is no URI are left out without disturbing the order of the
    // rest.
    EXPECT_EQ(pathsFromUriList({"file:///tmp/z%20last.txt", "https://example.test/a",
                                "file:///home/u/caf%C3%A9.png", "not a uri"}),
              (std::vector<std::string>{"/tmp/z last.txt", "/home/u/caf\xC3\xA9.png"}));
    EXPECT_EQ(pathsFromUriList({}), std::vector<std::string>{});
}

// Tray icons are written here, never where the page asks.
TEST(PrivateFolder, FreshPerOwnerOnlyAndRemovedWithItsFiles) {
    // Kept outside the block so that the path can still be checked after the folder's destructor
    // has run.
    std::string first;
    {
        PrivateFolder folder("quillvane-test");
        auto path = folder.path();
        ASSERT_TRUE(path) << path.error().message;
        first = *path;
        EXPECT_EQ(folder.path().value(), first) << "made once";
        // rfind() with start 0 can match only at the beginning, so this tests that the path lies
        // under the temporary folder.
        EXPECT_EQ(first.rfind(g_get_tmp_dir(), 0), 0u) << first;
        struct stat info {};
        ASSERT_EQ(stat(first.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask removes the file type bits, leaving the permissions: 0700 lets the owner read,
        // write and enter, and nobody else.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "no other user may enter";
        // The temporary stream closes at the end of this statement, so the file exists when the
        // folder is destroyed. An empty folder would not show that the contents are removed too.
        std::ofstream(first + "/1-1.png") << "icon";

        PrivateFolder other("quillvane-test");
        // Both folders are alive and share a prefix, so the name must have a part that differs.
        EXPECT_NE(other.path().value(), first) << "each owner gets its own";
    }
    struct stat gone {};
    EXPECT_NE(stat(first.c_str(), &gone), 0) << "removed with the file in it";
}

}  // namespace
}  // namespace quill::host
