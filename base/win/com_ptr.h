// Owning COM interface pointer and a small reference-counted object base.
#pragma once

#include <windows.h>

#include <atomic>
#include <utility>

// COM objects are destroyed by their own Release, never through an interface
// pointer, so interface bases rightly have no virtual destructor. Classes that
// implement interfaces sit between these two markers.
#define QUILL_COM_CLASSES_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wnon-virtual-dtor\"")
#define QUILL_COM_CLASSES_END _Pragma("GCC diagnostic pop")

namespace quill::host::win32 {

template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : raw_(other.raw_) {
        if (raw_) raw_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(Interface* raw) {
        ComPtr pointer;
        pointer.raw_ = raw;
        return pointer;
    }
    // Adds a reference of its own (for borrowed [in] parameters).
    static ComPtr share(Interface* raw) {
        if (raw) raw->AddRef();
        return adopt(raw);
    }

    void reset() {
        if (auto* old = std::exchange(raw_, nullptr)) old->Release();
    }
    Interface* get() const { return raw_; }
    Interface* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For [out] parameters: releases what is held first.
    Interface** put() {
        reset();
        return &raw_;
    }
    Interface* detach() { return std::exchange(raw_, nullptr); }

    // QueryInterface; empty when the object does not offer the interface.
    template <typename Other>
    ComPtr<Other> query() const {
        ComPtr<Other> other;
        if (raw_) raw_->QueryInterface(__uuidof(Other), reinterpret_cast<void**>(other.put()));
        return other;
    }

  private:
    Interface* raw_ = nullptr;
};

// Reference counting for objects the host implements (handlers, options).
class RefCounted {
  public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

  protected:
    virtual ~RefCounted() = default;
    ULONG addRef() { return ++count_; }
    ULONG release() {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

  private:
    std::atomic<ULONG> count_{1};
};

// Copies text into a CoTaskMemAlloc'd buffer, as [out] strings must be.
LPWSTR coTaskString(const wchar_t* text);

}  // namespace quill::host::win32
