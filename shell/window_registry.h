// The one record of the windows by label and of which web view belongs to which
// window. The shell owns it (WindowRegistry) and alone changes it, on the main
// thread; the bridge reads it through WindowDirectory, from any thread. The
// platforms keep only their native handles.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace quill::host {

struct WebviewRecord {
    std::string label;
    std::string windowLabel;
    bool operator==(const WebviewRecord&) const = default;
};

// The read-only view of the registry. Every call may be made from any thread.
class WindowDirectory {
  public:
    WindowDirectory(const WindowDirectory&) = delete;
    WindowDirectory& operator=(const WindowDirectory&) = delete;

    // The window that holds the web view. A web view is known from the moment its
    // window's slot records it: its first requests may come while the platform is
    // still creating the window.
    std::optional<std::string> windowOf(const std::string& webviewLabel) const;
    // Whether a window holds the label, or is being created under it.
    bool contains(const std::string& windowLabel) const;
    // The labels of the windows created, in label order.
    std::vector<std::string> labels() const;
    // The web views of the windows created: by window in label order, each
    // window's in the order they were recorded.
    std::vector<WebviewRecord> webviews() const;

  protected:
    WindowDirectory() = default;
    ~WindowDirectory() = default;

    struct Window {
        std::uint64_t id = 0;  // tells a slot's window from a later one under its label
        bool created = false;
        std::vector<std::string> webviews;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Window> windows_;
    std::map<std::string, std::string> webviews_;  // web view label -> window label
};

class WindowRegistry;

// A window label held while its window is being created. Move-only; destroyed
// unconfirmed, it gives the label and its web views up again, so a window that
// failed to open leaves nothing behind. Main thread only.
class [[nodiscard]] WindowSlot {
  public:
    WindowSlot(WindowSlot&& other) noexcept;
    WindowSlot& operator=(WindowSlot&& other) noexcept;
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;
    ~WindowSlot() { release(); }

    const std::string& label() const { return label_; }
    // Records a web view of the window; WindowDirectory::windowOf knows it from now on.
    void addWebview(const std::string& webviewLabel);
    // The window exists: it keeps its label until WindowRegistry::remove. A window
    // reported gone while it was being created stays gone.
    void confirm() &&;

  private:
    friend class WindowRegistry;
    WindowSlot(WindowRegistry& registry, std::string label, std::uint64_t id)
        : registry_(&registry), label_(std::move(label)), id_(id) {}
    void release();

    WindowRegistry* registry_;
    std::string label_;
    std::uint64_t id_;
};

class WindowRegistry final : public WindowDirectory {
  public:
    WindowRegistry() = default;

    // Main thread only, like everything that changes the registry. Fails with the
    // label rule's text, or when the label is taken.
    Result<WindowSlot> reserve(const std::string& windowLabel);
    // The window is gone: its label and its web views' records go.
    void remove(const std::string& windowLabel);
    // The web view closed while its window stays (the page closed itself).
    void removeWebview(const std::string& webviewLabel);
    // No window exists or is being created.
    bool empty() const;

  private:
    friend class WindowSlot;
    // Each acts only while the label still holds the slot's window.
    void addWebview(const std::string& windowLabel, std::uint64_t id,
                    const std::string& webviewLabel);
    void confirm(const std::string& windowLabel, std::uint64_t id);
    void release(const std::string& windowLabel, std::uint64_t id);
    void eraseLocked(std::map<std::string, Window>::iterator window);

    std::uint64_t nextId_ = 0;
};

}  // namespace quill::host
