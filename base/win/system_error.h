// Text of Win32 and HRESULT error codes, for failure messages.
#pragma once

#include <windows.h>

#include <string>

namespace quill::host::win32 {

// The system's message for a GetLastError() code, without the trailing line
// break, followed by " (os error N)".
std::string systemErrorText(DWORD code);

// The system's message for an HRESULT, or "HRESULT 0x........" when it has none.
std::string hresultText(HRESULT result);

// UTF-16 text from the Windows API as UTF-8; unpaired surrogates become U+FFFD.
std::string narrowLossy(const wchar_t* text, std::size_t length);

}  // namespace quill::host::win32
