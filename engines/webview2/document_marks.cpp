#include "engines/webview2/document_marks.h"

#include <algorithm>
#include <utility>

namespace quill::host::win32 {
namespace {

std::string_view headerValue(const HeaderList& headers, std::string_view wanted) {
    for (const auto& [name, value] : headers) {
        const bool same =
            std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(), [](char a, char b) {
                const auto lower = [](char c) {
                    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                };
                return lower(a) == lower(b);
            });
        if (same) return value;
    }
    return {};
}

}  // namespace

void DocumentMarks::navigationStarting(std::string_view url) {
    navigating_ = true;
    ahead_ = false;
    auto parsed = config::parseUrl(url);
    destination_ = parsed ? std::optional<config::Url>(std::move(*parsed)) : std::nullopt;
}

bool DocumentMarks::callSeen(const HeaderList& headers) {
    const std::string_view mark = headerValue(headers, kDocumentMarkHeader);
    if (mark.empty() || mark == current_ || mark == retired_) return false;
    // A new mark is a new document only while a navigation to its origin is under
    // way and the navigation's document has not called yet (before the first
    // commit only that document can call).
    if (navigating_ && !ahead_ && destination_) {
        const auto origin = config::parseUrl(headerValue(headers, "Origin"));
        if (origin && config::sameOrigin(*origin, *destination_)) {
            if (!current_.empty()) retired_ = current_;
            current_.assign(mark);
            ahead_ = true;
            return true;
        }
    }
    // The shown document's first marked call makes its mark known; any other mark
    // (a frame's, say) changes nothing.
    if (committedOnce_ && current_.empty()) current_.assign(mark);
    return false;
}

bool DocumentMarks::documentCommitted() {
    const bool endsState = !ahead_;
    if (endsState) {
        if (!current_.empty()) retired_ = std::exchange(current_, std::string());
    }
    committedOnce_ = true;
    navigating_ = false;
    ahead_ = false;
    return endsState;
}

}  // namespace quill::host::win32
