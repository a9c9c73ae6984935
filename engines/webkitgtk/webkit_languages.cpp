/*
 * Hands the user's languages to the web context, unless there are none.
 */
#include "engines/webkitgtk/webkit_languages.h"

#include <string>
#include <vector>

#include "engines/gtk/engine_environment.h"

namespace quill::host {

void applyUserLanguages(WebKitWebContext* context) {
    const auto languages = preferredLanguages(g_get_language_names());
    if (languages.empty()) return;  // the engine keeps its own default
    // Borrows the strings of languages; the closing null marks the end for WebKit.
    std::vector<const char*> list;
    for (const auto& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace quill::host
