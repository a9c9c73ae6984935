#include "engines/webview2/file_drop_target.h"

#include <shellapi.h>

#include <utility>

#include "base/win/system_error.h"

namespace quill::host::win32 {
namespace {

QUILL_COM_CLASSES_BEGIN
class FileDropTarget final : public IDropTarget, private RefCounted {
  public:
    FileDropTarget(HWND window, std::weak_ptr<const FileDragReport> report)
        : window_(window), report_(std::move(report)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IDropTarget)) return E_NOINTERFACE;
        *out = static_cast<IDropTarget*>(this);
        addRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point,
                                        DWORD* effect) override {
        tracked_ = false;
        const auto report = report_.lock();
        if (!report) return answer(effect, DROPEFFECT_NONE);
        std::vector<std::string> paths = draggedFilePaths(data);
        if (paths.empty()) return answer(effect, DROPEFFECT_NONE);
        tracked_ = true;
        WindowEvent entered = at(WindowEvent::Kind::DragEntered, point);
        entered.paths = std::move(paths);
        (*report)(entered);
        return answer(effect, DROPEFFECT_COPY);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        const auto report = tracked_ ? report_.lock() : nullptr;
        if (!report) return answer(effect, DROPEFFECT_NONE);
        (*report)(at(WindowEvent::Kind::DragOver, point));
        return answer(effect, DROPEFFECT_COPY);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        const auto report = std::exchange(tracked_, false) ? report_.lock() : nullptr;
        if (report) (*report)(WindowEvent{WindowEvent::Kind::DragLeft});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        const auto report = std::exchange(tracked_, false) ? report_.lock() : nullptr;
        if (!report) return answer(effect, DROPEFFECT_NONE);
        WindowEvent dropped = at(WindowEvent::Kind::DragDropped, point);
        dropped.paths = draggedFilePaths(data);
        (*report)(dropped);
        return answer(effect, DROPEFFECT_COPY);
    }

  private:
    static HRESULT answer(DWORD* effect, DWORD value) {
        if (effect != nullptr) *effect = value;
        return S_OK;
    }
    // Screen position to the engine window's client coordinates.
    WindowEvent at(WindowEvent::Kind kind, POINTL point) const {
        POINT client{point.x, point.y};
        ScreenToClient(window_, &client);
        WindowEvent event{kind};
        event.x = client.x;
        event.y = client.y;
        return event;
    }

    HWND window_;
    std::weak_ptr<const FileDragReport> report_;
    bool tracked_ = false;
};
QUILL_COM_CLASSES_END

}  // namespace

std::vector<std::string> draggedFilePaths(IDataObject* data) {
    std::vector<std::string> paths;
    if (data == nullptr) return paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        paths.push_back(narrowLossy(path.c_str(), length));
    }
    ReleaseStgMedium(&medium);
    return paths;
}

ComPtr<IDropTarget> makeFileDropTarget(HWND window, std::weak_ptr<const FileDragReport> report) {
    return ComPtr<IDropTarget>::adopt(new FileDropTarget(window, std::move(report)));
}

}  // namespace quill::host::win32
