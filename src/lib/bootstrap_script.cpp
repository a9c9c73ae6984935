/*
 * Builds the page-start script by writing the address as a JSON string literal after an
 * assignment, so a quote, backslash or line break in the address cannot end the literal early.
 */
#include "src/lib/bootstrap_script.h"

namespace quill::startup {

std::string jsonStringLiteral(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string composeBootstrapScript(std::string_view serverAddress) {
    return "window.QUILLVANE_SERVER = " + jsonStringLiteral(serverAddress) + ";";
}

}  // namespace quill::startup
