// Opening files into a real window under Wine: shell drops and OLE drops of synthesised file lists,
// the open dialog (replaced through the dialogs' test hooks, and once for real), and the operations
// on an open document: language, reopen and convert, line endings, and showing panels.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <scintilla/Scintilla.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "large/LargeFile.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/DropTarget.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// A shell file list in global memory: the DROPFILES header and the wide paths, ended by a double NUL.
HGLOBAL MakeFileList(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

// A data object offering a file list (or, with no paths, only text).
class FileListData final : public IDataObject {
public:
    explicit FileListData(std::vector<std::wstring> paths, bool offerFiles = true)
        : paths_(std::move(paths)), offerFiles_(offerFiles) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        ++getDataCalls;
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = MakeFileList(paths_);
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!offerFiles_ || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    int getDataCalls = 0;

private:
    std::vector<std::wstring> paths_;
    bool offerFiles_;
    ULONG refs_ = 1;
};

// What the replaced dialogs saw and answer.
struct DialogLog {
    std::vector<std::wstring> errors;  // "instruction|content"
    std::vector<HWND> errorOwners;
    std::vector<std::wstring> openFolders;
    std::vector<std::wstring> answerPaths;
    std::optional<Encoding> answerEncoding;
    bool sawEncodingOut = false;
    bool sawMultiple = false;
};
DialogLog g_log;

const dialogs::Hooks kHooks = {
    [](HWND, const std::wstring&, const std::wstring&, const std::vector<std::wstring>&) { return -1; },
    [](dialogs::MessageKind kind, HWND owner, const std::wstring& instruction, const std::wstring& content) {
        if (kind == dialogs::MessageKind::Error) {
            g_log.errors.push_back(instruction + L"|" + content);
            g_log.errorOwners.push_back(owner);
        }
    },
    [](HWND, const std::wstring& folder, bool multiple, std::optional<Encoding>* encoding) {
        g_log.openFolders.push_back(folder);
        g_log.sawMultiple = multiple;
        g_log.sawEncodingOut = encoding != nullptr;
        if (encoding) *encoding = g_log.answerEncoding;
        return g_log.answerPaths;
    },
};

std::vector<std::wstring> TabPaths(Frame* frame, int pane = 0) {
    std::vector<std::wstring> out;
    for (const Frame::Tab& tab : frame->panes[pane].tabs) out.push_back(FileName(tab.doc->path));
    return out;
}

class FrameOpenTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_log = DialogLog{};
        dialogs::SetHooksForTests(&kHooks);
    }

    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        SetSaveQuestionForTests([](Frame*, Document*) { return IDNO; });
        DestroyWindows();
        SetSaveQuestionForTests(nullptr);
        EXPECT_TRUE(TheApp.frames.empty());
        EXPECT_TRUE(OpenDocuments().empty());
        ForgetDocuments();
    }

    Frame* NewFrame(UiMode mode) { return NewFrameWithUntitled(mode); }

    std::wstring File(const std::wstring& name, const std::string& bytes = "text\r\n") {
        std::wstring path = temp_ / name;
        WriteWholeFile(path, bytes);
        return path;
    }

    testsupport::TempDir temp_;
};

TEST(OpenDialogFolderTest, StartsInTheActiveDocumentsFolder) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\a.txt", L"C:\\"},          // the drive root keeps its backslash
        {L"C:\\dir\\a.txt", L"C:\\dir"},  // a sub-folder has none
        {L"C:\\dir\\sub\\a.txt", L"C:\\dir\\sub"},
        {L"C:/dir/a.txt", L"C:/dir"},
        {L"\\\\server\\share\\a.txt", L"\\\\server\\share"},
        {L"a.txt", L""},
        {L"", L""},  // untitled: the dialog picks its own
    };
    for (const Case& c : cases) EXPECT_EQ(OpenDialogFolder(c.path), c.folder) << ToUtf8(c.path);
}

TEST_F(FrameOpenTest, ShellDropOpensEachReadableFileAndReportsTheOtherOnce) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const std::wstring first = File(L"first.txt", "one\r\n");
    const std::wstring locked = File(L"second.txt", "two\r\n");
    const std::wstring third = File(L"third.txt", "three\r\n");
    // Held open without sharing, the second file cannot be read.
    HANDLE hold = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);

    SendMessageW(frame->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileList({first, locked, third})), 0);
    CloseHandle(hold);

    EXPECT_EQ(TabPaths(frame), (std::vector<std::wstring>{L"first.txt", L"third.txt"}));
    EXPECT_EQ(FileName(frame->ActiveDoc()->path), L"third.txt");
    ASSERT_EQ(g_log.errors.size(), 1u);
    EXPECT_EQ(g_log.errors[0].substr(0, g_log.errors[0].find(L'|')), L"Could not open second.txt");
    EXPECT_EQ(g_log.errorOwners[0], frame->hwnd);
    // Both opened files went to the front of the recent files, the last one first.
    ASSERT_GE(TheSettings.RecentFiles.size(), 2u);
    EXPECT_EQ(FileName(TheSettings.RecentFiles[0]), L"third.txt");
    EXPECT_EQ(FileName(TheSettings.RecentFiles[1]), L"first.txt");
}

TEST_F(FrameOpenTest, MissingFolderIsReportedWithItsReason) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const std::wstring missing = temp_ / L"no-such-folder\\x.txt";
    frame->OpenPaths({missing}, true);
    ASSERT_EQ(g_log.errors.size(), 1u);
    EXPECT_EQ(g_log.errors[0], L"Could not open x.txt|The folder " + temp_ / L"no-such-folder" + L" does not exist.");
}

TEST_F(FrameOpenTest, OleDropOpensFilesAndPassesOtherDragsToTheControl) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    // The view carries the window's drop target, registered in place of the control's own.
    auto* registered = static_cast<IDropTarget*>(GetPropW(frame->panes[0].view.hwnd, L"OleDropTargetInterface"));
    ASSERT_NE(registered, nullptr) << "no drop target registered on the editor view";
    IDropTarget* asTarget = nullptr;
    ASSERT_EQ(registered->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&asTarget)), S_OK);
    asTarget->Release();
    // It kept the editing control's own target to pass text drags on to.
    EXPECT_NE(static_cast<EditorDropTarget*>(registered)->ControlTarget(), nullptr);
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(registered->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    const std::wstring a = File(L"a.txt"), b = File(L"b.txt");
    FileListData files({a, b});
    POINTL point{10, 10};
    DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    EXPECT_EQ(registered->DragEnter(&files, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(registered->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(registered->Drop(&files, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(TabPaths(frame), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_TRUE(g_log.errors.empty());

    // A target without a control target: a text drag is refused and its drop leaves the effect alone.
    auto* bare = new EditorDropTarget(nullptr, frame);
    FileListData text({}, false);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(bare->DragEnter(&text, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_FALSE(bare->FileDrag());
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(bare->Drop(&text, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(text.getDataCalls, 0);
    EXPECT_EQ(bare->Release(), 0u);
}

TEST_F(FrameOpenTest, TextDragsGoToTheEditingControlsOwnTarget) {
    // A stand-in for the control's target that notes every call.
    struct Recorder final : IDropTarget {
        std::vector<std::string> calls;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* e) override {
            calls.push_back("enter");
            *e = DROPEFFECT_MOVE;
            return S_FALSE;
        }
        HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* e) override {
            calls.push_back("over");
            *e = DROPEFFECT_MOVE;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE DragLeave() override {
            calls.push_back("leave");
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* e) override {
            calls.push_back("drop");
            *e = DROPEFFECT_MOVE;
            return S_OK;
        }
    } control;
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    auto* target = new EditorDropTarget(&control, frame);
    FileListData text({}, false);
    POINTL point{1, 1};
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&text, 0, point, &effect), S_FALSE);  // the control's answer comes back
    EXPECT_EQ(target->DragOver(0, point, &effect), S_OK);
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(target->DragEnter(&text, 0, point, &effect), S_FALSE);
    EXPECT_EQ(target->Drop(&text, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(control.calls, (std::vector<std::string>{"enter", "over", "leave", "enter", "drop"}));
    // A file drag after a text drag is handled here, and the control hears nothing of it.
    FileListData files({File(L"c.txt")});
    control.calls.clear();
    EXPECT_EQ(target->DragEnter(&files, 0, point, &effect), S_OK);
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_TRUE(control.calls.empty());
    target->Release();
}

TEST_F(FrameOpenTest, FoldersAndProjectFilesByMode) {
    Frame* simple = NewFrame(UiMode::Simple);
    ASSERT_NE(simple, nullptr);
    const std::wstring folder = temp_ / L"sub";
    CreateDirectoryW(folder.c_str(), nullptr);
    simple->OpenPaths({folder}, true);
    EXPECT_EQ(simple->mode, UiMode::Simple);
    EXPECT_EQ(simple->TabCount(), 1);
    EXPECT_TRUE(g_log.errors.empty());

    // A project file, its extension in capitals, raises the window to Expert and opens no tab.
    simple->OpenPaths({File(L"Work.OVPROJ", "[Project]\r\n")}, true);
    EXPECT_EQ(simple->mode, UiMode::Expert);
    EXPECT_EQ(simple->TabCount(), 1);
    EXPECT_TRUE(OpenDocuments().size() == 1);

    // In Advanced mode a folder goes to the workspace: no tab, no error, no change of mode.
    Frame* advanced = NewFrame(UiMode::Advanced);
    ASSERT_NE(advanced, nullptr);
    advanced->OpenPaths({folder}, true);
    EXPECT_EQ(advanced->mode, UiMode::Advanced);
    EXPECT_EQ(advanced->TabCount(), 1);
    EXPECT_TRUE(g_log.errors.empty());
}

TEST_F(FrameOpenTest, OpeningAnOpenFileActivatesItOrAddsATabInAnotherWindow) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const std::wstring a = File(L"a.txt"), b = File(L"b.txt");
    frame->OpenPaths({a, b}, true);
    ASSERT_EQ(TabPaths(frame), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    Document* docA = frame->panes[0].tabs[0].doc;

    // The same file by another spelling of its path.
    std::wstring upper = a;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    frame->OpenPaths({upper}, true);
    EXPECT_EQ(TabPaths(frame), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_EQ(frame->ActiveDoc(), docA);

    // Through the open dialog too.
    g_log.answerPaths = {b};
    frame->OpenDialog();
    EXPECT_EQ(frame->TabCount(), 2);
    EXPECT_EQ(FileName(frame->ActiveDoc()->path), L"b.txt");

    Frame* other = NewFrame(UiMode::Advanced);
    ASSERT_NE(other, nullptr);
    other->OpenPaths({a}, true);
    EXPECT_EQ(other->ActiveDoc(), docA);
    EXPECT_EQ(docA->viewCount, 2);
    EXPECT_EQ(TabPaths(other), (std::vector<std::wstring>{L"a.txt"}));  // in place of the untouched untitled tab
    EXPECT_EQ(OpenDocuments().size(), 2u);
    EXPECT_TRUE(g_log.errors.empty());
}

TEST_F(FrameOpenTest, ALargeFileStaysInTheWindowThatShowsIt) {
    Frame* first = NewFrame(UiMode::Advanced);
    ASSERT_NE(first, nullptr);
    const std::wstring a = File(L"a.txt"), b = File(L"b.txt");
    first->OpenPaths({a, b}, true);
    Document* docA = first->panes[0].tabs[0].doc;
    docA->largeFile = std::make_unique<LargeFile>();

    Frame* second = NewFrame(UiMode::Advanced);
    ASSERT_NE(second, nullptr);
    // On a busy display an activation comes back from the display server a while after the request: the
    // new window is in front before the first is asked for, or the first's own late activation would
    // pass for its being brought forward, and the second's would push it back.
    for (int i = 0; i < 400 && (second->lastActivation == 0 || second->lastActivation < first->lastActivation); ++i) {
        testsupport::Pump();
        Sleep(25);
    }
    const ULONGLONG asked = GetTickCount64();
    second->OpenPaths({a}, true);
    EXPECT_FALSE(second->HasDoc(docA));
    EXPECT_EQ(docA->viewCount, 1);
    EXPECT_EQ(first->ActiveDoc(), docA);
    // Brought forward.
    for (int i = 0; i < 400 && first->lastActivation < asked; ++i) {
        testsupport::Pump();
        Sleep(25);
    }
    EXPECT_GE(first->lastActivation, asked);
    docA->largeFile.reset();
}

TEST_F(FrameOpenTest, OpenDialogStartsInTheActiveDocumentsFolder) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->OpenDialog();  // untitled and cancelled
    const std::wstring path = File(L"here.txt");
    frame->OpenPaths({path}, true);
    frame->OpenDialog();
    ASSERT_EQ(g_log.openFolders.size(), 2u);
    EXPECT_EQ(g_log.openFolders[0], L"");
    EXPECT_EQ(g_log.openFolders[1], FullPath(temp_.Path()));
    EXPECT_TRUE(g_log.sawMultiple);
    EXPECT_TRUE(g_log.sawEncodingOut);
    EXPECT_EQ(frame->TabCount(), 1);
}

TEST_F(FrameOpenTest, OpenDialogOpensInEachEncodingOfItsList) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const auto& list = EncodingList();
    ASSERT_EQ(dialogs::EncodingBoxChoices().size(), dialogs::EncodingChoices().size() + 1);
    EXPECT_EQ(dialogs::EncodingBoxChoices()[0], L"Auto-detect");
    for (size_t i = 0; i < list.size(); ++i) {
        const Encoding encoding = list[i].encoding;
        std::string bytes;
        ASSERT_TRUE(EncodeText("hello\r\n", encoding, bytes)) << ToUtf8(list[i].label);
        const std::wstring path = File(L"enc" + std::to_wstring(i) + L".txt", bytes);
        g_log.answerPaths = {path};
        g_log.answerEncoding = encoding;
        frame->OpenDialog();
        Document* doc = frame->ActiveDoc();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(FileName(doc->path), FileName(path)) << ToUtf8(list[i].label);
        EXPECT_EQ(doc->encoding, encoding) << ToUtf8(list[i].label);
        EXPECT_EQ(doc->Utf8Text(), "hello\r\n") << ToUtf8(list[i].label);
    }
    EXPECT_TRUE(g_log.errors.empty());
    // Left on "Auto-detect", the file's own encoding is found.
    const std::wstring marked = File(L"marked.txt", "\xEF\xBB\xBFhi\r\n");
    g_log.answerPaths = {marked};
    g_log.answerEncoding.reset();
    frame->OpenDialog();
    EXPECT_EQ(frame->ActiveDoc()->encoding, (Encoding{65001, true}));
}

TEST_F(FrameOpenTest, ConvertAndReopen) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->OpenPaths({File(L"latin.txt", "caf\xE9\r\n")}, true);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    const Encoding own = doc->encoding;

    // Converting to the document's own encoding does nothing.
    frame->noticeText.clear();
    frame->ReopenWithEncoding(doc, own, false);
    EXPECT_FALSE(doc->modified);
    EXPECT_FALSE(doc->forceModified);
    EXPECT_TRUE(frame->noticeText.empty());

    // Reopening in Windows-1252 reads the byte 0xE9 as "é".
    frame->ReopenWithEncoding(doc, Encoding{1252, false}, true);
    EXPECT_EQ(doc->encoding, (Encoding{1252, false}));
    EXPECT_EQ(doc->Utf8Text(), "caf\xC3\xA9\r\n");
    EXPECT_FALSE(doc->modified);

    // Converting changes only the encoding of the next save, and marks the document changed.
    const Encoding utf16{1200, true};
    frame->ReopenWithEncoding(doc, utf16, false);
    EXPECT_EQ(doc->encoding, utf16);
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(doc->forceModified);
    EXPECT_EQ(doc->Utf8Text(), "caf\xC3\xA9\r\n");
    EXPECT_EQ(frame->noticeText, L"The file will be saved as " + EncodingName(utf16) + L".");

    // A binary document converted to its own encoding loses the binary flag and counts as changed.
    Document* binary = TheApp.NewUntitled();
    frame->ShowDoc(binary, true, -1, false);
    binary->binary = true;
    frame->ReopenWithEncoding(binary, binary->encoding, false);
    EXPECT_FALSE(binary->binary);
    EXPECT_TRUE(binary->modified);
    EXPECT_TRUE(binary->forceModified);

    // Reopening an untitled document only says why not.
    Document* untitled = TheApp.NewUntitled();
    frame->ShowDoc(untitled, true, -1, false);
    frame->ReopenWithEncoding(untitled, utf16, true);
    EXPECT_EQ(frame->noticeText, L"Save the document first - Reopen reads the file from disk.");
    EXPECT_EQ(untitled->encoding, (Encoding{}));
    frame->ReopenWithEncoding(nullptr, utf16, false);  // nothing to do
}

TEST_F(FrameOpenTest, SetEolConvertsAndMarksOnlyAChange) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->OpenPaths({File(L"crlf.txt", "a\r\nb\r\n")}, true);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->eolMode, SC_EOL_CRLF);

    frame->SetEol(doc, SC_EOL_CRLF);  // the same mode: converted, flags untouched
    EXPECT_FALSE(doc->modified);
    EXPECT_FALSE(doc->forceModified);
    EXPECT_EQ(doc->Utf8Text(), "a\r\nb\r\n");

    frame->SetEol(doc, SC_EOL_LF);
    EXPECT_EQ(doc->Utf8Text(), "a\nb\n");
    EXPECT_EQ(doc->eolMode, SC_EOL_LF);
    EXPECT_EQ(frame->panes[0].view.Call(SCI_GETEOLMODE), SC_EOL_LF);
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(doc->forceModified);

    // Already modified by an edit: the mode changes, the force flag stays off.
    frame->OpenPaths({File(L"edited.txt", "x\r\n")}, true);
    Document* edited = frame->ActiveDoc();
    frame->panes[0].view.InsertText(0, "y");
    Pump();
    ASSERT_TRUE(edited->modified);
    edited->mixedEols = true;
    frame->SetEol(edited, SC_EOL_CR);
    EXPECT_EQ(edited->Utf8Text(), "yx\r");
    EXPECT_EQ(edited->eolMode, SC_EOL_CR);
    EXPECT_FALSE(edited->mixedEols);
    EXPECT_FALSE(edited->forceModified);

    // A document that no view of this window shows is left alone.
    Document* hidden = frame->panes[0].tabs[0].doc == edited ? nullptr : frame->panes[0].tabs[0].doc;
    ASSERT_NE(hidden, nullptr);
    const int before = hidden->eolMode;
    frame->SetEol(hidden, before == SC_EOL_LF ? SC_EOL_CR : SC_EOL_LF);
    EXPECT_EQ(hidden->eolMode, before);
}

TEST_F(FrameOpenTest, SetLanguageRelexesEveryViewOfTheDocument) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->OpenPaths({File(L"code.txt", "int x;\r\n")}, true);
    Document* doc = frame->ActiveDoc();
    const Language* cpp = Languages::Find("cpp");
    ASSERT_NE(cpp, nullptr);
    frame->SetLanguage(doc, nullptr);  // nothing to do
    EXPECT_NE(doc->language, cpp);
    frame->SetLanguage(doc, cpp);
    EXPECT_EQ(doc->language, cpp);
    EXPECT_EQ(doc->lexedLanguage, cpp);
    char lexer[64] = {};
    frame->panes[0].view.Call(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(lexer));
    EXPECT_STREQ(lexer, "cpp");

    // Not shown anywhere: the lexer waits for the next view that attaches the document.
    frame->OpenPaths({File(L"other.txt")}, true);
    frame->SetLanguage(doc, Languages::Find("python") ? Languages::Find("python") : cpp);
    EXPECT_EQ(doc->lexedLanguage, nullptr);
}

TEST_F(FrameOpenTest, ShowingAPanelRaisesTheMode) {
    Frame* frame = NewFrame(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    frame->ShowPanel(kPanelFunctionList, false);  // hiding never changes the mode
    EXPECT_EQ(frame->mode, UiMode::Simple);
    frame->ShowPanel(kPanelFunctionList, true);
    EXPECT_EQ(frame->mode, UiMode::Advanced);
    frame->ShowPanel(kPanelProject, true);
    EXPECT_EQ(frame->mode, UiMode::Expert);
    frame->ShowPanel(kPanelFileBrowser, true);  // never lowers it
    EXPECT_EQ(frame->mode, UiMode::Expert);
}

// The real open dialog: a watcher thread finds it, reads its encoding box and cancels it.
TEST_F(FrameOpenTest, RealOpenDialogHasTheEncodingBox) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    dialogs::SetHooksForTests(nullptr);
    struct Seen {
        std::atomic<bool> found{false};
        std::atomic<bool> done{false};
        std::atomic<bool> label{false};
        std::wstring firstChoice;
        int choices = 0;
        HWND owner = nullptr;
    } seen;
    seen.owner = frame->hwnd;
    std::thread watcher([&seen] {
        // Looks until the dialog has been read, then cancels it (again) until it is gone.
        while (!seen.done) {
            Sleep(100);
            EnumThreadWindows(
                GetWindowThreadProcessId(seen.owner, nullptr),
                [](HWND window, LPARAM data) -> BOOL {
                    auto& s = *reinterpret_cast<Seen*>(data);
                    if (window == s.owner || !IsWindowVisible(window)) return TRUE;
                    wchar_t cls[64] = {};
                    GetClassNameW(window, cls, 64);
                    if (wcscmp(cls, L"#32770") != 0) return TRUE;
                    s.found = true;
                    EnumChildWindows(
                        window,
                        [](HWND child, LPARAM d) -> BOOL {
                            auto& s = *reinterpret_cast<Seen*>(d);
                            wchar_t cls[64] = {}, text[256] = {};
                            GetClassNameW(child, cls, 64);
                            GetWindowTextW(child, text, 256);
                            if (std::wstring(text).find(L"Encoding:") != std::wstring::npos) s.label = true;
                            if (_wcsicmp(cls, L"ComboBox") == 0 && s.choices == 0) {
                                const int count = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
                                wchar_t first[256] = {};
                                if (count > 0 && SendMessageW(child, CB_GETLBTEXTLEN, 0, 0) < 255)
                                    SendMessageW(child, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
                                if (std::wstring(first) == L"Auto-detect") {
                                    s.choices = count;
                                    s.firstChoice = first;
                                }
                            }
                            return TRUE;
                        },
                        data);
                    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&seen));
        }
    });
    frame->OpenDialog();
    seen.done = true;
    watcher.join();
    if (!seen.found) GTEST_SKIP() << "the open dialog did not appear under this Wine";
    EXPECT_TRUE(seen.label) << "no \"Encoding:\" label";
    EXPECT_EQ(seen.firstChoice, L"Auto-detect");
    EXPECT_EQ(seen.choices, static_cast<int>(dialogs::EncodingBoxChoices().size()));
    EXPECT_EQ(frame->TabCount(), 1);
}

}  // namespace
