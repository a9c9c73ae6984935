/*
 * Turns Win32 and HRESULT codes into UTF-8 text. Both formatters fetch the system's wording
 * through one helper, which trims it and passes the UTF-16 to narrowLossy; each then adds the
 * code, or falls back to its own wording when the helper returns nothing. No state is kept between
 * calls.
 */
#include "base/win/system_error.h"

#include <cstdio>
#include <cwchar>

#include "base/unicode.h"

namespace quill::host::win32 {
namespace {

std::string formatSystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the call stores the address of its own allocation through the buffer
    // argument, hence the cast of &buffer. IGNORE_INSERTS leaves placeholders such as %1 in place,
    // as no arguments are supplied.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return {};
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return narrowLossy(text.data(), text.size());
}

}  // namespace

std::string narrowLossy(const wchar_t* text, std::size_t length) {
    std::u16string wide(reinterpret_cast<const char16_t*>(text), length);
    // Replace unpaired surrogates one by one so that the rest survives.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Steps over the low half of a valid pair, which the next pass would otherwise take
            // for unpaired and replace.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            wide[i] = u'\uFFFD';
        }
    }
    return utf16ToUtf8(wide).value_or(std::string{});
}

std::string systemErrorText(DWORD code) {
    std::string text = formatSystemMessage(code);
    if (text.empty()) text = "unknown error";
    return text + " (os error " + std::to_string(code) + ")";
}

std::string hresultText(HRESULT result) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    std::string text = formatSystemMessage(static_cast<DWORD>(result));
    if (text.empty()) return std::string("HRESULT ") + code;
    return text + " (" + code + ")";
}

}  // namespace quill::host::win32
