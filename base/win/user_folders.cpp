// Known folders of the Windows shell.
#include "base/user_folders.h"

#include <shlobj.h>
#include <windows.h>

#include <vector>

namespace quill::host {
namespace {

// Measures first, then converts into a string of exactly that size. The length is explicit, so no
// terminator is counted or written; a length of 0 makes the measuring call fail and gives an empty
// string.
std::string toUtf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::optional<std::string> known(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> result;
    if (SUCCEEDED(hr) && path) result = toUtf8(path, static_cast<int>(wcslen(path)));
    // Runs on failure too: the shell requires the pointer to be freed either way, and freeing null
    // does nothing.
    CoTaskMemFree(path);
    return result;
}

std::optional<std::string> executableFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // A path that does not fit is cut and the buffer's size returned, so only a smaller length
        // proves the path whole. Otherwise the buffer doubles, from 260 to 520 units and so on,
        // and the call is repeated.
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            const auto slash = path.find_last_of(L"\\/");
            if (slash == std::wstring::npos) return std::nullopt;
            return toUtf8(path.data(), static_cast<int>(slash));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> tempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // When the buffer is too small, the return value is the size needed rather than the length
    // written, so a value above MAX_PATH means there is no path to read.
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    // GetTempPathW ends the folder with a backslash; the other folders have none.
    if (length > 3 && (buffer[length - 1] == L'\\' || buffer[length - 1] == L'/')) --length;
    return toUtf8(buffer, static_cast<int>(length));
}

}  // namespace

// An empty result means either that the folder has no counterpart here or that the lookup failed;
// callers cannot tell which. Config and Data share one folder, as do Cache and LocalData, so file
// names must not clash between them.
std::optional<std::string> userFolder(UserFolder folder) {
    switch (folder) {
        case UserFolder::Audio:
            return known(FOLDERID_Music);
        case UserFolder::Cache:
            return known(FOLDERID_LocalAppData);
        case UserFolder::Config:
            return known(FOLDERID_RoamingAppData);
        case UserFolder::Data:
            return known(FOLDERID_RoamingAppData);
        case UserFolder::LocalData:
            return known(FOLDERID_LocalAppData);
        case UserFolder::Document:
            return known(FOLDERID_Documents);
        case UserFolder::Download:
            return known(FOLDERID_Downloads);
        case UserFolder::Picture:
            return known(FOLDERID_Pictures);
        case UserFolder::Public:
            return known(FOLDERID_Public);
        case UserFolder::Video:
            return known(FOLDERID_Videos);
        case UserFolder::Resource:
            return executableFolder();
        case UserFolder::Temp:
            return tempFolder();
        case UserFolder::Desktop:
            return known(FOLDERID_Desktop);
        case UserFolder::Executable:
            return std::nullopt;
        case UserFolder::Font:
            return known(FOLDERID_Fonts);
        case UserFolder::Home:
            return known(FOLDERID_Profile);
        case UserFolder::Runtime:
            return std::nullopt;
        case UserFolder::Template:
            return known(FOLDERID_Templates);
    }
    // Reached only by a value that matches none of the cases.
    return std::nullopt;
}

}  // namespace quill::host
