#include "engines/webview2/environment_options.h"

#include <cstring>
#include <cwchar>

namespace quill::host::win32 {

LPWSTR coTaskString(const wchar_t* text) {
    if (text == nullptr) return nullptr;
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) std::memcpy(copy, text, bytes);
    return copy;
}

namespace {

QUILL_COM_CLASSES_BEGIN
// Each options interface derives from IUnknown on its own, so each needs its own
// sub-object; QueryInterface hands out the matching one.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions2,
                                 public ICoreWebView2EnvironmentOptions3,
                                 public ICoreWebView2EnvironmentOptions4,
                                 public ICoreWebView2EnvironmentOptions5,
                                 public ICoreWebView2EnvironmentOptions6,
                                 public ICoreWebView2EnvironmentOptions7,
                                 public ICoreWebView2EnvironmentOptions8,
                                 private RefCounted {
  public:
    explicit EnvironmentOptions(EnvironmentOptionValues values) : values_(std::move(values)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ICoreWebView2EnvironmentOptions)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions2)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions3)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions3*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions4)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions5)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions5*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions6)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions6*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions7)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions7*>(this);
        } else if (iid == __uuidof(ICoreWebView2EnvironmentOptions8)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions8*>(this);
        } else {
            return E_NOINTERFACE;
        }
        addRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

    // ICoreWebView2EnvironmentOptions
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return text(values_.additionalBrowserArguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return assign(values_.additionalBrowserArguments, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
        return text(values_.language, value);
    }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        return assign(values_.language, value);
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return text(values_.targetCompatibleBrowserVersion, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return assign(values_.targetCompatibleBrowserVersion, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        return flag(values_.allowSingleSignOnUsingOSPrimaryAccount, allow);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        values_.allowSingleSignOnUsingOSPrimaryAccount = allow != FALSE;
        return S_OK;
    }
    // ICoreWebView2EnvironmentOptions2
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
        return flag(values_.exclusiveUserDataFolderAccess, value);
    }
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override {
        values_.exclusiveUserDataFolderAccess = value != FALSE;
        return S_OK;
    }
    // ICoreWebView2EnvironmentOptions3
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override {
        return flag(values_.isCustomCrashReportingEnabled, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override {
        values_.isCustomCrashReportingEnabled = value != FALSE;
        return S_OK;
    }
    // ICoreWebView2EnvironmentOptions4: no custom scheme registrations.
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
        if (count == nullptr || registrations == nullptr) return E_POINTER;
        *count = 0;
        *registrations = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
        UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
        (void)registrations;
        return count == 0 ? S_OK : E_NOTIMPL;
    }
    // ICoreWebView2EnvironmentOptions5
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override {
        return flag(values_.enableTrackingPrevention, value);
    }
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override {
        values_.enableTrackingPrevention = value != FALSE;
        return S_OK;
    }
    // ICoreWebView2EnvironmentOptions6
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
        return flag(values_.areBrowserExtensionsEnabled, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
        values_.areBrowserExtensionsEnabled = value != FALSE;
        return S_OK;
    }
    // ICoreWebView2EnvironmentOptions7
    HRESULT STDMETHODCALLTYPE
    get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
        if (value == nullptr) return E_POINTER;
        *value = values_.channelSearchKind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
        values_.channelSearchKind = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
        if (value == nullptr) return E_POINTER;
        *value = values_.releaseChannels;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
        values_.releaseChannels = value;
        return S_OK;
    }
    // ICoreWebView2EnvironmentOptions8
    HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
        if (value == nullptr) return E_POINTER;
        *value = values_.scrollBarStyle;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
        values_.scrollBarStyle = value;
        return S_OK;
    }

  private:
    static HRESULT text(const std::wstring& held, LPWSTR* out) {
        if (out == nullptr) return E_POINTER;
        // The engine frees what it receives with CoTaskMemFree.
        *out = coTaskString(held.c_str());
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    static HRESULT assign(std::wstring& held, LPCWSTR value) {
        held = value != nullptr ? value : L"";
        return S_OK;
    }
    static HRESULT flag(bool held, BOOL* out) {
        if (out == nullptr) return E_POINTER;
        *out = held ? TRUE : FALSE;
        return S_OK;
    }

    EnvironmentOptionValues values_;
};
QUILL_COM_CLASSES_END

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentOptionValues values) {
    return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
        static_cast<ICoreWebView2EnvironmentOptions*>(new EnvironmentOptions(std::move(values))));
}

}  // namespace quill::host::win32
