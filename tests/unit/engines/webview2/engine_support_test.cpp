#include "engines/webview2/engine_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace quill::host::win32 {
namespace {

// On a thread of its own, which starts outside any apartment: once every
// ComApartment is gone, the thread is outside again and may enter the other model.
TEST(ComApartment, EveryEntryIsLeftAgain) {
    std::thread([] {
        {
            ComApartment outer;
            EXPECT_EQ(outer.result(), S_OK);
            {
                ComApartment inner;  // already in it: S_FALSE, still to be left
                EXPECT_EQ(inner.result(), S_FALSE);
            }
            // Still inside the single-threaded apartment.
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        }
        const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(entered, S_OK);
        if (SUCCEEDED(entered)) CoUninitialize();
        // A refused entry is not left: the multithreaded apartment stays untouched.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            ComApartment refused;
            EXPECT_EQ(refused.result(), RPC_E_CHANGED_MODE);
        }
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
    }).join();
}

}  // namespace
}  // namespace quill::host::win32
