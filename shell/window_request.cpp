/*
 * Tests labels byte by byte against ASCII ranges, whatever the locale; all_of accepts an empty
 * range, hence the separate empty test.
 */
#include "shell/window_request.h"

#include <algorithm>

namespace quill::host {

bool isValidLabel(const std::string& label) {
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

}  // namespace quill::host
