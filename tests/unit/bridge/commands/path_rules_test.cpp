/*
 * Checks the path rules with the style passed in, so Posix and Windows behaviour are both tested
 * whatever the build; the native style is the one check that depends on it. Normalizing, joining
 * and resolving give plain text, while dirname, extname and basename give a result that can fail
 * with a fixed message.
 */
#include "bridge/commands/path_rules.h"

#include <gtest/gtest.h>

namespace quill::bridge {
namespace {

constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

TEST(PathRules, SeparatorsAndDelimiters) {
    EXPECT_EQ(pathSeparator(P), '/');
    EXPECT_EQ(pathDelimiter(P), ':');
    EXPECT_EQ(pathSeparator(W), '\\');
    EXPECT_EQ(pathDelimiter(W), ';');
#ifdef _WIN32
    EXPECT_EQ(nativePathStyle(), W);
#else
    EXPECT_EQ(nativePathStyle(), P);
#endif
}

TEST(PathRules, IsAbsolute) {
    struct Case {
        PathStyle style;
        const char* path;
        bool absolute;
    };
    // On Windows a drive letter needs a separator after it, and a lone leading separator names no
    // drive, so C:x and \x are both relative. A share path counts as absolute.
    const Case cases[] = {
        {P, "/", true},      {P, "/usr/lib", true},
        {P, "usr", false},   {P, "", false},
        {P, "C:\\x", false}, {W, "C:\\x", true},
        {W, "c:/x", true},   {W, "C:x", false},
        {W, "\\x", false},   {W, "\\\\srv\\share\\f", true},
        {W, "x\\y", false},  {W, "/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAbsolutePath(c.path, c.style), c.absolute) << c.path;
}

TEST(PathRules, Normalize) {
    struct Case {
        PathStyle style;
        const char* path;
        const char* expected;
    };
    // A .. with nothing left to cancel stays in a relative path but is dropped at a root:
    // a/../../b gives ../b, and /../a gives /a. A path that cancels out completely becomes a dot.
    const Case cases[] = {
        {P, "/a//b/./c/../d/", "/a/b/d"},
        {P, "a/../../b", "../b"},
        {P, "/../a", "/a"},
        {P, "", "."},
        {P, "./", "."},
        {P, "a/..", "."},
        {W, "C:/a/b/../c", "C:\\a\\c"},
        {W, "C:\\..\\a", "C:\\a"},
        {W, "\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
        {W, "a\\.\\b\\", "a\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizePath(c.path, c.style), c.expected) << c.path;
}

TEST(PathRules, JoinAndResolve) {
    // The empty part is skipped and ../c takes back b.
    EXPECT_EQ(joinPaths({"/a", "b", "", "../c", "d.txt"}, P), "/a/c/d.txt");
    // Joining does not restart at a part with a leading separator, unlike resolving below.
    EXPECT_EQ(joinPaths({"a", "/b"}, P), "a/b");
    EXPECT_EQ(joinPaths({}, P), ".");
    EXPECT_EQ(joinPaths({"C:\\a", "b/c"}, W), "C:\\a\\b\\c");

    EXPECT_EQ(resolvePaths({"a", "b"}, "/home/u", P), "/home/u/a/b");
    // /etc replaces all that came before it, the base folder included, and x/.. then cancels
    // itself.
    EXPECT_EQ(resolvePaths({"a", "/etc", "x/.."}, "/home/u", P), "/etc");
    EXPECT_EQ(resolvePaths({}, "/home/u", P), "/home/u");
    EXPECT_EQ(resolvePaths({"d", "D:\\data", "f.txt"}, "C:\\work", W), "D:\\data\\f.txt");
    EXPECT_EQ(resolvePaths({"sub"}, "C:\\work", W), "C:\\work\\sub");
}

TEST(PathRules, DirnameExtnameBasename) {
    EXPECT_EQ(pathDirname("/a/b/c.txt", P).value(), "/a/b");
    EXPECT_EQ(pathDirname("/a", P).value(), "/");
    EXPECT_EQ(pathDirname("a", P).value(), ".");
    EXPECT_EQ(pathDirname("C:\\a\\b", W).value(), "C:\\a");
    EXPECT_EQ(pathDirname("C:\\a", W).value(), "C:\\");
    // Roots and the empty path have no parent, whereas a bare name such as a has the parent dot.
    for (const auto& [style, path] : {std::pair{P, "/"}, std::pair{P, ""}, std::pair{W, "C:\\"},
                                      std::pair{W, "\\\\srv\\share\\"}}) {
        auto result = pathDirname(path, style);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().message, "path does not have a parent");
    }

    EXPECT_EQ(pathExtname("/a/b.tar.gz", P).value(), "gz");
    EXPECT_EQ(pathExtname("C:\\x\\photo.PNG", W).value(), "PNG");
    // A leading dot belongs to the name, so .profile has no extension, and the dot in a.b/c is in
    // a folder's name.
    for (const char* path : {"/a/b", "/a/.profile", "/", "a/..", "a.b/c"}) {
        auto result = pathExtname(path, P);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().message, "path does not have an extension");
    }

    EXPECT_EQ(pathBasename("/a/b/c.txt", "", P).value(), "c.txt");
    EXPECT_EQ(pathBasename("/a/b/c.txt", ".txt", P).value(), "c");
    // A suffix equal to the whole name is kept, as removing it would leave nothing.
    EXPECT_EQ(pathBasename("/a/b/.txt", ".txt", P).value(), ".txt");
    EXPECT_EQ(pathBasename("C:\\a\\b.md", ".md", W).value(), "b");
    EXPECT_EQ(pathBasename("a/b/", "", P).value(), "b");
    for (const char* path : {"/", "", "a/.."}) {
        auto result = pathBasename(path, "", P);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().message, "path does not have a basename");
    }
}

}  // namespace
}  // namespace quill::bridge
