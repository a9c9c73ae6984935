// Waits for a dialog box (class #32770) with the given title, prints the class and text of
// every window inside it (one "class<TAB>text" line each, UTF-8), then presses
// its OK button. Exits 1 when no such window appears in time.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

void print(HWND window) {
    wchar_t className[128] = {};
    GetClassNameW(window, className, 128);
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    std::string line = utf8(className) + "\t" + utf8(text.c_str());
    for (auto& c : line) {
        if (c == '\n') c = '|';
        if (c == '\r') c = ' ';
    }
    std::printf("%s\n", line.c_str());
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    print(child);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* title = argc > 1 ? argv[1] : L"Error";
    HWND dialog = nullptr;
    for (int i = 0; i < 600 && dialog == nullptr; ++i) {
        // A dialog box only: the client's own window may carry the same title.
        dialog = FindWindowW(L"#32770", title);
        if (dialog == nullptr) Sleep(100);
    }
    if (dialog == nullptr) return 1;
    Sleep(500);  // let the dialog finish laying itself out
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    print(dialog);
    EnumChildWindows(dialog, printChild, 0);
    std::fflush(stdout);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}
