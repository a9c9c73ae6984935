// The WebKitGTK engine's loadable module: the client maps WebKitGTK only when it
// runs on that engine, so a start on Chromium does not pay for loading it.
#pragma once

#include <filesystem>

#include "engines/webkitgtk/webkitgtk_entry.h"

namespace quill::host {

inline constexpr char kWebKitGtkModuleName[] = "quillvane-webkitgtk.so";

// Where the module lies for the client at `executable`: beside it, in
// lib/quillvane/, both installed and in the build tree.
std::filesystem::path webKitGtkModulePath(const std::filesystem::path& executable);

// Loads the module found from /proc/self/exe (never from the environment: a path
// taken from there would run any code that whoever sets it names) and returns its
// entry point, or "could not load the WebKitGTK engine (PATH): REASON".
Result<WebKitGtkEntry> loadWebKitGtkModule();

}  // namespace quill::host
