/*
 * Prepares process-wide input for the web engine: a renderer switch in the environment and a
 * language list made from locale names.
 */
#include "engines/gtk/engine_environment.h"

#include <algorithm>
#include <cstdlib>

namespace quill::host {

void applyRendererWorkaround() {
    setenv(kDmabufRendererVariable, "1", /*overwrite=*/0);
}

std::vector<std::string> preferredLanguages(const char* const* localeNames) {
    std::vector<std::string> languages;
    // The list ends with a null pointer; a null list gives no languages.
    for (const char* const* name = localeNames; name && *name; ++name) {
        std::string locale(*name);
        if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
            continue;
        }
        // Variants with an encoding or modifier repeat a plainer entry.
        if (locale.find_first_of(".@") != std::string::npos) continue;
        // Replaced before the duplicate check, so "pt_BR" and "pt-BR" count as one, at the earlier
        // place.
        std::replace(locale.begin(), locale.end(), '_', '-');
        if (std::find(languages.begin(), languages.end(), locale) == languages.end()) {
            languages.push_back(locale);
        }
    }
    return languages;
}

}  // namespace quill::host
