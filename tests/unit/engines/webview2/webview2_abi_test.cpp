#include <gtest/gtest.h>

#include "tests/unit/engines/webview2/webview2_abi_facts.h"

namespace quill::host::win32 {
namespace {

TEST(WebView2Abi, EveryInterfaceHasItsIidAndSlotCount) {
    for (const auto& fact : abi_facts::kInterfaces) {
        EXPECT_EQ(guidText(fact.declaredIid), fact.iid) << fact.name;
        EXPECT_TRUE(fact.declaredEnd.isVirtual) << fact.name;
        EXPECT_EQ(fact.declaredEnd.slot, fact.totalSlots) << fact.name;
    }
}

TEST(WebView2Abi, EveryDeclaredMethodSitsInItsSlot) {
    for (const auto& fact : abi_facts::kSlots) {
        EXPECT_TRUE(fact.declared.isVirtual) << fact.method;
        EXPECT_EQ(fact.declared.slot, fact.slot) << fact.method;
    }
}

TEST(WebView2Abi, ProbeReadsKnownSlots) {
    // IUnknown's own layout anchors the probe itself.
    using QueryInterfaceMember = HRESULT (STDMETHODCALLTYPE IUnknown::*)(REFIID, void**);
    EXPECT_EQ(slotOf(static_cast<QueryInterfaceMember>(&IUnknown::QueryInterface)).slot, 0u);
    EXPECT_EQ(slotOf(&IUnknown::Release).slot, 2u);
    EXPECT_EQ(guidText(__uuidof(IUnknown)), "00000000-0000-0000-C000-000000000046");
}

}  // namespace
}  // namespace quill::host::win32
