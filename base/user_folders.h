// The user's and the system's usual folders, as the platform names them (XDG on
// Linux, known folders on Windows). Absent when the platform has no such folder.
#pragma once

#include <optional>
#include <string>

namespace quill::host {

enum class UserFolder {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,  // the folder of the executable
    Temp,
    Desktop,
    Executable,  // where the user's programs go
    Font,
    Home,
    Runtime,
    Template,
};

std::optional<std::string> userFolder(UserFolder folder);

}  // namespace quill::host
