#include "host/gtk/webkitgtk_module.h"

#include <dlfcn.h>

#include <memory>
#include <system_error>

namespace quill::host {
namespace {

struct ModuleClose {
    void operator()(void* handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleClose>;

std::string loadFailure(const std::filesystem::path& path, const std::string& reason) {
    return "could not load the WebKitGTK engine (" + path.string() + "): " + reason;
}

std::string lastLoaderError() {
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

}  // namespace

std::filesystem::path webKitGtkModulePath(const std::filesystem::path& executable) {
    return (executable.parent_path().parent_path() / "lib" / "quillvane" / kWebKitGtkModuleName)
        .lexically_normal();
}

Result<WebKitGtkEntry> loadWebKitGtkModule() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail(loadFailure("/proc/self/exe", error.message()));
    const std::filesystem::path path = webKitGtkModulePath(executable);
    // RTLD_NOW: a symbol the module misses is a start-up error, not a crash later.
    // RTLD_NODELETE: GLib keeps the types WebKitGTK and the module register for the
    // process's life, so their code must stay mapped once the handle is closed.
    ModuleHandle module(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!module) return fail(loadFailure(path, lastLoaderError()));
    void* entry = dlsym(module.get(), kWebKitGtkEntryName);
    if (!entry) return fail(loadFailure(path, lastLoaderError()));
    return reinterpret_cast<WebKitGtkEntry>(entry);
}

}  // namespace quill::host
