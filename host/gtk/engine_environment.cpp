/*
 * Prepares the web engine's surroundings: one environment variable for its renderer, and the
 * user's languages, filtered from GLib's locale names into the hyphenated tags the engine takes.
 */
#include "host/gtk/engine_environment.h"

#include <algorithm>
#include <cstdlib>

namespace quill::host {

// A value already in the environment wins. This must run before the engine reads the variable.
void applyRendererWorkaround() {
    setenv(kDmabufRendererVariable, "1", /*overwrite=*/0);
}

// Keeps the order of preference: "de_DE.UTF-8", "de_DE", "de", "C" gives "de-DE", "de".
std::vector<std::string> preferredLanguages(const char* const* localeNames) {
    std::vector<std::string> languages;
    for (const char* const* name = localeNames; name && *name; ++name) {
        std::string locale(*name);
        if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
            continue;
        }
        // Variants with an encoding or modifier repeat a plainer entry.
        if (locale.find_first_of(".@") != std::string::npos) continue;
        std::replace(locale.begin(), locale.end(), '_', '-');
        if (std::find(languages.begin(), languages.end(), locale) == languages.end()) {
            languages.push_back(locale);
        }
    }
    return languages;
}

void applyUserLanguages(WebKitWebContext* context) {
    const auto languages = preferredLanguages(g_get_language_names());
    if (languages.empty()) return;  // the engine keeps its own default
    // These pointers borrow from `languages`, which must stay unchanged until the call returns.
    std::vector<const char*> list;
    for (const auto& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace quill::host
