/*
 * Keeps two maps in step under one mutex: windows by label, and web views by label, each pointing
 * back to its window's label. A window enters through reserve as an entry not yet created, gains
 * web views through its slot, and is then confirmed or erased by that slot. Slot calls carry the
 * id that reserve handed out, so a slot whose window was removed in the meantime changes nothing,
 * even when the label is in use again. Readers get copies made under the lock, which stay valid
 * but may be out of date by the time they are used.
 */
#include "shell/window_registry.h"

#include <utility>

#include "shell/window_request.h"

namespace quill::host {

std::optional<std::string> WindowDirectory::windowOf(const std::string& webviewLabel) const {
    std::lock_guard lock(mutex_);
    const auto found = webviews_.find(webviewLabel);
    if (found == webviews_.end()) return std::nullopt;
    return found->second;
}

bool WindowDirectory::contains(const std::string& windowLabel) const {
    std::lock_guard lock(mutex_);
    return windows_.contains(windowLabel);
}

std::vector<std::string> WindowDirectory::labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> created;
    for (const auto& [label, window] : windows_) {
        if (window.created) created.push_back(label);
    }
    return created;
}

std::vector<WebviewRecord> WindowDirectory::webviews() const {
    std::lock_guard lock(mutex_);
    std::vector<WebviewRecord> records;
    for (const auto& [label, window] : windows_) {
        // A reserved window is left out here, although windowOf already answers for its web views.
        if (!window.created) continue;
        for (const auto& webview : window.webviews) records.push_back({webview, label});
    }
    return records;
}

// Nulling the source's registry_ is what makes its destructor do nothing; otherwise it would give
// up the label the new slot now holds.
WindowSlot::WindowSlot(WindowSlot&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)),
      label_(std::move(other.label_)),
      id_(other.id_) {}

WindowSlot& WindowSlot::operator=(WindowSlot&& other) noexcept {
    if (this != &other) {
        // The label held so far goes first: once the members are overwritten, nothing could
        // release it.
        release();
        registry_ = std::exchange(other.registry_, nullptr);
        label_ = std::move(other.label_);
        id_ = other.id_;
    }
    return *this;
}

void WindowSlot::addWebview(const std::string& webviewLabel) {
    if (registry_) registry_->addWebview(label_, id_, webviewLabel);
}

void WindowSlot::confirm() && {
    // Clearing registry_ turns the destructor's later release into a no-op, so the confirmed
    // window stays recorded.
    if (auto* registry = std::exchange(registry_, nullptr)) registry->confirm(label_, id_);
}

void WindowSlot::release() {
    if (auto* registry = std::exchange(registry_, nullptr)) registry->release(label_, id_);
}

Result<WindowSlot> WindowRegistry::reserve(const std::string& windowLabel) {
    if (!isValidLabel(windowLabel)) {
        return fail(
            "Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    std::lock_guard lock(mutex_);
    if (windows_.contains(windowLabel)) {
        return fail("a window with label `" + windowLabel + "` already exists");
    }
    // Ids are not reused: if "main" is reserved as 1, removed and reserved again as 2, the first
    // slot's release finds 2 and leaves the entry alone.
    const std::uint64_t id = ++nextId_;
    windows_.emplace(windowLabel, Window{id, false, {}});
    // The temporary slot is destroyed while mutex_ is still held. Having been moved from, it does
    // not call release, which would lock the same mutex again.
    return WindowSlot(*this, windowLabel, id);
}

void WindowRegistry::remove(const std::string& windowLabel) {
    std::lock_guard lock(mutex_);
    if (const auto found = windows_.find(windowLabel); found != windows_.end()) {
        eraseLocked(found);
    }
}

void WindowRegistry::removeWebview(const std::string& webviewLabel) {
    std::lock_guard lock(mutex_);
    const auto found = webviews_.find(webviewLabel);
    if (found == webviews_.end()) return;
    // The record names the window, so it is read here before it is erased below.
    if (const auto window = windows_.find(found->second); window != windows_.end()) {
        std::erase(window->second.webviews, webviewLabel);
    }
    webviews_.erase(found);
}

bool WindowRegistry::empty() const {
    std::lock_guard lock(mutex_);
    return windows_.empty();
}

void WindowRegistry::addWebview(const std::string& windowLabel, std::uint64_t id,
                                const std::string& webviewLabel) {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(windowLabel);
    if (found == windows_.end() || found->second.id != id) return;
    found->second.webviews.push_back(webviewLabel);
    webviews_[webviewLabel] = windowLabel;
}

void WindowRegistry::confirm(const std::string& windowLabel, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(windowLabel);
    if (found != windows_.end() && found->second.id == id) found->second.created = true;
}

void WindowRegistry::release(const std::string& windowLabel, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(windowLabel);
    if (found != windows_.end() && found->second.id == id) eraseLocked(found);
}

// The caller holds mutex_. Web view records go first, because the list naming them dies with the
// window.
void WindowRegistry::eraseLocked(std::map<std::string, Window>::iterator window) {
    for (const auto& webview : window->second.webviews) webviews_.erase(webview);
    windows_.erase(window);
}

}  // namespace quill::host
