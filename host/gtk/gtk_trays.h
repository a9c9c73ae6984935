// Tray icons on Linux: StatusNotifier items through libayatana-appindicator3.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "host/desktop.h"

namespace quill::host {

class GtkTrays {
  public:
    GtkTrays();
    ~GtkTrays();
    GtkTrays(const GtkTrays&) = delete;
    GtkTrays& operator=(const GtkTrays&) = delete;

    // Fails with a clear message when no tray host (StatusNotifier watcher) runs.
    Result<void> show(std::uint32_t key, const TrayState& state, MenuActivated activated);
    void remove(std::uint32_t key);

  private:
    struct Entry;
    std::map<std::uint32_t, std::unique_ptr<Entry>> entries_;
};

}  // namespace quill::host
