// Filling the page-start script templates.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quill::bridge {

// JSON.parse('<json>') with backslash and single quote escaped, so that any JSON
// text rebuilds as a value inside a script. Line breaks are escaped as well so the
// literal stays on one line even for JSON written with them.
std::string jsonParseExpression(std::string_view jsonText);

// Replaces __TEMPLATE_<name>__ with the JSON.parse form of values[name] (a JSON
// text) and __RAW_<name>__ with code[name] itself, at every occurrence.
std::string fillTemplate(std::string_view text, const std::map<std::string, std::string>& values,
                         const std::map<std::string, std::string>& code = {});

}  // namespace quill::bridge
