// Linux host pieces that need no display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "host/gtk/engine_environment.h"
#include "host/gtk/file_drops.h"
#include "host/gtk/media_permissions.h"
#include "host/gtk/offline_page.h"
#include "host/gtk/private_folder.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <set>

namespace quill::host {
namespace {

// The encoding and the modifier are cut off, the underscore becomes a hyphen, and C and POSIX are
// dropped. Names that end up equal are listed once, at their first place: "pt_BR.UTF-8" and
// "pt_BR" both give "pt-BR".
TEST(PreferredLanguages, TurnsLocaleNamesIntoEngineLanguages) {
    struct Case {
        // Each list ends with a null pointer, which is how the function finds the end, since it
        // gets no length.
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

// The flags stand for microphone, camera, screen and notifications, in that order. Devices are
// joined with commas and a final "and"; notifications change the verb from "use" to "show".
TEST(PermissionQuestion, NamesTheOriginAndTheDevices) {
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
        GQuark domain;
        int code;
        bool networkAvailable;
        // Empty when the failure is not one for the offline page.
        std::optional<LoadFailure> expected;
    };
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
        // The message is a dummy: the expected result depends on the domain, the code and the
        // network flag. The classifier takes the error by reference, so the test still owns it and
        // frees it each round.
        GError* error = g_error_new_literal(c.domain, c.code, "test");
        EXPECT_EQ(classifyLoadFailure(*error, c.networkAvailable), c.expected)
            << g_quark_to_string(c.domain) << " " << c.code << " " << c.networkAvailable;
        g_error_free(error);
    }
}

// Zero and one failure both wait 2 seconds, then each further failure doubles the pause. The fifth
// gives 32; the sixth would give 64 and is held at 60.
TEST(OfflinePage, PauseGrowsFromTwoSecondsToOneMinute) {
    std::vector<long> pauses;
    for (int failures = 0; failures <= 9; ++failures)
        pauses.push_back(retryPause(failures).count());
    EXPECT_EQ(pauses, (std::vector<long>{2, 2, 4, 8, 16, 32, 60, 60, 60, 60}));
}

TEST(OfflinePage, SaysWhatHappenedAndEscapesWhatItQuotes) {
    // The address and the detail both contain characters with a meaning in HTML, so the checks
    // below can tell escaped text from raw text.
    const std::string page =
        offlinePageHtml(LoadFailure::Refused, "https://sala.example/?a=1&b=<2>",
                        "Could not connect: \"refused\" <b>", std::chrono::seconds(4));
    EXPECT_NE(page.find(std::string(failureText(LoadFailure::Refused))), std::string::npos);
    EXPECT_NE(page.find("https://sala.example/?a=1&amp;b=&lt;2&gt;"), std::string::npos);
    EXPECT_NE(page.find("Could not connect: &quot;refused&quot; &lt;b&gt;"), std::string::npos);
    EXPECT_NE(page.find("data-retry-in=\"4\""), std::string::npos);
    EXPECT_NE(page.find(">Try again</button>"), std::string::npos);
    // The detail is the source of this tag; finding it raw would mean that quoted text had become
    // markup.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    for (const char* placeholder : {"@RETRY_IN@", "@WHAT@", "@SERVER@", "@DETAIL@"}) {
        EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
    }
    // Every failure has its own words.
    std::set<std::string_view> texts;
    for (auto failure :
         {LoadFailure::NoNetwork, LoadFailure::NameNotResolved, LoadFailure::Refused,
          LoadFailure::SecureConnection, LoadFailure::TimedOut, LoadFailure::Unreachable}) {
        texts.insert(failureText(failure));
    }
    // A set keeps equal texts once, so six entries for six failures means that no two share their
    // words.
    EXPECT_EQ(texts.size(), 6u);
}

// An empty answer means that nothing was remembered, which differs from false, a remembered
// refusal. Origin and kind together form the key, and a later answer replaces the earlier one.
TEST(PermissionMemory, KeepsEachAnswerPerOriginAndKind) {
    PermissionMemory memory;
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Camera), std::nullopt);
    memory.remember("https://a.example", MediaKind::Camera, true);
    memory.remember("https://a.example", MediaKind::Microphone, false);
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Camera), true);
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Microphone), false);
    EXPECT_EQ(memory.answer("https://b.example", MediaKind::Camera), std::nullopt);
    memory.remember("https://a.example", MediaKind::Camera, false);
    EXPECT_EQ(memory.answer("https://a.example", MediaKind::Camera), false);
}

// Web addresses and strings that are no URI are skipped without failing the rest. Percent escapes
// are decoded to bytes, so %C3%A9 becomes the two UTF-8 bytes of one letter.
TEST(FileDrops, KeepsLocalFilesInTheSourcesOrder) {
    EXPECT_EQ(pathsFromUriList({"file:///tmp/z%20last.txt", "https://example.test/a",
                                "file:///home/u/caf%C3%A9.png", "not a uri"}),
              (std::vector<std::string>{"/tmp/z last.txt", "/home/u/caf\xC3\xA9.png"}));
    EXPECT_EQ(pathsFromUriList({}), std::vector<std::string>{});
}

// Tray icons are written here, never where the page asks.
TEST(PrivateFolder, FreshPerOwnerOnlyAndRemovedWithItsFiles) {
    // Declared outside the scope because the path is still needed after the folder object is gone.
    std::string first;
    {
        PrivateFolder folder("quillvane-test");
        auto path = folder.path();
        ASSERT_TRUE(path) << path.error().message;
        first = *path;
        EXPECT_EQ(folder.path().value(), first) << "made once";
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // path begins with the temporary directory.
        EXPECT_EQ(first.rfind(g_get_tmp_dir(), 0), 0u) << first;
        // The struct keyword is needed because the function stat hides the type of the same name.
        struct stat info {};
        ASSERT_EQ(stat(first.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits and leaves the permissions: all for the owner, none
        // for group and others.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "no other user may enter";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the folder goes. A directory that still holds a file cannot simply be removed, so the
        // cleanup has to empty it first.
        std::ofstream(first + "/1-1.png") << "icon";

        // Same name, while the first folder still exists: the name alone must not decide the path.
        PrivateFolder other("quillvane-test");
        EXPECT_NE(other.path().value(), first) << "each owner gets its own";
    }
    struct stat gone {};
    EXPECT_NE(stat(first.c_str(), &gone), 0) << "removed with the file in it";
}

}  // namespace
}  // namespace quill::host
