#include "engines/webkitgtk/webkitgtk_module.h"

#include <dlfcn.h>

#include <cstdlib>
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

// RTLD_NOW: a symbol the module misses is a start-up error, not a crash later.
// RTLD_NODELETE: GLib keeps the types WebKitGTK and the module register for the
// process's life, so their code must stay mapped once the handle is closed.
// RTLD_DEEPBIND: WebKitGTK's libraries look their symbols up in their own
// dependencies before the client's global ones. Otherwise each of their tens of
// thousands of symbol references first misses through every library the client
// links, which made the engine's load some 50 ms slower than linking it at start-up.
// It would also step past a malloc or tool that a sanitizer runtime or LD_PRELOAD
// puts in front of the C library, so it is left out for those.
int loadFlags() {
    int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#ifndef QUILLVANE_SANITIZED
    if (!std::getenv("LD_PRELOAD")) flags |= RTLD_DEEPBIND;
#endif
    return flags;
}

std::string lastLoaderError() {
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

}  // namespace

std::filesystem::path webKitGtkModulePath(const std::filesystem::path& executable) {
    return (executable.parent_path() / kWebKitGtkModuleName).lexically_normal();
}

Result<WebKitGtkEntry> loadWebKitGtkModule() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail(loadFailure("/proc/self/exe", error.message()));
    const std::filesystem::path path = webKitGtkModulePath(executable);
    // Closing the handle leaves the module loaded (loadFlags): it stays for the
    // process's life.
    ModuleHandle module(dlopen(path.c_str(), loadFlags()));
    if (!module) return fail(loadFailure(path, lastLoaderError()));
    void* entry = dlsym(module.get(), kWebKitGtkEntryName);
    if (!entry) return fail(loadFailure(path, lastLoaderError()));
    return reinterpret_cast<WebKitGtkEntry>(entry);
}

}  // namespace quill::host
