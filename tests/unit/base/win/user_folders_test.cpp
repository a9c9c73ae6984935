#include "base/user_folders.h"

#include <gtest/gtest.h>

namespace quill::host {
namespace {

TEST(Win32UserFolders, KnownFoldersAreAbsoluteWindowsPaths) {
    for (const auto folder : {UserFolder::Home, UserFolder::Config, UserFolder::LocalData,
                              UserFolder::Document, UserFolder::Temp, UserFolder::Resource}) {
        const auto path = userFolder(folder);
        ASSERT_TRUE(path) << static_cast<int>(folder);
        ASSERT_GE(path->size(), 3u);
        EXPECT_EQ(path->substr(1, 2), ":\\") << *path;
        EXPECT_NE(path->back(), '\\') << *path;
    }
    EXPECT_FALSE(userFolder(UserFolder::Runtime));
    EXPECT_FALSE(userFolder(UserFolder::Executable));
}

}  // namespace
}  // namespace quill::host
