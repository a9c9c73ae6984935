// Where the Linux client and its engine module sit: lib/quillvane/ beside the
// launcher's bin/ folder (src/quillvane in the build tree, /usr/bin/quillvane
// installed).
#pragma once

#include <filesystem>

namespace quill::startup {

inline constexpr char kClientName[] = "quillvane-client";

inline std::filesystem::path clientPath(const std::filesystem::path& launcher) {
    return launcher.parent_path().parent_path() / "lib" / "quillvane" / kClientName;
}

}  // namespace quill::startup
