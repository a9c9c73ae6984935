// XDG folders through GLib, which reads $XDG_* and user-dirs.dirs.
#include "base/user_folders.h"

#include <glib.h>

#include <unistd.h>

#include <climits>

namespace quill::host {
namespace {

std::optional<std::string> special(GUserDirectory directory) {
    const char* path = g_get_user_special_dir(directory);
    if (!path) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> under(const char* base, const char* name) {
    gchar* path = g_build_filename(base, name, nullptr);
    std::string text(path);
    g_free(path);
    return text;
}

std::optional<std::string> executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::nullopt;
    gchar* folder =
        g_path_get_dirname(std::string(buffer, static_cast<std::size_t>(length)).c_str());
    std::string text(folder);
    g_free(folder);
    return text;
}

}  // namespace

std::optional<std::string> userFolder(UserFolder folder) {
    switch (folder) {
        case UserFolder::Audio:
            return special(G_USER_DIRECTORY_MUSIC);
        case UserFolder::Cache:
            return std::string(g_get_user_cache_dir());
        case UserFolder::Config:
            return std::string(g_get_user_config_dir());
        case UserFolder::Data:
        case UserFolder::LocalData:
            return std::string(g_get_user_data_dir());
        case UserFolder::Document:
            return special(G_USER_DIRECTORY_DOCUMENTS);
        case UserFolder::Download:
            return special(G_USER_DIRECTORY_DOWNLOAD);
        case UserFolder::Picture:
            return special(G_USER_DIRECTORY_PICTURES);
        case UserFolder::Public:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case UserFolder::Video:
            return special(G_USER_DIRECTORY_VIDEOS);
        case UserFolder::Resource:
            return executableFolder();
        case UserFolder::Temp:
            return std::string(g_get_tmp_dir());
        case UserFolder::Desktop:
            return special(G_USER_DIRECTORY_DESKTOP);
        case UserFolder::Executable: {
            if (const char* bin = g_getenv("XDG_BIN_HOME"); bin && g_path_is_absolute(bin)) {
                return std::string(bin);
            }
            return under(g_get_home_dir(), ".local/bin");
        }
        case UserFolder::Font:
            return under(g_get_user_data_dir(), "fonts");
        case UserFolder::Home:
            return std::string(g_get_home_dir());
        case UserFolder::Runtime: {
            // GLib falls back to the cache folder; only a real runtime folder counts.
            const char* runtime = g_getenv("XDG_RUNTIME_DIR");
            if (!runtime || !g_path_is_absolute(runtime)) return std::nullopt;
            return std::string(runtime);
        }
        case UserFolder::Template:
            return special(G_USER_DIRECTORY_TEMPLATES);
    }
    return std::nullopt;
}

}  // namespace quill::host
