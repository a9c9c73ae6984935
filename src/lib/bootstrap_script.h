// The page-start script that publishes the server address to the page.
#pragma once

#include <string>
#include <string_view>

namespace quill::startup {

// Standard JSON string escaping: quote, backslash and C0 controls only; "/",
// U+007F and all non-ASCII (U+2028/9 included) are written unchanged.
std::string jsonStringLiteral(std::string_view utf8);

// window.QUILLVANE_SERVER = "<address>";
std::string composeBootstrapScript(std::string_view serverAddress);

}  // namespace quill::startup
