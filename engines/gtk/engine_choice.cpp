/*
 * Decides between in-process WebKitGTK and an external Chromium. An explicit engine setting is
 * binding and fails loudly when it cannot be met, while an unset one lets the client take Chromium
 * if found and WebKitGTK otherwise. The lookup of executables is passed in as a function, so the
 * rules themselves touch neither PATH nor the file system.
 */
#include "engines/gtk/engine_choice.h"

#include <glib.h>

#include "base/environment.h"
#include "engines/gtk/gobject_ptr.h"

namespace quill::host {
namespace {

std::optional<std::string> present(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The named browser, or the first of the usual names on PATH.
Result<std::optional<std::string>> findChromium(const EngineEnvironment& environment) {
    if (const auto named = present(environment.chromium)) {
        // A browser named by the user is never replaced by one from PATH: if it cannot be found,
        // that is an error.
        if (auto found = environment.findExecutable(*named)) return found;
        return fail(std::string(kChromiumVariable) + " names `" + *named +
                    "`, which is not an executable file");
    }
    for (const auto name : kChromiumNames) {
        if (auto found = environment.findExecutable(name)) return found;
    }
    // Success with nothing inside: finding no browser is not an error yet, as chooseEngine() fails
    // only when Chromium was demanded.
    return std::optional<std::string>();
}

}  // namespace

Result<EngineChoice> chooseEngine(const EngineEnvironment& environment, bool chromiumWhenFound) {
    const auto engine = present(environment.engine);
    // Returns before any lookup, so a wrong browser name does not matter when WebKitGTK is asked
    // for.
    if (engine && *engine == "webkitgtk") return EngineChoice{Engine::WebKitGtk, {}};
    if (engine && *engine != "chromium") {
        return fail(std::string(kEngineVariable) + " must be `chromium` or `webkitgtk`, not `" +
                    *engine + "`");
    }
    if (!engine && !chromiumWhenFound) return EngineChoice{Engine::WebKitGtk, {}};

    QUILL_TRY(chromium, findChromium(environment));
    // The last field is true only when no engine was set, which permits the later fallback to
    // WebKitGTK.
    if (chromium) return EngineChoice{Engine::Chromium, std::move(*chromium), !engine};
    if (!engine) return EngineChoice{Engine::WebKitGtk, {}};
    return fail(std::string(kEngineVariable) +
                " is `chromium` but no Chromium was found on PATH (chromium, "
                "chromium-browser): install the `chromium` package or name the browser in " +
                kChromiumVariable);
}

std::string webKitGtkFallbackLine(std::string_view browser, std::string_view why) {
    return "quillvane: Chromium (" + std::string(browser) + ") did not start: " + std::string(why) +
           "; running on WebKitGTK, which cannot hold calls (" + kEngineVariable +
           "=chromium makes this an error)";
}

EngineEnvironment processEngineEnvironment() {
    return EngineEnvironment{readEnvironmentVariable(kEngineVariable),
                             readEnvironmentVariable(kChromiumVariable),
                             [](std::string_view name) -> std::optional<std::string> {
                                 const std::string text(name);
                                 if (text.find('/') != std::string::npos) {
                                     // Both tests are needed, because a directory can pass the
                                     // executable test as well.
                                     if (g_file_test(text.c_str(), G_FILE_TEST_IS_REGULAR) &&
                                         g_file_test(text.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
                                         return text;
                                     }
                                     return std::nullopt;
                                 }
                                 GCharPtr found(g_find_program_in_path(text.c_str()));
                                 if (!found) return std::nullopt;
                                 return std::string(found.get());
                             }};
}

}  // namespace quill::host
