// Tray icons on Linux: StatusNotifier items through libayatana-appindicator3.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engines/gtk/gtk_menus.h"
#include "engines/gtk/private_folder.h"
#include "shell/engine.h"

namespace quill::host {

class GtkTrays {
  public:
    // `predefined` runs the predefined entries of tray menus.
    explicit GtkTrays(PredefinedAction predefined);
    ~GtkTrays();
    GtkTrays(const GtkTrays&) = delete;
    GtkTrays& operator=(const GtkTrays&) = delete;

    // Fails with a clear message when no tray host (StatusNotifier watcher) runs.
    Result<void> show(std::uint32_t key, const TrayState& state, MenuActivated activated);
    void remove(std::uint32_t key);

  private:
    struct Entry;
    // Where the icon files go: never a folder the page names. Declared before the
    // entries, so that they remove their files before it goes.
    PrivateFolder iconFolder_{"quillvane-tray"};
    std::map<std::uint32_t, std::unique_ptr<Entry>> entries_;
    unsigned iconCounter_ = 0;
    PredefinedAction predefined_;
};

}  // namespace quill::host
