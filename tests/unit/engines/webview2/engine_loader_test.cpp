#include "engines/webview2/engine_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quill::host::win32 {
namespace {

TEST(RuntimeVersionTest, FoundInTheTextsTheRuntimeAndItsFoldersGive) {
    struct Case {
        const wchar_t* text;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {L"143.0.3650.58", "143.0.3650.58"},
        {L"144.0.3719.11 beta", "144.0.3719.11"},
        {L"Microsoft.WebView2.FixedVersionRuntime.143.0.3650.58.x64", "143.0.3650.58"},
        {L"x64 1.2.3 then 4.5.6.7", "4.5.6.7"},
        {L"143.0.3650", std::nullopt},
        {L"143..3650.58", std::nullopt},
        {L"99999999999.0.0.0", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = RuntimeVersion::find(c.text);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << "case " << &c - cases.data();
        if (found) {
            EXPECT_EQ(found->text(), *c.found);
        }
    }
}

TEST(RuntimeVersionTest, ComparedNumberByNumber) {
    const auto version = [](const wchar_t* text) { return *RuntimeVersion::find(text); };
    EXPECT_LT(version(L"85.0.564.40"), kMinimumRuntimeVersion);
    EXPECT_LT(version(L"86.0.615.99"), kMinimumRuntimeVersion);
    EXPECT_FALSE(version(L"86.0.616.0") < kMinimumRuntimeVersion);
    // Numbers, not text: 100 is newer than 86 and 9.
    EXPECT_FALSE(version(L"100.0.0.0") < kMinimumRuntimeVersion);
    EXPECT_LT(version(L"143.0.999.0"), version(L"143.0.3650.58"));
}

TEST(ReleaseChannelsTest, ParsedFromTheLoadersListForm) {
    struct Case {
        const wchar_t* text;
        std::optional<unsigned> mask;
    };
    const std::vector<Case> cases = {
        {L"0", 0x1u},          {L"0,1,2,3", 0xFu},  {L" 3 , 1", 0xAu},       {L"4", std::nullopt},
        {L"0,", std::nullopt}, {L"", std::nullopt}, {L"beta", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseReleaseChannels(c.text), c.mask);
}

TEST(ReleaseChannelsTest, SearchedInTheOrderAsked) {
    using enum ReleaseChannel;
    EXPECT_EQ(channelSearchOrder(0xF, false), (std::vector{stable, beta, dev, canary}));
    EXPECT_EQ(channelSearchOrder(0xF, true), (std::vector{canary, dev, beta, stable}));
    EXPECT_EQ(channelSearchOrder(0x5, true), (std::vector{dev, stable}));
    // A mask naming no channel restricts nothing.
    EXPECT_EQ(channelSearchOrder(0x0, false), (std::vector{stable, beta, dev, canary}));
}

// A folder pinned through the loader's variable: a browser's own folder is refused
// as the loader refuses it, with or without a component after it; a fixed runtime's
// folder is found with the version its name carries.
TEST(EngineLookupTest, APinnedFolderIsTakenOrRefusedAsTheLoaderDoes) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "quill-pinned-runtime";
    const fs::path fixed = root / "Microsoft.WebView2.FixedVersionRuntime.143.0.3650.58.x64";
    fs::create_directories(fixed / "EBWebView" / "x64");
    std::ofstream(fixed / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll").put('\0');
    struct Case {
        std::wstring folder;
        HRESULT result;
        std::wstring version;
    };
    const std::vector<Case> cases = {
        {L"C:\\Program Files\\Edge\\Application\\143.0.3650.58",
         HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), L""},
        {L"C:\\Program Files\\Edge\\Application", HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), L""},
        {(root / "absent").wstring(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L""},
        {fixed.wstring(), S_OK, fixed.filename().wstring()},
    };
    auto loader = findEngineLoader();
    for (const auto& c : cases) {
        ASSERT_TRUE(
            SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", c.folder.c_str()));
        std::wstring version;
        EXPECT_EQ(loader->availableBrowserVersion(version), c.result) << &c - cases.data();
        EXPECT_EQ(version, c.version) << &c - cases.data();
    }
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    fs::remove_all(root);
}

}  // namespace
}  // namespace quill::host::win32
