/*
 * Fills page templates in one forward scan, copying text up to each '@' and then deciding what
 * that mark stands for.
 */
#include "shell/host_page.h"

namespace quill::host {

std::string fillHostPage(std::string_view page, std::initializer_list<PagePlaceholder> values) {
    std::string filled;
    filled.reserve(page.size() + kHostPageStyle.size());
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t mark = page.find('@', at);
        filled.append(page.substr(at, mark == std::string_view::npos ? mark : mark - at));
        if (mark == std::string_view::npos) break;
        const std::string_view rest = page.substr(mark);
        std::string_view name;
        std::string_view value;
        if (rest.starts_with("@STYLE@")) {
            name = "@STYLE@";
            value = kHostPageStyle;
        }
        // The loop runs on after a match, so the last fitting entry wins, even over the built-in
        // style.
        for (const auto& [placeholder, text] : values) {
            if (rest.starts_with(placeholder)) {
                name = placeholder;
                value = text;
            }
        }
        // An '@' that opens no known placeholder is plain text; stepping one past it keeps the
        // scan moving.
        if (name.empty()) {
            filled += '@';
            at = mark + 1;
        } else {
            filled.append(value);
            at = mark + name.size();
        }
    }
    return filled;
}

}  // namespace quill::host
