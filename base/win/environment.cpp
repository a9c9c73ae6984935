#include "base/environment.h"

#include <windows.h>

#include <vector>

#include "base/unicode.h"
#include "base/win/system_error.h"

namespace quill::host {
namespace {

std::optional<std::wstring> widen(const std::string& text) {
    auto wide = utf8ToUtf16(text);
    if (!wide) return std::nullopt;
    return std::wstring(wide->begin(), wide->end());
}

}  // namespace

Result<void> setEnvironmentVariable(const std::string& name, const std::string& value) {
    auto wideName = widen(name);
    auto wideValue = widen(value);
    if (!wideName || !wideValue) {
        return fail(environmentSetFailure(name, value, "the text is not valid UTF-8"));
    }
    if (!SetEnvironmentVariableW(wideName->c_str(), wideValue->c_str())) {
        return fail(environmentSetFailure(name, value, win32::systemErrorText(GetLastError())));
    }
    return {};
}

std::optional<std::string> readEnvironmentVariable(const std::string& name) {
    auto wideName = widen(name);
    if (!wideName) return std::nullopt;
    std::vector<wchar_t> buffer(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName->c_str(), buffer.data(),
                                                     static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            // Zero is both "absent" and "empty"; only the error code tells them apart.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string{};
        }
        if (length < buffer.size()) {
            // The wide API hands back UTF-16 code units as stored; any unpaired
            // surrogate makes the value unusable.
            return utf16ToUtf8(
                std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), length));
        }
        buffer.resize(length);  // too small: length is the size needed, terminator included
    }
}

Result<std::string> currentDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return fail(win32::systemErrorText(GetLastError()));
        if (length < buffer.size()) {
            auto text = utf16ToUtf8(
                std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), length));
            if (!text) return fail("the folder's name is not valid Unicode");
            return *text;
        }
        buffer.resize(length);  // too small: length is the size needed, terminator included
    }
}

}  // namespace quill::host
