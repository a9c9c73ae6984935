#include "engines/gtk/private_folder.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace quill::host {

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    if (GDir* dir = g_dir_open(path_.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) {
            gchar* file = g_build_filename(path_.c_str(), name, nullptr);
            g_unlink(file);
            g_free(file);
        }
        g_dir_close(dir);
    }
    g_rmdir(path_.c_str());
}

Result<std::string> PrivateFolder::path() {
    if (!path_.empty()) return path_;
    // g_dir_make_tmp picks an unused name and makes the folder with mode 0700, so
    // no other user can plant a link where a file is about to be written.
    GError* error = nullptr;
    gchar* made = g_dir_make_tmp((prefix_ + "-XXXXXX").c_str(), &error);
    if (!made) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail(std::move(message));
    }
    path_ = made;
    g_free(made);
    return path_;
}

}  // namespace quill::host
