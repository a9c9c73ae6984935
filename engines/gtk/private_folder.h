// A fresh folder under the temporary folder that only this user can enter, made
// on first use and removed (with the files left in it) when the object goes. The
// host writes files the desktop must read (tray icons) there and nowhere else.
#pragma once

#include <string>

#include "base/result.h"

namespace quill::host {

class PrivateFolder {
  public:
    explicit PrivateFolder(std::string prefix) : prefix_(std::move(prefix)) {}
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // The folder's path, making it the first time.
    Result<std::string> path();

  private:
    std::string prefix_;
    std::string path_;
};

}  // namespace quill::host
