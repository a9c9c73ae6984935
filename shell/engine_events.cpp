/*
 * Cuts a URL's path out at its delimiters, without decoding or validating it.
 */
#include "shell/engine_events.h"

namespace quill::host {

std::string rawPath(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "/";
    const std::size_t start = url.find('/', scheme + 3);
    if (start == std::string_view::npos) return "/";
    const std::size_t end = url.find_first_of("?#", start);
    return std::string(url.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace quill::host
