// Shared by the tests of large-file mode on real windows: the large-file limit lowered to 1 MiB so that
// small files open in large-file mode, files opened and shown in a window, and the loaded window read
// back from the editing control.
#pragma once
// The C library's access() that gtest brings in would hide the accessibility namespace of the window headers.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <optional>
#include <string>

#include "base/Settings.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace largetest {

constexpr uint64_t kMiB = 1 << 20;

// One large file shown in the active pane of a window.
struct Shown {
    Frame* frame = nullptr;
    Document* doc = nullptr;
    LargeFile* lf = nullptr;
    EditorView* view = nullptr;
};

class LargeWindowTest : public testsupport::WindowTest {
protected:
    testsupport::TempDir dir;

    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        TheSettings.LargeModeMB = 1;
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
    }

    // Opens the file as a document of the application, with the encoding when one is given.
    static Document* OpenLarge(const std::wstring& path, std::optional<Encoding> encoding = {}) {
        OpenRequest request;
        request.path = path;
        if (encoding) {
            request.encoding = *encoding;
            request.encodingGiven = true;
        }
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        EXPECT_NE(doc, nullptr) << ToUtf8(error);
        EXPECT_TRUE(doc && doc->largeFile) << "not in large-file mode";
        return doc;
    }

    // Writes the bytes to a file of the name, opens it and shows it in a new window of 900 x 600.
    Shown WriteAndShowLarge(const std::wstring& name, const std::string& bytes, std::optional<Encoding> encoding = {}) {
        EXPECT_TRUE(WriteWholeFile(dir / name, bytes));
        return ShowLarge(dir / name, encoding);
    }

    static Shown ShowLarge(const std::wstring& path, std::optional<Encoding> encoding = {}) {
        Shown s;
        s.frame = NewFrameWithUntitled(UiMode::Advanced);
        s.doc = OpenLarge(path, encoding);
        if (!s.frame || !s.doc || !s.doc->largeFile) return {};
        s.frame->ShowDoc(s.doc, true, -1, false);
        testsupport::Pump();
        s.lf = s.doc->largeFile.get();
        s.view = &s.frame->panes[s.frame->activePane].view;
        return s;
    }

    // Waits until every counting thread has ended (what they counted is not merged yet).
    static void WaitForCounters(LargeFile& lf) {
        for (int i = 0; i < 60000 && lf.activeCounters.load() > 0; ++i) Sleep(1);
        ASSERT_EQ(lf.activeCounters.load(), 0);
    }
    // Waits for the counting threads, then merges what they counted.
    static void CountAll(LargeFile& lf) {
        WaitForCounters(lf);
        lf.MergeCounted();
        ASSERT_TRUE(lf.CountingComplete());
    }
};

// Gives the file a time five seconds later than its own.
inline void Later(HANDLE h) {
    FILETIME time{};
    GetFileTime(h, nullptr, nullptr, &time);
    ULARGE_INTEGER t{{time.dwLowDateTime, time.dwHighDateTime}};
    t.QuadPart += 50'000'000;
    time = {t.LowPart, t.HighPart};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
}

// Another program appends to the file while Orvane has it open.
inline void Append(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
}

// Writes the bytes at the offset without changing the size, and gives the file a later time.
inline void Overwrite(const std::wstring& path, uint64_t offset, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at));
    Later(h);
    CloseHandle(h);
}

// The host window's timer of that id fires: posted as the system posts it, and run by the main loop.
inline void HostTimer(UINT_PTR id) {
    PostMessageW(LargeFile::HostWindow(), WM_TIMER, id, 0);
    testsupport::RunLikeTheMainLoop();
}

// Line i of the view's text, with its line end.
inline std::string LineWithEnd(EditorView& view, int64_t line) {
    const sptr_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    const sptr_t next = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 1));
    return view.TextRange(start, next < 0 ? view.Call(SCI_GETLENGTH) : next);
}

// The margin text of a line of the view; empty when it has none.
inline std::string MarginText(EditorView& view, int64_t line) {
    std::string text(static_cast<size_t>(view.Call(SCI_MARGINGETTEXT, static_cast<uptr_t>(line), 0)), '\0');
    if (!text.empty()) view.Call(SCI_MARGINGETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(text.data()));
    return text;
}

// The loaded text with the line breaks put in after the pieces of long lines taken out again: what the
// window's entries hold, read as UTF-8.
inline std::string WindowText(EditorView& view, const LargeFile& lf) {
    std::string text;
    for (size_t i = 0; i < lf.entries.size(); ++i) {
        std::string line = LineWithEnd(view, static_cast<int64_t>(i));
        if ((lf.entries[i].cut || lf.entries[i].lineEnd) && !line.empty() && line.back() == '\n') line.pop_back();
        text += line;
    }
    return text;
}

}  // namespace largetest
