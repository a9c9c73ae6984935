#include "bridge/script_template.h"

namespace quill::bridge {
namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string jsonParseExpression(std::string_view jsonText) {
    std::string out;
    out.reserve(jsonText.size() + jsonText.size() / 8 + 16);
    out += "JSON.parse('";
    for (const char c : jsonText) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    out += "')";
    return out;
}

std::string fillTemplate(std::string_view text, const std::map<std::string, std::string>& values,
                         const std::map<std::string, std::string>& code) {
    std::string out(text);
    for (const auto& [name, json] : values) {
        replaceAll(out, "__TEMPLATE_" + name + "__", jsonParseExpression(json));
    }
    for (const auto& [name, source] : code) replaceAll(out, "__RAW_" + name + "__", source);
    return out;
}

}  // namespace quill::bridge
