// Objects that a page creates through commands (images, menus, tray icons), held
// by the host under numeric ids until the page closes them or its document goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quill::bridge {

class Resource {
  public:
    virtual ~Resource() = default;
};

// Bytes that a page's objects keep (pixels, texts), charged to the web view
// whose page made them. The charge goes back when the charge itself goes, so a
// charge kept with shared data (an image's pixels, which menu and tray items
// share) lasts as long as the data does, whoever holds it.
class ByteCharge {
  public:
    ByteCharge() = default;  // charges no one: for objects no page made
    ByteCharge(ByteCharge&& other) noexcept;
    ByteCharge& operator=(ByteCharge&& other) noexcept;
    ~ByteCharge();

    std::uint64_t bytes() const { return bytes_; }
    // Charges `bytes` instead; fails, changing nothing, when that would take the
    // owner past its allowance.
    Result<void> resize(std::uint64_t bytes);

    struct Allowance {
        std::atomic<std::uint64_t> held{0};
    };

  private:
    friend class ResourceTable;
    ByteCharge(std::shared_ptr<Allowance> allowance, std::uint64_t bytes)
        : allowance_(std::move(allowance)), bytes_(bytes) {}
    void release();

    std::shared_ptr<Allowance> allowance_;
    std::uint64_t bytes_ = 0;
};

// Every entry belongs to the web view whose page created it. When that web view
// loads a new document (reload or navigation) or goes away, its entries are
// dropped: the page that knew their ids is gone, so nothing could close them.
// While it lives, a page holds at most kMaxPerOwner entries.
class ResourceTable {
  public:
    static constexpr std::size_t kMaxPerOwner = 16384;
    static constexpr std::string_view kTooManyMessage =
        "too many resources: a page may hold at most 16384 (close some first)";
    // The count alone let a page keep each of its objects as large as a call can
    // make it; the bytes its objects keep are bounded too, at what one image of
    // the largest size takes, far above the few small icons the room page uses.
    static constexpr std::uint64_t kMaxBytesPerOwner = std::uint64_t{256} << 20;
    static constexpr std::string_view kTooManyBytesMessage =
        "too much data: a page's objects may hold at most 268435456 bytes (close some first)";

    Result<std::uint32_t> add(const std::string& ownerWebview, std::shared_ptr<Resource> resource);

    // The entry under `rid` if it is a T; "The resource id N is invalid." otherwise.
    template <typename T>
    Result<std::shared_ptr<T>> get(std::uint32_t rid) const {
        std::shared_ptr<Resource> found = find(rid);
        auto typed = std::dynamic_pointer_cast<T>(found);
        if (!typed) return invalid(rid);
        return typed;
    }

    // All entries of type T, in id order.
    template <typename T>
    std::vector<std::pair<std::uint32_t, std::shared_ptr<T>>> all() const {
        std::vector<std::pair<std::uint32_t, std::shared_ptr<T>>> out;
        std::lock_guard lock(mutex_);
        for (const auto& [rid, entry] : entries_) {
            if (auto typed = std::dynamic_pointer_cast<T>(entry.resource)) {
                out.emplace_back(rid, std::move(typed));
            }
        }
        return out;
    }

    // Charges `bytes` to the owner, or fails with kTooManyBytesMessage. The
    // allowance outlives the owner's documents: what an old document's data
    // still holds counts until it is let go.
    Result<ByteCharge> charge(const std::string& ownerWebview, std::uint64_t bytes);
    std::uint64_t heldBytes(const std::string& ownerWebview) const;

    Result<void> close(std::uint32_t rid);
    void dropOwner(const std::string& ownerWebview);
    std::size_t size() const;

    static std::unexpected<Error> invalid(std::uint32_t rid);

  private:
    struct Entry {
        std::string owner;
        std::shared_ptr<Resource> resource;
    };
    std::shared_ptr<Resource> find(std::uint32_t rid) const;

    mutable std::mutex mutex_;
    std::map<std::uint32_t, Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> perOwner_;  // entries per owner
    std::map<std::string, std::shared_ptr<ByteCharge::Allowance>, std::less<>> allowances_;
    std::uint32_t nextId_ = 1;
};

}  // namespace quill::bridge
