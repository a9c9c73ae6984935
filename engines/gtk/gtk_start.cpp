#include "engines/gtk/gtk_start.h"

#include <gtk/gtk.h>

#include <string>

namespace quill::host {

Result<void> startGtk() {
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return fail(std::string("failed to initialize GTK: cannot open display ") +
                    (display ? display : "(DISPLAY is not set)"));
    }
    return {};
}

Result<void> startGtkWithoutGl() {
    // Read once, while GDK starts; the setting the user made, if any, holds. The
    // browser has its own environment from before.
    const bool set = g_getenv("GDK_GL") != nullptr;
    if (!set) g_setenv("GDK_GL", "disable", TRUE);
    auto started = startGtk();
    if (!set) g_unsetenv("GDK_GL");
    return started;
}

}  // namespace quill::host
