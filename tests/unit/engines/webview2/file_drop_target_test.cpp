#include "engines/webview2/file_drop_target.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quill::host::win32 {
namespace {

QUILL_COM_CLASSES_BEGIN
// Dragged data as a file manager or another program offers it: a CF_HDROP list
// of wide paths, or only text.
class DraggedData final : public IDataObject {
  public:
    explicit DraggedData(std::vector<std::wstring> files, bool hasFiles = true)
        : files_(std::move(files)), hasFiles_(hasFiles) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IDataObject)) return E_NOINTERFACE;
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }  // lives on the test's stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!hasFiles_ || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) {
            return DV_E_FORMATETC;
        }
        std::size_t chars = 1;
        for (const auto& file : files_) chars += file.size() + 1;
        HGLOBAL global = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        auto* header = static_cast<DROPFILES*>(GlobalLock(global));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        auto* text = reinterpret_cast<wchar_t*>(header + 1);
        for (const auto& file : files_) {
            std::memcpy(text, file.c_str(), (file.size() + 1) * sizeof(wchar_t));
            text += file.size() + 1;
        }
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  private:
    std::vector<std::wstring> files_;
    bool hasFiles_;
};
QUILL_COM_CLASSES_END

class FileDropTargetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A real window away from the screen's corner, so that client and screen
        // positions differ; without a display, a message-only window still converts.
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) {
            window_ = CreateWindowExW(0, L"STATIC", L"", 0, 100, 50, 300, 200, HWND_MESSAGE,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        }
        ASSERT_NE(window_, nullptr);
        report_ = std::make_shared<const FileDragReport>(
            [this](const WindowEvent& e) { events_.push_back(e); });
        target_ = makeFileDropTarget(window_, report_);
    }
    void TearDown() override {
        target_.reset();
        DestroyWindow(window_);
    }
    POINTL screen(LONG x, LONG y) const {
        POINT point{x, y};
        ClientToScreen(window_, &point);
        return POINTL{point.x, point.y};
    }

    HWND window_ = nullptr;
    std::shared_ptr<const FileDragReport> report_;  // the owner's: reset when it goes
    ComPtr<IDropTarget> target_;
    std::vector<WindowEvent> events_;
};

TEST_F(FileDropTargetTest, FileDragReportsPathsAndClientPositions) {
    DraggedData files({L"C:\\rooms\\first.txt", L"C:\\S\u00E3o\\second.png"});
    DWORD effect = DROPEFFECT_MOVE;
    ASSERT_EQ(target_->DragEnter(&files, 0, screen(10, 20), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(target_->DragOver(0, screen(15, 25), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(target_->Drop(&files, 0, screen(16, 26), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    target_->DragLeave();  // after a drop the drag is no longer tracked

    const std::vector<std::string> paths = {"C:\\rooms\\first.txt", "C:\\S\xC3\xA3o\\second.png"};
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[0].kind, WindowEvent::Kind::DragEntered);
    EXPECT_EQ(events_[0].paths, paths);
    EXPECT_EQ(events_[0].x, 10);
    EXPECT_EQ(events_[0].y, 20);
    EXPECT_EQ(events_[1].kind, WindowEvent::Kind::DragOver);
    EXPECT_EQ(events_[1].x, 15);
    EXPECT_EQ(events_[1].y, 25);
    EXPECT_TRUE(events_[1].paths.empty());
    EXPECT_EQ(events_[2].kind, WindowEvent::Kind::DragDropped);
    EXPECT_EQ(events_[2].paths, paths);
    EXPECT_EQ(events_[2].x, 16);
}

TEST_F(FileDropTargetTest, LeavingATrackedDragIsReportedOnce) {
    DraggedData files({L"C:\\a"});
    DWORD effect = 0;
    target_->DragEnter(&files, 0, screen(1, 1), &effect);
    target_->DragLeave();
    target_->DragLeave();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1].kind, WindowEvent::Kind::DragLeft);
}

TEST_F(FileDropTargetTest, DataWithoutAFileListIsIgnored) {
    DraggedData text({}, false);
    DWORD effect = DROPEFFECT_COPY;
    target_->DragEnter(&text, 0, screen(5, 5), &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    target_->DragOver(0, screen(6, 6), &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    target_->Drop(&text, 0, screen(6, 6), &effect);
    target_->DragLeave();
    EXPECT_TRUE(events_.empty());
}

// OLE keeps the target it handed a drag to until the drag ends, also after the
// target was revoked and its web view destroyed: every later call is refused and
// reports nothing, whatever the drag was doing when the owner went.
TEST_F(FileDropTargetTest, ADragOutlivingItsOwnerIsRefusedAndReportsNothing) {
    enum class Late { Over, Drop, Leave, EnterAgain };
    for (const Late late : {Late::Over, Late::Drop, Late::Leave, Late::EnterAgain}) {
        SCOPED_TRACE(static_cast<int>(late));
        events_.clear();
        auto report = std::make_shared<const FileDragReport>(
            [this](const WindowEvent& e) { events_.push_back(e); });
        auto target = makeFileDropTarget(window_, report);
        DraggedData files({L"C:\\rooms\\late.txt"});
        DWORD effect = DROPEFFECT_MOVE;
        ASSERT_EQ(target->DragEnter(&files, 0, screen(3, 4), &effect), S_OK);
        ASSERT_EQ(events_.size(), 1u);
        report.reset();  // the web view is gone; OLE still holds the target

        effect = DROPEFFECT_COPY;
        switch (late) {
            case Late::Over:
                EXPECT_EQ(target->DragOver(0, screen(5, 5), &effect), S_OK);
                break;
            case Late::Drop:
                EXPECT_EQ(target->Drop(&files, 0, screen(5, 5), &effect), S_OK);
                break;
            case Late::Leave:
                EXPECT_EQ(target->DragLeave(), S_OK);
                effect = DROPEFFECT_NONE;
                break;
            case Late::EnterAgain:
                EXPECT_EQ(target->DragEnter(&files, 0, screen(5, 5), &effect), S_OK);
                break;
        }
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(events_.size(), 1u);
    }
}

}  // namespace
}  // namespace quill::host::win32
