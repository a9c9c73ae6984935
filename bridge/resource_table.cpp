#include "bridge/resource_table.h"

namespace quill::bridge {

Result<std::uint32_t> ResourceTable::add(const std::string& ownerWebview,
                                         std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    std::size_t& owned = perOwner_[ownerWebview];
    if (owned >= kMaxPerOwner) return fail(std::string(kTooManyMessage));
    // Ids are never reused within a run, so a stale id cannot name a newer object.
    const std::uint32_t rid = nextId_++;
    entries_.emplace(rid, Entry{ownerWebview, std::move(resource)});
    ++owned;
    return rid;
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(rid);
    return found == entries_.end() ? nullptr : found->second.resource;
}

Result<void> ResourceTable::close(std::uint32_t rid) {
    std::shared_ptr<Resource> closing;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(rid);
        if (found == entries_.end()) return invalid(rid);
        closing = std::move(found->second.resource);
        if (const auto owner = perOwner_.find(found->second.owner);
            owner != perOwner_.end() && --owner->second == 0) {
            perOwner_.erase(owner);
        }
        entries_.erase(found);
    }
    return {};
}

void ResourceTable::dropOwner(const std::string& ownerWebview) {
    std::vector<std::shared_ptr<Resource>> dropping;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.owner == ownerWebview) {
                dropping.push_back(std::move(it->second.resource));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        perOwner_.erase(ownerWebview);
    }
}

std::size_t ResourceTable::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::unexpected<Error> ResourceTable::invalid(std::uint32_t rid) {
    return fail("The resource id " + std::to_string(rid) + " is invalid.");
}

}  // namespace quill::bridge
