// Reads the ABI position of a declared COM method and the IID bound to a type.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace quill::host::win32 {

struct SlotProbe {
    bool isVirtual = false;
    std::size_t slot = 0;
};

// Under the mingw-w64 C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its vtable entry (and an adjustment for the base).
template <typename Member>
SlotProbe slotOf(Member member) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation raw;
    std::memcpy(&raw, &member, sizeof raw);
    return SlotProbe{(raw.pointer & 1) == 1 && raw.adjustment == 0,
                     (raw.pointer - 1) / sizeof(void*)};
}

inline SlotProbe operator+(SlotProbe probe, std::size_t count) {
    probe.slot += count;
    return probe;
}

template <typename Interface>
GUID iidOf() {
    return __uuidof(Interface);
}

inline std::string guidText(const GUID& id) {
    char text[40];
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0],
                  id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

struct InterfaceFact {
    const char* name;
    const char* iid;
    std::size_t totalSlots;
    GUID declaredIid;
    SlotProbe declaredEnd;  // one past the last declared slot
};

struct SlotFact {
    const char* method;
    std::size_t slot;
    SlotProbe declared;
};

}  // namespace quill::host::win32
