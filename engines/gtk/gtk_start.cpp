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

}  // namespace quill::host
