/*
 * Checks the path commands at two levels: resolveBaseDirectory called directly with a fake folder
 * lookup and an explicit path style, and the commands called by name through the CommandTest
 * fixture. The direct test covers Posix and Windows results on one machine, while the command
 * tests follow the build's own style and so split on _WIN32. Successful answers come back as JSON
 * through ok, and failures as message text through error.
 */
#include <filesystem>

#include "bridge/commands/base_directory.h"
#include "command_fixture.h"

namespace quill::bridge::testing {
namespace {

using nlohmann::json;

// Replaces the host's folder lookup, so the expected paths do not depend on the machine. Runtime
// gives nullopt, which plays a folder the host cannot name.
std::optional<std::string> fakeFolders(host::UserFolder folder) {
    switch (folder) {
        case host::UserFolder::Data:
            return "/home/u/.local/share";
        case host::UserFolder::LocalData:
            return "C:\\Users\\u\\AppData\\Local";
        case host::UserFolder::Home:
            return "/home/u";
        case host::UserFolder::Runtime:
            return std::nullopt;
        default:
            return "/x";
    }
}

TEST(BaseDirectory, CodesNameFolders) {
    const struct {
        std::uint32_t code;
        PathStyle style;
        const char* path;  // nullptr: "unknown path"
    } cases[] = {
        {21, PathStyle::Posix, "/home/u"},
        {4, PathStyle::Posix, "/home/u/.local/share"},
        {14, PathStyle::Posix, "/home/u/.local/share/org.example"},
        {17, PathStyle::Posix, "/home/u/.local/share/org.example/logs"},
        {17, PathStyle::Windows, "C:\\Users\\u\\AppData\\Local\\org.example\\logs"},
        {15, PathStyle::Windows, "C:\\Users\\u\\AppData\\Local\\org.example"},
        {22, PathStyle::Posix, nullptr},
        {0, PathStyle::Posix, nullptr},
        {24, PathStyle::Posix, nullptr},
    };
    for (const auto& c : cases) {
        // The style picks the base as well as the separator: code 17 puts org.example/logs under
        // the Data folder for Posix, but under LocalData with backslashes for Windows.
        auto path = resolveBaseDirectory(c.code, "org.example", fakeFolders, c.style);
        if (c.path) {
            // ASSERT, because a failed result has no value for the next line to read.
            ASSERT_TRUE(path) << c.code << ": " << path.error().message;
            EXPECT_EQ(*path, c.path) << c.code;
        } else {
            ASSERT_FALSE(path) << c.code;
            EXPECT_EQ(path.error().message, "unknown path");
        }
    }
}

TEST_F(CommandTest, PathCommands) {
#ifdef _WIN32
    EXPECT_EQ(ok("path|join", {{"paths", {"a", "b"}}}), "a\\b");
    EXPECT_EQ(ok("path|is_absolute", {{"path", "C:\\x"}}), true);
    EXPECT_EQ(ok("path|dirname", {{"path", "C:\\a\\b"}}), "C:\\a");
#else
    EXPECT_EQ(ok("path|join", {{"paths", {"a", "b"}}}), "a/b");
    EXPECT_EQ(ok("path|is_absolute", {{"path", "/x"}}), true);
    // The parts join to /a/b/../c, and b and .. then cancel out.
    EXPECT_EQ(ok("path|resolve", {{"paths", {"/a", "b", "../c"}}}), "/a/c");
    // The doubled separator and the dot fall away, and c/.. cancels out.
    EXPECT_EQ(ok("path|normalize", {{"path", "a//b/./c/.."}}), "a/b");
    EXPECT_EQ(ok("path|dirname", {{"path", "/a/b"}}), "/a");
#endif
    EXPECT_EQ(ok("path|extname", {{"path", "a.tar.gz"}}), "gz");
    EXPECT_EQ(ok("path|basename", {{"path", "dir/file.txt"}, {"ext", ".txt"}}), "file");
    EXPECT_EQ(error("path|dirname", json{{"path", ""}}), "path does not have a parent");
    EXPECT_EQ(error("path|extname", json{{"path", "file"}}), "path does not have an extension");
    EXPECT_EQ(error("path|basename", json{{"path", ".."}}), "path does not have a basename");
    EXPECT_EQ(error("path|resolve_directory", json{{"directory", 999}}), "unknown path");
    // Argument errors name the command without its plug-in: join, not path|join.
    EXPECT_EQ(error("path|join", json{{"paths", "a"}}),
              "invalid args `paths` for command `join`: invalid type: string \"a\", expected a "
              "sequence");
    EXPECT_EQ(error("path|normalize", json::object()),
              "invalid args `path` for command `normalize`: command normalize missing required key "
              "path");
    // The home folder differs between machines, so the checks cover just the type and the ending.
    const json home = ok("path|resolve_directory", {{"directory", 21}, {"path", "sub"}});
    ASSERT_TRUE(home.is_string());
    EXPECT_TRUE(home.get<std::string>().ends_with("sub"));
}

TEST_F(CommandTest, ResolveStartsFromTheWorkingFolder) {
    const std::string folder = std::filesystem::current_path().string();
    // A relative part is taken from the process's working folder, so the result must equal a join
    // with that folder in front.
    EXPECT_EQ(ok("path|resolve", {{"paths", {"b"}}}), ok("path|join", {{"paths", {folder, "b"}}}));
}

TEST_F(CommandTest, PathScriptPublishesSeparatorAndDelimiter) {
    const std::string script = bridge->plugins().find("path")->script();
#ifdef _WIN32
    // The backslash is escaped twice, for JSON and for the JavaScript string around it, so the
    // script text holds four.
    EXPECT_NE(script.find(R"(sep: JSON.parse('"\\\\"'))"), std::string::npos) << script;
    EXPECT_NE(script.find(R"(delimiter: JSON.parse('";"'))"), std::string::npos) << script;
#else
    EXPECT_NE(script.find(R"(sep: JSON.parse('"/"'))"), std::string::npos) << script;
    EXPECT_NE(script.find(R"(delimiter: JSON.parse('":"'))"), std::string::npos) << script;
#endif
}

}  // namespace
}  // namespace quill::bridge::testing
