#include "bridge/resource_table.h"

#include <utility>

namespace quill::bridge {
namespace {

// Adds `bytes` to what the allowance holds unless that passes the bound.
bool reserve(ByteCharge::Allowance& allowance, std::uint64_t bytes) {
    std::uint64_t held = allowance.held.load(std::memory_order_relaxed);
    do {
        if (bytes > ResourceTable::kMaxBytesPerOwner - held) return false;
    } while (!allowance.held.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}

}  // namespace

ByteCharge::ByteCharge(ByteCharge&& other) noexcept
    : allowance_(std::move(other.allowance_)), bytes_(std::exchange(other.bytes_, 0)) {}

ByteCharge& ByteCharge::operator=(ByteCharge&& other) noexcept {
    if (this != &other) {
        release();
        allowance_ = std::move(other.allowance_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

ByteCharge::~ByteCharge() {
    release();
}

void ByteCharge::release() {
    if (allowance_) allowance_->held.fetch_sub(bytes_, std::memory_order_relaxed);
    allowance_.reset();
    bytes_ = 0;
}

Result<void> ByteCharge::resize(std::uint64_t bytes) {
    if (allowance_ && bytes > bytes_) {
        if (!reserve(*allowance_, bytes - bytes_)) {
            return fail(std::string(ResourceTable::kTooManyBytesMessage));
        }
    } else if (allowance_) {
        allowance_->held.fetch_sub(bytes_ - bytes, std::memory_order_relaxed);
    }
    bytes_ = bytes;
    return {};
}

Result<ByteCharge> ResourceTable::charge(const std::string& ownerWebview, std::uint64_t bytes) {
    std::shared_ptr<ByteCharge::Allowance> allowance;
    {
        std::lock_guard lock(mutex_);
        auto& entry = allowances_[ownerWebview];
        if (!entry) entry = std::make_shared<ByteCharge::Allowance>();
        allowance = entry;
    }
    if (!reserve(*allowance, bytes)) return fail(std::string(kTooManyBytesMessage));
    return ByteCharge(std::move(allowance), bytes);
}

std::uint64_t ResourceTable::heldBytes(const std::string& ownerWebview) const {
    std::lock_guard lock(mutex_);
    const auto found = allowances_.find(ownerWebview);
    return found == allowances_.end() ? 0 : found->second->held.load(std::memory_order_relaxed);
}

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
