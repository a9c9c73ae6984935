// Small helpers for the code that talks to the engine: text across its ABI, and
// shared objects the static C++ runtime can link.
#pragma once

#include <windows.h>
// windows.h first: objbase.h needs its types.
#include <objbase.h>

#include <cwchar>
#include <memory>
#include <string>

#include "base/unicode.h"
#include "base/win/system_error.h"

namespace quill::host::win32 {

// UTF-8 as the engine's wide text; ill-formed bytes become U+FFFD.
inline std::wstring wide(const std::string& text) {
    auto converted = utf8ToUtf16(text);
    if (!converted) converted = utf8ToUtf16(utf8Lossy(text));
    return std::wstring(converted->begin(), converted->end());
}

inline std::string narrow(const wchar_t* text) {
    if (text == nullptr) return {};
    return narrowLossy(text, std::wcslen(text));
}

// Takes ownership of an engine-allocated string.
inline std::string takeString(LPWSTR text) {
    std::string result = narrow(text);
    CoTaskMemFree(text);
    return result;
}

// A shared object without std::make_shared, whose control block would compare
// type_info objects: the inline comparison it emits collides with the static C++
// library's own definition when the executable is linked.
template <typename T>
std::shared_ptr<T> share(T* object) {
    return std::shared_ptr<T>(object);
}

// The calling thread in a single-threaded COM apartment while the object lives.
// Every successful entry, also the S_FALSE of an apartment the thread is already
// in, is left again with CoUninitialize; a refused one (another apartment model)
// is not.
class ComApartment {
  public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
};

}  // namespace quill::host::win32
