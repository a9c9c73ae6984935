// Linux host pieces that need no display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "host/gtk/engine_environment.h"
#include "host/gtk/file_drops.h"
#include "host/gtk/media_permissions.h"
#include "host/gtk/private_folder.h"

#include <sys/stat.h>

#include <fstream>

namespace quill::host {
namespace {

TEST(PreferredLanguages, TurnsLocaleNamesIntoEngineLanguages) {
    struct Case {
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

TEST(FileDrops, KeepsLocalFilesInTheSourcesOrder) {
    EXPECT_EQ(pathsFromUriList({"file:///tmp/z%20last.txt", "https://example.test/a",
                                "file:///home/u/caf%C3%A9.png", "not a uri"}),
              (std::vector<std::string>{"/tmp/z last.txt", "/home/u/caf\xC3\xA9.png"}));
    EXPECT_EQ(pathsFromUriList({}), std::vector<std::string>{});
}

// Tray icons are written here, never where the page asks.
TEST(PrivateFolder, FreshPerOwnerOnlyAndRemovedWithItsFiles) {
    std::string first;
    {
        PrivateFolder folder("quillvane-test");
        auto path = folder.path();
        ASSERT_TRUE(path) << path.error().message;
        first = *path;
        EXPECT_EQ(folder.path().value(), first) << "made once";
        EXPECT_EQ(first.rfind(g_get_tmp_dir(), 0), 0u) << first;
        struct stat info {};
        ASSERT_EQ(stat(first.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "no other user may enter";
        std::ofstream(first + "/1-1.png") << "icon";

        PrivateFolder other("quillvane-test");
        EXPECT_NE(other.path().value(), first) << "each owner gets its own";
    }
    struct stat gone {};
    EXPECT_NE(stat(first.c_str(), &gone), 0) << "removed with the file in it";
}

}  // namespace
}  // namespace quill::host
