#include "document/Document.h"

#include <gtest/gtest.h>

#include <Scintilla.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/FileIdentity.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "document/Encoding.h"
#include "document/FileText.h"
#include "document/Languages.h"
#include "support/TestSupport.h"


using testsupport::TempDir;

namespace {

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        LoadTranslations(L"en");
        Languages::Load();
    }
    void SetUp() override {
        ResetSettings();
        SetSaveWriteLimiterForTests(nullptr);
    }
    void TearDown() override {
        SetSaveWriteLimiterForTests(nullptr);
        SetNewFileRefusalForTests(nullptr);
    }

    std::unique_ptr<Document> OpenFile(const std::wstring& path, OpenOptions options = {}) {
        std::wstring error;
        auto doc = Document::Open(path, options, error);
        EXPECT_TRUE(doc) << ToUtf8(error);
        return doc;
    }

    // Replaces the document's text as a user edit would.
    static void Edit(Document& doc, const std::string& text) {
        HostLease lease(doc);
        lease.View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    }

    TempDir dir;
};

}  // namespace

TEST_F(DocumentTest, OpensDecodesAndChoosesLanguage) {
    std::wstring path = dir / L"main.cpp";
    ASSERT_TRUE(WriteWholeFile(path, "int main() {\r\n  return 0;\r\n}\r\n"));
    auto doc = OpenFile(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->path, FullPath(path));
    EXPECT_EQ(doc->Utf8Text(), "int main() {\r\n  return 0;\r\n}\r\n");
    EXPECT_EQ(doc->eolMode, SC_EOL_CRLF);
    EXPECT_EQ(doc->encoding.codePage, 65001u);
    ASSERT_TRUE(doc->language);
    EXPECT_NE(doc->language, Languages::all.front().get());
    EXPECT_EQ(doc->diskSize, 30u);
    EXPECT_FALSE(doc->ChangedOnDisk());
    EXPECT_EQ(doc->DisplayName(), L"main.cpp");
}

TEST_F(DocumentTest, OpenFailures) {
    std::wstring error;
    EXPECT_FALSE(Document::Open(dir.Path(), {}, error));
    EXPECT_EQ(error, L"The path is a folder.");
    error.clear();
    EXPECT_FALSE(Document::Open(dir / L"missing.txt", {}, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DocumentTest, EdgeCasesOfContent) {
    struct Case {
        const char* name;
        std::string bytes;
        int newEol;
        int wantEol;
        bool mixed;
        bool invalid;
    } cases[] = {
        {"empty.txt", "", 2, 2, false, false},
        {"noeol.txt", "one line", 1, 1, false, false},
        {"lf.txt", "a\nb\n", 0, 2, false, false},
        {"mixed.txt", "a\r\nb\nc\r\nd\r\n", 2, 0, true, false},
        // Invalid UTF-8 is read as the ANSI code page unless UTF-8 is asked for (below).
        {"bad.txt", "ok \xC3\xA9 then \xFF\xFE bad\n", 0, 2, false, false},
    };
    for (const auto& c : cases) {
        TheSettings.NewEol = c.newEol;
        std::wstring path = dir / ToWide(c.name);
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        auto doc = OpenFile(path);
        ASSERT_TRUE(doc) << c.name;
        EXPECT_EQ(doc->eolMode, c.wantEol) << c.name;
        EXPECT_EQ(doc->mixedEols, c.mixed) << c.name;
        EXPECT_EQ(doc->invalidPos != -1, c.invalid) << c.name;
        // Saving an unchanged document gives back the same bytes.
        std::wstring error;
        ASSERT_TRUE(doc->Save(path, error)) << c.name << " " << ToUtf8(error);
        if (!c.invalid) {
            EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        }
    }
}

TEST_F(DocumentTest, InvalidBytesUnderAForcedEncodingAreMarked) {
    std::wstring path = dir / L"bad-utf8.txt";
    ASSERT_TRUE(WriteWholeFile(path, "ok \xC3\xA9 then \xFF bad\n"));
    OpenOptions options;
    options.encoding = Encoding{65001, false};
    auto doc = OpenFile(path, options);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->invalidEncoding.has_value());
    EXPECT_EQ(doc->invalidEncoding->codePage, 65001u);
    EXPECT_EQ(doc->invalidPos, 11);  // the byte offset in the decoded text
    // A successful save clears the mark.
    std::wstring error;
    ASSERT_TRUE(doc->Save(path, error));
    EXPECT_FALSE(doc->invalidEncoding.has_value());
    EXPECT_EQ(doc->invalidPos, -1);
}

TEST_F(DocumentTest, LanguageByTheDecodedFirstLine) {
    struct Case {
        const wchar_t* name;
        std::string text;
        Encoding encoding;
        const char* language;
    } cases[] = {
        {L"script", "#!/usr/bin/env python3\nprint(1)\n", {1200, true}, "python"},
        {L"runme", "#!/bin/bash\necho hi\n", {1201, true}, "bash"},
        {L"data", "<?xml version=\"1.0\"?>\n<a/>\n", {1200, true}, "xml"},
        {L"plain", "#!/usr/bin/env python3\n", {65001, true}, "python"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ASSERT_TRUE(EncodeText(c.text, c.encoding, bytes));
        std::wstring path = dir / c.name;
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        auto doc = OpenFile(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->encoding, c.encoding) << c.language;
        ASSERT_TRUE(doc->language);
        EXPECT_EQ(doc->language, Languages::Find(c.language)) << c.language;
    }
}

TEST_F(DocumentTest, BinaryFilesGetNormalTextUnlessForced) {
    std::wstring path = dir / L"data.cpp";
    ASSERT_TRUE(WriteWholeFile(path, std::string("ab\0cd\0ef", 8)));
    auto doc = OpenFile(path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->binary);
    EXPECT_EQ(doc->language, Languages::all.front().get());
    OpenOptions forced;
    forced.language = Languages::ForFile(L"x.py", "");
    auto doc2 = OpenFile(path, forced);
    ASSERT_TRUE(doc2);
    EXPECT_EQ(doc2->language, forced.language);
}

TEST_F(DocumentTest, LargeFileLimitHandsOverInsteadOfLoading) {
    TheSettings.LargeModeMB = 1;
    std::wstring exact = dir / L"exact.txt", over = dir / L"over.txt";
    ASSERT_TRUE(WriteWholeFile(exact, std::string(1048576, 'a')));
    ASSERT_TRUE(WriteWholeFile(over, std::string(1048577, 'a')));
    auto whole = OpenFile(exact);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->largeFile);
    std::wstring error;
    auto doc = Document::Open(over, {}, error);
    ASSERT_TRUE(doc) << ToUtf8(error);
    ASSERT_TRUE(doc->largeFile);  // one byte more: read-only and paged, not loaded whole
    EXPECT_TRUE(doc->readOnly);
    EXPECT_TRUE(doc->noStyling);
    EXPECT_EQ(doc->diskSize, 1048577u);
    OpenOptions noLarge;
    noLarge.noLargeFile = true;
    EXPECT_FALSE(OpenFile(over, noLarge)->largeFile);
    TheSettings.LargeModeMB = 0;
    EXPECT_FALSE(OpenFile(over)->largeFile);
}

TEST_F(DocumentTest, HighlightingLimit) {
    std::wstring path = dir / L"big.txt";
    ASSERT_TRUE(WriteWholeFile(path, std::string(1048577, 'x')));
    for (int mb : {0, 1}) {
        TheSettings.LargeFileMB = mb;
        auto doc = OpenFile(path);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->noStyling) << mb;
    }
    TheSettings.LargeFileMB = 2;
    EXPECT_FALSE(OpenFile(path)->noStyling);
}

TEST_F(DocumentTest, SaveInEveryUnicodeEncodingRoundTrips) {
    const std::string text = "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80\n";
    for (unsigned cp : {65001u, 1200u, 1201u, 12000u, 12001u}) {
        for (bool bom : {false, true}) {
            auto doc = Document::FromBytes(text, nullptr);
            doc->encoding = Encoding{cp, bom};
            std::wstring path = dir / (L"enc" + std::to_wstring(cp) + (bom ? L"b" : L"") + L".txt");
            std::wstring error;
            ASSERT_TRUE(doc->Save(path, error)) << cp;
            OpenOptions options;
            options.encoding = Encoding{cp, bom};
            auto back = OpenFile(path, options);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->Utf8Text(), text) << cp << " " << bom;
        }
    }
}

TEST_F(DocumentTest, SaveInCodePagesRoundTrips) {
    struct Case {
        unsigned codePage;
        std::string text;
    } cases[] = {
        {1252, "caf\xC3\xA9 \xE2\x82\xAC\r\n"},
        {1251, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"},
        {932, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
        {936, "\xE4\xB8\xAD\xE6\x96\x87\n"},
    };
    for (const auto& c : cases) {
        auto doc = Document::FromBytes(c.text, nullptr);
        doc->encoding = Encoding{c.codePage, false};
        std::wstring path = dir / (L"cp" + std::to_wstring(c.codePage) + L".txt");
        std::wstring error;
        ASSERT_TRUE(doc->Save(path, error)) << c.codePage;
        EXPECT_NE(ReadBytes(path), c.text) << c.codePage;  // really written in the code page
        OpenOptions options;
        options.encoding = Encoding{c.codePage, false};
        auto back = OpenFile(path, options);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Utf8Text(), c.text) << c.codePage;
        EXPECT_EQ(back->encoding.codePage, c.codePage);
        // Reloading with the document's own encoding gives the same text.
        ASSERT_TRUE(back->Reload(Encoding{c.codePage, false}, error));
        EXPECT_EQ(back->Utf8Text(), c.text) << c.codePage;
    }
}

// Files larger than the pieces they are read and written in come back byte for byte, in every way of
// reading them: UTF-8 as it is, UTF-16 converted, and a code page whose first byte that is not UTF-8
// comes only after the first piece, so that the reading starts over.
TEST_F(DocumentTest, BigFilesOpenAndSaveByteForByte) {
    std::string lines;
    while (lines.size() < 3u * 1024 * 1024) lines += "caf\xC3\xA9 \xE2\x82\xAC z\xC3\xBCrich \xE6\x97\xA5\xF0\x9F\x98\x80 0123456789\r\n";
    // Past the 8 MiB a save reads out of the editor at a time: one line of three-byte characters (its
    // slices end on a character's start) and many lines (they end after a line break).
    std::string oneLine = "first\r\n";
    while (oneLine.size() < 9u * 1024 * 1024) oneLine += "\xE2\x82\xAC\xE6\x97\xA5x";
    oneLine += "\r\n";
    std::string manyLines;
    while (manyLines.size() < 9u * 1024 * 1024) manyLines += lines;
    std::string latin(3u * 1024 * 1024, 'a');
    for (size_t i = 80; i < latin.size(); i += 81) latin[i] = '\n';
    latin += "caf\xE9 cr\xE8me \x80\n";
    struct Case {
        const char* name;
        std::string text;  // UTF-8
        Encoding encoding;
        bool styled;
    } cases[] = {
        {"utf-8", lines, {65001, false}, true},
        {"utf-8 mark", lines, {65001, true}, false},
        {"utf-16 le mark", lines, {1200, true}, true},
        {"utf-16 be", lines, {1201, false}, true},
        {"1252", "", {1252, false}, false},
        {"one line past a slice, utf-16 le mark", oneLine, {1200, true}, false},
        {"lines past a slice, utf-8 mark", manyLines, {65001, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettings.LargeFileMB = c.styled ? 200 : 1;
        std::string bytes = c.text;
        if (c.encoding.codePage == 1252) bytes = latin;
        else ASSERT_TRUE(EncodeText(c.text, c.encoding, bytes));
        std::wstring path = dir / L"big.txt", copy = dir / L"big-saved.txt";
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        OpenOptions options;
        if (c.encoding == Encoding{1201, false}) options.encoding = c.encoding;
        auto doc = OpenFile(path, options);
        ASSERT_TRUE(doc);
        // Bytes that are not UTF-8 are read in the ANSI code page.
        EXPECT_EQ(doc->encoding, c.encoding.codePage == 1252 ? NotUtf8Encoding() : c.encoding);
        DecodedFile want;
        std::wstring error;
        ASSERT_TRUE(DecodeFile(std::string(bytes), options.encoding, {}, want, error));
        EXPECT_TRUE(doc->Utf8Text() == want.text);
        EXPECT_EQ(doc->eolMode, want.eol);
        EXPECT_EQ(doc->noStyling, !c.styled);
        {
            // Above the highlighting limit the editing control keeps no style bytes at all.
            HostLease lease(*doc);
            EXPECT_EQ((lease.View().Call(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE) != 0, !c.styled);
        }
        ASSERT_TRUE(doc->Save(copy, error)) << ToUtf8(error);
        EXPECT_TRUE(ReadBytes(copy) == bytes);
        // A copy leaves the document as it is.
        std::wstring other = dir / L"big-copy.txt";
        ASSERT_TRUE(doc->WriteCopy(other, error)) << ToUtf8(error);
        EXPECT_TRUE(ReadBytes(other) == bytes);
        EXPECT_EQ(doc->path, FullPath(copy));
    }
}

// Another thread asks a window of the reading thread something once a file's read has begun, and the
// read waits for the answer: what happened, in order.
namespace {
struct AskedDuringRead {
    static inline DWORD windowThread = 0;
    static inline HANDLE reading = nullptr;   // a file is about to be read
    static inline HANDLE answered = nullptr;  // the window answered
    static inline std::mutex lock;
    static inline std::vector<std::string> events;

    static void Note(const char* event) {
        std::lock_guard<std::mutex> hold(lock);
        events.emplace_back(event);
    }
    static LRESULT CALLBACK Window(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
        Note("answered");
        SetEvent(answered);
        return 1;
    }
    // Read on the window's thread itself, the file cannot wait for the window to answer.
    static void Pause() {
        SetEvent(reading);
        if (GetCurrentThreadId() != windowThread) WaitForSingleObject(answered, 60000);
    }

    // What happened while read ran ("read" once it returned).
    static std::vector<std::string> While(const std::function<void()>& read) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Window;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvaneAskedDuringRead";
        RegisterClassW(&wc);
        HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                      wc.hInstance, nullptr);
        windowThread = GetCurrentThreadId();
        reading = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        events.clear();
        std::atomic<bool> asked{false};
        std::thread asker([&] {
            WaitForSingleObject(reading, 60000);
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_NORMAL, 60000, &result);
            asked = true;
        });
        SetFileReadPauseForTests(Pause);
        read();
        SetFileReadPauseForTests(nullptr);
        Note("read");
        while (!asked) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(1);
        }
        asker.join();
        DestroyWindow(window);
        CloseHandle(reading);
        CloseHandle(answered);
        return events;
    }
};
}  // namespace

// What other threads and programs send the window while a document's file is read, as it opens and as
// it is read again, is answered during the read, not once the whole file is in: a big file used to hold
// the window for seconds.
TEST_F(DocumentTest, TheWindowAnswersWhileADocumentIsRead) {
    const std::vector<std::string> answeredFirst{"answered", "read"};
    const std::wstring path = dir / L"read.txt";
    std::string text;
    while (text.size() < 3 * kReadPiece) text += "caf\xC3\xA9 line\r\n";
    ASSERT_TRUE(WriteWholeFile(path, text));
    std::unique_ptr<Document> doc;
    EXPECT_EQ(AskedDuringRead::While([&] { doc = OpenFile(path); }), answeredFirst);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->Utf8Text() == text);
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));

    text += "one more\r\n";
    ASSERT_TRUE(WriteWholeFile(path, text));
    std::wstring error;
    bool reloaded = false;
    EXPECT_EQ(AskedDuringRead::While([&] { reloaded = doc->Reload(std::nullopt, error); }), answeredFirst);
    EXPECT_TRUE(reloaded) << ToUtf8(error);
    EXPECT_TRUE(doc->Utf8Text() == text);
    EXPECT_FALSE(doc->modified);
}

TEST_F(DocumentTest, SaveUnconvertibleTextFailsAndKeepsTarget) {
    std::wstring path = dir / L"a.txt";
    ASSERT_TRUE(WriteWholeFile(path, "old"));
    auto doc = OpenFile(path);
    Edit(*doc, "new text");
    doc->encoding = Encoding{59999, false};  // no such code page: the conversion yields nothing
    std::string bytes;
    EXPECT_FALSE(doc->EncodedText(bytes));
    for (bool safe : {true, false}) {
        TheSettings.SafeSave = safe;
        std::wstring error;
        EXPECT_FALSE(doc->Save(path, error));
        EXPECT_NE(error.find(L"could not be converted"), std::wstring::npos);
        EXPECT_EQ(ReadBytes(path), "old");  // nothing written, not even an empty or truncated copy
        EXPECT_FALSE(doc->Save(dir / L"copy.txt", error));
        EXPECT_FALSE(FileExists(dir / L"copy.txt"));
        EXPECT_FALSE(doc->WriteCopy(dir / L"copy.txt", error));
        EXPECT_FALSE(FileExists(dir / L"copy.txt"));
    }
}

TEST_F(DocumentTest, SafeSaveWritesThroughTemporaryFileWithBackup) {
    std::wstring path = dir / L"notes.txt";
    ASSERT_TRUE(WriteWholeFile(path, "first"));
    auto doc = OpenFile(path);
    Edit(*doc, "second");
    TheSettings.SafeSave = true;
    TheSettings.BackupOnSave = true;
    std::wstring error;
    ASSERT_TRUE(doc->Save(path, error)) << ToUtf8(error);
    EXPECT_EQ(ReadBytes(path), "second");
    EXPECT_EQ(ReadBytes(path + L".bak"), "first");
    EXPECT_TRUE(testsupport::TemporariesIn(dir.Path()).empty());
    EXPECT_FALSE(doc->modified);
    // An empty text replaces the target with an empty file.
    Edit(*doc, "");
    ASSERT_TRUE(doc->Save(path, error));
    EXPECT_EQ(ReadBytes(path), "");
    // A new file is written directly: no copy, no temporary file.
    std::wstring fresh = dir / L"fresh.txt";
    Edit(*doc, "new");
    ASSERT_TRUE(doc->Save(fresh, error));
    EXPECT_EQ(ReadBytes(fresh), "new");
    EXPECT_FALSE(FileExists(fresh + L".bak"));
    EXPECT_TRUE(testsupport::TemporariesIn(dir.Path()).empty());
    EXPECT_EQ(doc->path, FullPath(fresh));
}

namespace {
size_t FailAfterFour(uint64_t written, size_t piece) { return written >= 4 ? 0 : std::min<size_t>(piece, 4); }
}  // namespace

TEST_F(DocumentTest, FailedSavesLeaveTheTargetWhole) {
    const std::string original = "original bytes\n";
    struct Case {
        const char* name;
        bool safeSave;
    } cases[] = {{"safe", true}, {"direct", false}};
    for (const auto& c : cases) {
        TheSettings.SafeSave = c.safeSave;
        SCOPED_TRACE(c.name);
        // A read-only file.
        {
            std::wstring path = dir / ToWide(std::string("ro-") + c.name);
            ASSERT_TRUE(WriteWholeFile(path, original));
            auto doc = OpenFile(path);
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
            Edit(*doc, "changed");
            std::wstring error;
            EXPECT_FALSE(doc->Save(path, error));
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(doc->modified || doc->Utf8Text() == "changed");
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(ReadBytes(path), original);
            EXPECT_TRUE(testsupport::TemporariesIn(dir.Path()).empty());
        }
        // A file held open without sharing by another program.
        {
            std::wstring path = dir / ToWide(std::string("locked-") + c.name);
            ASSERT_TRUE(WriteWholeFile(path, original));
            auto doc = OpenFile(path);
            Edit(*doc, "changed");
            HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(lock, INVALID_HANDLE_VALUE);
            std::wstring error;
            EXPECT_FALSE(doc->Save(path, error));
            CloseHandle(lock);
            EXPECT_EQ(ReadBytes(path), original);
            const std::vector<std::wstring> left = testsupport::TemporariesIn(dir.Path());
            ASSERT_EQ(left.size(), c.safeSave ? 1u : 0u);
            if (c.safeSave) {
                // Neither replaced nor written in place: the text waits in the temporary file, named.
                EXPECT_EQ(ReadBytes(left[0]), "changed");
                EXPECT_NE(error.find(FileName(left[0])), std::wstring::npos) << ToUtf8(error);
                DeleteFileW(left[0].c_str());
            }
        }
        // A save that fails half-way.
        {
            std::wstring path = dir / ToWide(std::string("half-") + c.name);
            ASSERT_TRUE(WriteWholeFile(path, original));
            auto doc = OpenFile(path);
            Edit(*doc, "a much longer replacement text");
            SetSaveWriteLimiterForTests(FailAfterFour);
            std::wstring error;
            EXPECT_FALSE(doc->Save(path, error));
            SetSaveWriteLimiterForTests(nullptr);
            EXPECT_FALSE(error.empty());
            if (c.safeSave) {
                EXPECT_EQ(ReadBytes(path), original);  // a direct write may be partial
            }
            EXPECT_TRUE(testsupport::TemporariesIn(dir.Path()).empty());
        }
    }
    // Into a folder that does not exist.
    auto doc = Document::FromBytes("x", nullptr);
    std::wstring error;
    EXPECT_FALSE(doc->Save(dir / L"no\\such\\folder\\x.txt", error));
    EXPECT_FALSE(error.empty());
}

namespace {
int g_writes = 0;
// Lets the first file of a save be written whole and fails every write after it.
size_t FailAfterFirstFile(uint64_t written, size_t piece) {
    if (written == 0) ++g_writes;
    return g_writes == 1 ? piece : 0;
}
}  // namespace

TEST_F(DocumentTest, SafeSaveWritesInPlaceWhenAnotherProgramHoldsTheFile) {
    TheSettings.SafeSave = true;
    // Programs that keep a file open with read and write sharing but without delete sharing, as a
    // program writing its log does: the file cannot be replaced, but it can be written.
    struct Holder {
        const char* name;
        DWORD access;
    } holders[] = {{"reader", GENERIC_READ}, {"writer", GENERIC_WRITE}};
    for (const auto& h : holders) {
        SCOPED_TRACE(h.name);
        std::wstring path = dir / ToWide(std::string(h.name) + ".log");
        ASSERT_TRUE(WriteWholeFile(path, "old line\n"));
        auto doc = OpenFile(path);
        Edit(*doc, "new line\n");
        HANDLE held = CreateFileW(path.c_str(), h.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::wstring error;
        EXPECT_TRUE(doc->Save(path, error)) << ToUtf8(error);
        EXPECT_EQ(ReadBytes(path), "new line\n");
        EXPECT_TRUE(testsupport::TemporariesIn(dir.Path()).empty());
        // A failed write in place keeps the complete temporary file and names it.
        Edit(*doc, "third version\n");
        g_writes = 0;
        SetSaveWriteLimiterForTests(FailAfterFirstFile);
        error.clear();
        EXPECT_FALSE(doc->Save(path, error));
        SetSaveWriteLimiterForTests(nullptr);
        CloseHandle(held);
        const std::vector<std::wstring> left = testsupport::TemporariesIn(dir.Path());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_NE(error.find(FileName(left[0])), std::wstring::npos) << ToUtf8(error);
        EXPECT_EQ(ReadBytes(left[0]), "third version\n");
        // After a successful save in place nothing is left beside the file, of ours or of the system's.
        ASSERT_TRUE(doc->Save(path, error)) << ToUtf8(error);
        EXPECT_EQ(ReadBytes(path), "third version\n");
        for (const std::wstring& name : testsupport::FolderNames(dir.Path()))
            EXPECT_TRUE(name.ends_with(L".log")) << ToUtf8(name);
    }
}

TEST_F(DocumentTest, ReloadAndDiskStamps) {
    std::wstring path = dir / L"r.txt";
    ASSERT_TRUE(WriteWholeFile(path, "one\n"));
    auto doc = OpenFile(path);
    int64_t changes = doc->changeCount;
    ASSERT_TRUE(WriteWholeFile(path, "one\ntwo\r\n"));
    FILETIME later = doc->diskTime;
    later.dwLowDateTime += 10000000;  // make sure the time differs on coarse file systems
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);
    EXPECT_TRUE(doc->ChangedOnDisk());
    std::wstring error;
    ASSERT_TRUE(doc->Reload(std::nullopt, error));
    EXPECT_EQ(doc->Utf8Text(), "one\ntwo\r\n");
    EXPECT_EQ(doc->changeCount, changes + 1);
    EXPECT_TRUE(doc->mixedEols);
    EXPECT_FALSE(doc->ChangedOnDisk());
    // A vanished file is reported once.
    DeleteFileW(path.c_str());
    EXPECT_TRUE(doc->ChangedOnDisk());
    doc->goneNoticed = true;
    EXPECT_FALSE(doc->ChangedOnDisk());
    FILETIME before = doc->diskTime;
    doc->RefreshDiskStamp();
    EXPECT_EQ(CompareFileTime(&before, &doc->diskTime), 0);
    EXPECT_TRUE(doc->goneNoticed);
    // An untitled document has nothing to reload.
    auto untitled = Document::NewUntitled(3);
    error.clear();
    EXPECT_FALSE(untitled->Reload(std::nullopt, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(untitled->DisplayName(), L"Untitled 3");
    EXPECT_TRUE(untitled->IsPristine());
}

TEST_F(DocumentTest, GrowthAfterOpenIsNoticedBeforeASave) {
    // A file that grows between the size check and the read is read up to the size first seen;
    // the document then holds a prefix, and saving it must not happen silently over a longer file
    // without the stamp telling the caller that the disk changed.
    std::wstring path = dir / L"grow.txt";
    ASSERT_TRUE(WriteWholeFile(path, "short\n"));
    auto doc = OpenFile(path);
    ASSERT_TRUE(WriteWholeFile(path, "short\nand longer now\n"));
    EXPECT_TRUE(doc->ChangedOnDisk());
}

TEST_F(DocumentTest, WorkerHostEditsDocumentsNoWindowShows) {
    auto doc = Document::FromBytes("alpha\nbeta\n", nullptr);
    EXPECT_EQ(doc->eolMode, SC_EOL_LF);
    doc->SetTextNoUndo("gamma");
    EXPECT_EQ(doc->Utf8Text(), "gamma");
    {
        HostLease lease(*doc);
        EXPECT_EQ(lease.View().Call(SCI_CANUNDO), 0);
    }
    doc->SetSciReadOnly(true);
    {
        HostLease lease(*doc);
        EXPECT_EQ(lease.View().Call(SCI_GETREADONLY), 1);
    }
    // The host view is free again after a lease.
    EXPECT_EQ(WorkerHost().Call(SCI_GETDOCPOINTER) == reinterpret_cast<sptr_t>(doc->sciDoc), false);
}

// Saving a document opened through a link: the file the link leads to is replaced (with its backup
// copy and temporary file beside it), the link stays a link and the document keeps the path it was
// opened by; a save cut short leaves the target's old text; a link that leads nowhere is refused.
TEST_F(DocumentTest, SavingALinkWritesItsTarget) {
    const std::wstring root = testsupport::LinkFolder(L"DocumentSaveThroughLink");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    struct Case {
        const char* name;
        bool safeSave, backup;
    };
    const Case cases[] = {
        {"safe save with a backup copy", true, true},
        {"safe save", true, false},
        {"written in place", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettings.SafeSave = c.safeSave;
        TheSettings.BackupOnSave = c.backup;
        DeleteFileW((target + L".bak").c_str());
        // The target's attributes become what a save of the target itself leaves them.
        ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN);
        std::wstring error;
        auto direct = Document::Open(target, {}, error);
        ASSERT_TRUE(direct) << ToUtf8(error);
        ASSERT_TRUE(direct->Save(target, error)) << ToUtf8(error);
        const DWORD attributes = GetFileAttributesW(target.c_str());
        DeleteFileW((target + L".bak").c_str());
        auto doc = Document::Open(link, {}, error);
        ASSERT_TRUE(doc) << ToUtf8(error);
        Edit(*doc, "new text\n");
        ASSERT_TRUE(doc->Save(link, error)) << ToUtf8(error);

        EXPECT_EQ(ReadBytes(target), "new text\n");
        EXPECT_TRUE(EqualsNoCase(FinalPath(link), target)) << "the link is still a link";
        EXPECT_EQ(doc->path, FullPath(link)) << "the document keeps the path it was opened by";
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(GetFileAttributesW(target.c_str()), attributes);
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(FileExists(target + L".bak"), c.backup);
        if (c.backup) { EXPECT_EQ(ReadBytes(target + L".bak"), "old text\n"); }
        EXPECT_FALSE(FileExists(link + L".bak")) << "the copy lies beside the file it copies";
        EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(link)).empty());
        EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(target)).empty());
        // What is written beside the link's target is what the link reads.
        ASSERT_TRUE(WriteWholeFile(target, "changed beside\n"));
        EXPECT_EQ(ReadBytes(link), "changed beside\n");
    }
}

TEST_F(DocumentTest, ACutSaveLeavesTheTargetsOldText) {
    const std::wstring root = testsupport::LinkFolder(L"DocumentCutSave");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
    TheSettings.SafeSave = true;
    std::wstring error;
    auto doc = Document::Open(link, {}, error);
    ASSERT_TRUE(doc) << ToUtf8(error);
    Edit(*doc, "a much longer new text\n");
    SetSaveWriteLimiterForTests(&FailAfterFour);
    EXPECT_FALSE(doc->Save(link, error));
    SetSaveWriteLimiterForTests(nullptr);
    EXPECT_EQ(ReadBytes(target), "old text\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(link), target));
    EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(target)).empty());
    EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(link)).empty());
}

TEST_F(DocumentTest, ALinkThatLeadsNowhereIsRefused) {
    const std::wstring root = testsupport::LinkFolder(L"DocumentSaveNowhere");
    const std::wstring link = root + L"\\proj\\gone.txt";
    for (const bool safe : {true, false}) {
        SCOPED_TRACE(safe ? "safe save" : "written in place");
        TheSettings.SafeSave = safe;
        auto doc = Document::FromBytes("text\n", nullptr);
        std::wstring error;
        EXPECT_FALSE(doc->Save(link, error));
        EXPECT_EQ(error.substr(0, error.find(L'\n')),
                  L"gone.txt is a link to a file that can't be found, so it was left as it is.");
        EXPECT_TRUE(UnresolvableEntry(link)) << "the link is as it was";
        EXPECT_FALSE(FileExists(root + L"\\nothing-here.txt"));
        EXPECT_TRUE(doc->path.empty());
    }
}

namespace {

// Points the journal of running saves at a folder, and stops saves at a step, for the length of a test.
class SaveJournal {
public:
    explicit SaveJournal(const std::wstring& folder) : folder_(folder) { SetSaveJournalFolder(folder); }
    ~SaveJournal() {
        SetSaveJournalFolder(std::wstring());
        SetSaveStopperForTests(nullptr);
    }
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;
    const std::wstring& Folder() const { return folder_; }

private:
    std::wstring folder_;
};

SaveStep g_stopStep = SaveStep::kTemporaryMade;
std::wstring g_stopName;  // the end of the name whose write stops
bool StopAtStep(SaveStep step, const std::wstring& target) {
    return step == g_stopStep && target.size() >= g_stopName.size() &&
           EqualsNoCase(std::wstring_view(target).substr(target.size() - g_stopName.size()), g_stopName);
}

}  // namespace

// A save cut at any of its steps, as the end of the process cuts it, leaves the old text or the new one
// under the file's name, never a mix and never no file; the next start finds the temporary file the cut
// left, with what it holds. A file with two names is written in place: there the temporary file holds
// the whole new text until the file does.
TEST_F(DocumentTest, ASaveCutAtAnyStepLeavesTheOldOrTheNewFile) {
    const SaveJournal journal(dir / L"saving");
    TheSettings.SafeSave = true;
    TheSettings.BackupOnSave = true;
    const std::string oldText = "the old text\n";
    const std::string newText = "the new text, which is longer than the old one\n";
    const std::wstring path = dir / L"notes.txt";
    const std::wstring backup = path + L".bak";
    struct Case {
        const char* name;
        SaveStep step;
        const wchar_t* at;  // the end of the name being written
        bool twoNames;
        std::string file;  // the file afterwards
        bool offered;
        std::string left;  // what the offered temporary file holds
        LeftSave::State state;
        LeftSave::TargetState targetState;
    };
    const std::string half = newText.substr(0, newText.size() / 2);
    const Case cases[] = {
        {"backup copy begun", SaveStep::kTemporaryMade, L".bak", false, oldText, true, "", LeftSave::Incomplete,
         LeftSave::TargetMissing},
        {"backup copy half written", SaveStep::kTemporaryPartWritten, L".bak", false, oldText, true,
         oldText.substr(0, oldText.size() / 2), LeftSave::Incomplete, LeftSave::TargetMissing},
        {"backup copy written", SaveStep::kTemporaryWritten, L".bak", false, oldText, true, oldText,
         LeftSave::Complete, LeftSave::TargetMissing},
        {"backup copy in place", SaveStep::kReplaced, L".bak", false, oldText, false, "", {}, {}},
        {"temporary file made", SaveStep::kTemporaryMade, L"notes.txt", false, oldText, true, "",
         LeftSave::Incomplete, LeftSave::TargetOlder},
        {"temporary file half written", SaveStep::kTemporaryPartWritten, L"notes.txt", false, oldText, true, half,
         LeftSave::Incomplete, LeftSave::TargetOlder},
        {"temporary file written", SaveStep::kTemporaryWritten, L"notes.txt", false, oldText, true, newText,
         LeftSave::Complete, LeftSave::TargetOlder},
        {"renamed over the file", SaveStep::kReplaced, L"notes.txt", false, newText, false, "", {}, {}},
        {"two names, written in place half-way", SaveStep::kInPlacePartWritten, L"notes.txt", true, half, true,
         newText, LeftSave::InPlace, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::wstring& name : testsupport::FolderNames(dir.Path()))
            if (name != L"saving") DeleteFileW((dir / name).c_str());
        ASSERT_TRUE(WriteWholeFile(path, oldText));
        if (c.twoNames) { ASSERT_TRUE(CreateHardLinkW((dir / L"other-name.txt").c_str(), path.c_str(), nullptr)); }
        auto doc = OpenFile(path);
        ASSERT_TRUE(doc);
        Edit(*doc, newText);
        g_stopStep = c.step;
        g_stopName = c.at;
        SetSaveStopperForTests(StopAtStep);
        std::wstring error;
        EXPECT_FALSE(doc->Save(path, error));
        SetSaveStopperForTests(nullptr);
        EXPECT_EQ(ReadBytes(path), c.file);

        // The next start.
        const std::vector<LeftSave> left = FindLeftSaves();
        ASSERT_EQ(left.size(), c.offered ? 1u : 0u);
        if (c.offered) {
            EXPECT_TRUE(EqualsNoCase(left[0].target, std::wstring(c.at) == L".bak" ? backup : path));
            EXPECT_EQ(ReadBytes(left[0].temporary), c.left);
            EXPECT_EQ(left[0].state, c.state);
            if (c.state != LeftSave::InPlace) { EXPECT_EQ(left[0].targetState, c.targetState); }
            ForgetLeftSave(left[0]);
        }
        EXPECT_TRUE(testsupport::FolderNames(journal.Folder()).empty());
    }
}

// Save compares the file with what the document last read or wrote: a file another program changed
// meanwhile is not overwritten unasked, in either way of saving; told to, the save overwrites it. A file
// deleted meanwhile is simply written again.
TEST_F(DocumentTest, ASaveLeavesAFileAnotherProgramChanged) {
    const std::wstring path = dir / L"rep.txt";
    const std::string theirs = "version TWO written by another program\n";
    for (const bool safe : {true, false}) {
        SCOPED_TRACE(safe ? "safe save" : "written in place");
        TheSettings.SafeSave = safe;
        ASSERT_TRUE(WriteWholeFile(path, "version one\n"));
        auto doc = OpenFile(path);
        ASSERT_TRUE(doc);
        Edit(*doc, "version one, typed into\n");
        ASSERT_TRUE(WriteWholeFile(path, theirs));
        std::wstring error;
        bool changed = false;
        EXPECT_FALSE(doc->Save(path, error, false, &changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(error, L"rep.txt was changed by another program since it was opened.");
        EXPECT_EQ(ReadBytes(path), theirs);
        EXPECT_EQ(testsupport::FolderNames(dir.Path()), std::vector<std::wstring>{L"rep.txt"});
        // Told to, it overwrites; after that the file is the document's own again.
        ASSERT_TRUE(doc->Save(path, error, true)) << ToUtf8(error);
        EXPECT_EQ(ReadBytes(path), "version one, typed into\n");
        Edit(*doc, "and again\n");
        ASSERT_TRUE(doc->Save(path, error)) << ToUtf8(error);
        // Deleted meanwhile: written again without a question.
        ASSERT_TRUE(DeleteFileW(path.c_str()));
        Edit(*doc, "back again\n");
        changed = false;
        ASSERT_TRUE(doc->Save(path, error, false, &changed)) << ToUtf8(error);
        EXPECT_FALSE(changed);
        EXPECT_EQ(ReadBytes(path), "back again\n");
    }
}

// Reload from Disk reads the file in the encoding the document has, also one chosen when it was opened:
// text in a code page carries no sign of it, and detecting it anew read it as the ANSI code page (or
// UTF-16 without a mark as binary). A byte-order mark put in meanwhile is such a sign.
TEST_F(DocumentTest, ReloadKeepsTheDocumentsEncoding) {
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87 text, \xE4\xB8\xAD\xE6\x96\x87\n";   // CJK and ASCII
    const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 text\n";
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text\n";
    const std::string russian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 text\n";
    struct Case {
        const char* name;
        Encoding encoding;
        std::string text;
    };
    const Case cases[] = {
        {"Big5", {950, false}, text},           {"EUC-KR", {949, false}, korean},
        {"EUC-JP", {20932, false}, japanese},   {"GBK", {936, false}, text},
        {"Johab", {1361, false}, korean},       {"Shift-JIS", {932, false}, japanese},
        {"KOI8-R", {20866, false}, russian},    {"UTF-16 LE without a mark", {1200, false}, text},
    };
    const std::wstring path = dir / L"chosen.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        ASSERT_TRUE(EncodeText(c.text, c.encoding, bytes));
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        OpenOptions options;
        options.encoding = c.encoding;
        auto doc = OpenFile(path, options);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->Utf8Text(), c.text);
        std::wstring error;
        ASSERT_TRUE(doc->Reload(std::nullopt, error)) << ToUtf8(error);
        EXPECT_EQ(doc->encoding, c.encoding);
        EXPECT_FALSE(doc->binary);
        EXPECT_EQ(doc->Utf8Text(), c.text);
        // Another program puts a mark in: that is read, also by the disk check's reload, which names
        // the document's own encoding.
        for (const bool named : {false, true}) {
            SCOPED_TRACE(named ? "own encoding named" : "no encoding named");
            ASSERT_TRUE(EncodeText(c.text, c.encoding, bytes));
            ASSERT_TRUE(WriteWholeFile(path, bytes));
            ASSERT_TRUE(doc->Reload(c.encoding, error)) << ToUtf8(error);
            ASSERT_EQ(doc->encoding, c.encoding);
            ASSERT_TRUE(EncodeText(c.text, Encoding{1200, true}, bytes));
            ASSERT_TRUE(WriteWholeFile(path, bytes));
            ASSERT_TRUE(doc->Reload(named ? std::optional<Encoding>(doc->encoding) : std::nullopt, error))
                << ToUtf8(error);
            EXPECT_EQ(doc->encoding, (Encoding{1200, true}));
            EXPECT_EQ(doc->Utf8Text(), c.text);
        }
    }
}

// UTF-8 with a stray byte opens as UTF-8, the byte kept as it is: a character typed in and saved changes
// that character and nothing else.
TEST_F(DocumentTest, AMostlyUtf8FileTypedIntoKeepsEveryOtherByte) {
    std::string bytes;
    for (int i = 0; i < 7000; ++i) bytes += "ok \xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 line\n";
    const size_t stray = bytes.size();
    bytes += "\xFF";
    const std::wstring path = dir / L"mostly.txt";
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    auto doc = OpenFile(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));
    ASSERT_TRUE(doc->invalidEncoding.has_value());
    EXPECT_EQ(doc->invalidPos, static_cast<int64_t>(stray));
    EXPECT_TRUE(doc->Utf8Text() == bytes);
    {
        HostLease lease(*doc);
        lease.View().Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("\xE2\x86\x92"));
    }
    std::wstring error;
    ASSERT_TRUE(doc->Save(path, error)) << ToUtf8(error);
    EXPECT_TRUE(ReadBytes(path) == "\xE2\x86\x92" + bytes);
    // Read again, it is the same document.
    ASSERT_TRUE(doc->Reload(std::nullopt, error));
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));
    EXPECT_TRUE(doc->Utf8Text() == "\xE2\x86\x92" + bytes);
}

// Two names of one file: a save through one gives both the new text.
TEST_F(DocumentTest, SavingAFileWithTwoNamesKeepsThemOneFile) {
    const std::wstring one = dir / L"h1.txt";
    const std::wstring two = dir / L"h2.txt";
    ASSERT_TRUE(WriteWholeFile(one, "old text\n"));
    ASSERT_TRUE(CreateHardLinkW(two.c_str(), one.c_str(), nullptr));
    TheSettings.SafeSave = true;
    auto doc = OpenFile(one);
    ASSERT_TRUE(doc);
    Edit(*doc, "new\n");
    std::wstring error;
    ASSERT_TRUE(doc->Save(one, error)) << ToUtf8(error);
    EXPECT_EQ(ReadBytes(one), "new\n");
    EXPECT_EQ(ReadBytes(two), "new\n");
    EXPECT_EQ(testsupport::FolderNames(dir.Path()), (std::vector<std::wstring>{L"h1.txt", L"h2.txt"}));
    EXPECT_FALSE(doc->ChangedOnDisk());
}

// Save a Copy As over a file that is there replaces it as a save does: a write that cannot be finished
// (the disk fills part-way) leaves the old file whole and names its cause; a file another program holds
// open, or one with two names, is written in place; a link is written into the file it leads to and
// stays a link, and a link that leads nowhere is refused. Nothing of the write is left beside the file,
// and the document keeps its own file and path.
TEST_F(DocumentTest, ACopyReplacesAFileAsASaveDoes) {
    TheSettings.SafeSave = true;
    const std::wstring root = testsupport::LinkFolder(L"DocumentCopyOver");
    const std::string old = "old text\n", mine = "the document's much longer text\n";
    enum class Over { kFullDisk, kHeld, kTwoNames, kLink, kNowhere };
    struct Case {
        const char* name;
        Over over;
        bool written;
        std::wstring error;  // its first line
    };
    const Case cases[] = {
        {"the disk fills part-way", Over::kFullDisk, false, ErrorText(ERROR_DISK_FULL)},
        {"held open by another program", Over::kHeld, true, L""},
        {"a file with two names", Over::kTwoNames, true, L""},
        {"a link to a file", Over::kLink, true, L""},
        {"a link that leads nowhere", Over::kNowhere, false,
         L"gone.txt is a link to a file that can't be found, so it was left as it is."},
    };
    const std::wstring source = dir / L"source.txt";
    ASSERT_TRUE(WriteWholeFile(source, "source\n"));
    auto doc = OpenFile(source);
    ASSERT_TRUE(doc);
    Edit(*doc, mine);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = dir / ToWide("case" + std::to_string(++number));
        ASSERT_TRUE(EnsureFolder(folder));
        std::wstring target = folder + L"\\existing.txt", file = target, otherName;
        if (c.over == Over::kLink) {
            target = root + L"\\proj\\flink.txt";
            file = root + L"\\outside\\flink.txt";
        } else if (c.over == Over::kNowhere) {
            target = root + L"\\proj\\gone.txt";
            file.clear();
        }
        if (!file.empty()) { ASSERT_TRUE(WriteWholeFile(file, old)); }
        if (c.over == Over::kTwoNames) {
            otherName = folder + L"\\other-name.txt";
            ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), file.c_str(), nullptr));
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.over == Over::kHeld) {
            held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        if (c.over == Over::kFullDisk) SetSaveWriteLimiterForTests(FailAfterFour);
        std::wstring error;
        EXPECT_EQ(doc->WriteCopy(target, error), c.written) << ToUtf8(error);
        SetSaveWriteLimiterForTests(nullptr);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

        EXPECT_EQ(error.substr(0, error.find(L'\n')), c.error);
        if (!file.empty()) { EXPECT_EQ(ReadBytes(file), c.written ? mine : old); }
        if (!otherName.empty()) { EXPECT_EQ(ReadBytes(otherName), mine); }
        if (c.over == Over::kLink) { EXPECT_TRUE(EqualsNoCase(FinalPath(target), file)) << "the link is still a link"; }
        if (c.over == Over::kNowhere) {
            EXPECT_TRUE(UnresolvableEntry(target)) << "the link is as it was";
            EXPECT_FALSE(FileExists(root + L"\\nothing-here.txt"));
        }
        for (const std::wstring& beside : {folder, root + L"\\proj", root + L"\\outside"})
            for (const std::wstring& name : testsupport::FolderNames(beside))
                EXPECT_FALSE(name.ends_with(L".orvane-tmp")) << ToUtf8(name);
    }
    EXPECT_EQ(doc->path, FullPath(source));
    EXPECT_EQ(ReadBytes(source), "source\n");
}

namespace {
DWORD g_newFileAnswer = 0;
DWORD AnswerNewFiles(const std::wstring&) { return g_newFileAnswer; }
uint64_t g_room = 0;  // each file has room below this many bytes
int g_calls = 0;
// A disk with room for no byte of a file past g_room, as a full disk has for a file that grows.
size_t RoomBelow(uint64_t written, size_t piece) {
    return written >= g_room ? 0 : static_cast<size_t>(std::min<uint64_t>(piece, g_room - written));
}
// The first write of a save (its temporary file) finds room; every later one only below g_room.
size_t RoomForTheFirstWrite(uint64_t written, size_t piece) { return ++g_calls == 1 ? piece : RoomBelow(written, piece); }
}  // namespace

// A full disk never turns a save or a copy into a write that cuts the file. A disk with no free inode
// answers "disk full" to a new file while the file itself can still be written: no temporary file can
// be made, and the file stays as it was, the error saying the disk is full. Where writing the file in
// place is the only road (a folder that refuses new files, a file another program holds open, SafeSave
// off), room for the new text is reserved before an old byte is touched, so that a full disk leaves
// the file as it was, its time too; a write that fails after that says the file may hold part of it.
TEST_F(DocumentTest, AFullDiskNeverCutsTheFile) {
    const std::string old = "the old text of the file\n";
    const std::string longer = "the new text of the file, longer than the old one\n";
    const std::string shorter = "new text\n";
    enum class Holds { kOld, kNew, kPart };
    struct Case {
        const char* name;
        bool safeSave;
        bool copy;            // Save a Copy As over the file, else Save
        DWORD newFileAnswer;  // the disk's answer to a new file
        SaveWriteLimiter room;
        bool held;  // another program holds the file open, with read and write sharing
        const std::string* text;
        Holds holds;
    };
    const Case cases[] = {
        {"save, no inode for a new file", true, false, ERROR_DISK_FULL, nullptr, false, &longer, Holds::kOld},
        {"copy, no inode for a new file", true, true, ERROR_DISK_FULL, nullptr, false, &longer, Holds::kOld},
        {"save, a shorter text and no inode", true, false, ERROR_DISK_FULL, nullptr, false, &shorter, Holds::kOld},
        {"a folder that refuses new files", true, false, ERROR_ACCESS_DENIED, nullptr, false, &longer, Holds::kNew},
        {"such a folder, no room past the old end", true, false, ERROR_ACCESS_DENIED, RoomBelow, false, &longer,
         Holds::kOld},
        {"a copy into such a folder, no room past the old end", true, true, ERROR_ACCESS_DENIED, RoomBelow, false,
         &longer, Holds::kOld},
        {"such a folder, the disk failing part-way", true, false, ERROR_ACCESS_DENIED, FailAfterFour, false, &shorter,
         Holds::kPart},
        {"held open, no room past the old end", true, false, 0, RoomForTheFirstWrite, true, &longer, Holds::kOld},
        {"without SafeSave, no room past the old end", false, false, 0, RoomBelow, false, &longer, Holds::kOld},
        {"without SafeSave, the disk failing part-way", false, false, 0, FailAfterFour, false, &shorter, Holds::kPart},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettings.SafeSave = c.safeSave;
        const std::wstring folder = dir / ToWide("full" + std::to_string(++number));
        ASSERT_TRUE(EnsureFolder(folder));
        const std::wstring file = folder + L"\\doc.txt";
        ASSERT_TRUE(WriteWholeFile(file, old));
        const std::wstring source = dir / ToWide("source" + std::to_string(number) + ".txt");
        ASSERT_TRUE(WriteWholeFile(source, old));
        auto doc = OpenFile(c.copy ? source : file);
        ASSERT_TRUE(doc);
        Edit(*doc, *c.text);
        const DiskStamp before = StampOf(file);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held) {
            held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        g_newFileAnswer = c.newFileAnswer;
        g_room = old.size();
        g_calls = 0;
        SetNewFileRefusalForTests(AnswerNewFiles);
        SetSaveWriteLimiterForTests(c.room);
        std::wstring error;
        const bool written = c.copy ? doc->WriteCopy(file, error) : doc->Save(file, error);
        SetSaveWriteLimiterForTests(nullptr);
        SetNewFileRefusalForTests(nullptr);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

        EXPECT_EQ(written, c.holds == Holds::kNew) << ToUtf8(error);
        const std::string now = ReadBytes(file);
        if (c.holds == Holds::kOld) {
            EXPECT_EQ(now, old);
            EXPECT_TRUE(SameStamp(StampOf(file), before)) << "the file's time is as it was";
            EXPECT_EQ(error, ErrorText(ERROR_DISK_FULL));
        } else if (c.holds == Holds::kNew) {
            EXPECT_EQ(now, *c.text);
            EXPECT_EQ(error, L"");
        } else {
            EXPECT_NE(now, old);
            EXPECT_EQ(error, ErrorText(ERROR_DISK_FULL) + L"\n\ndoc.txt may now hold only part of the new text.");
        }
        EXPECT_EQ(testsupport::FolderNames(folder), std::vector<std::wstring>{L"doc.txt"});
    }
}

// A save goes through a temporary file whatever the length of the file's name: a name of 249 characters
// (too long for that name with ".orvane-tmp" after it) is replaced like any other. The file itself is
// written in place only where its folder refuses new files; any other failure to make a temporary file
// leaves the file as it was and says why.
TEST_F(DocumentTest, OnlyAFolderThatRefusesNewFilesIsWrittenInPlace) {
    TheSettings.SafeSave = true;
    struct Case {
        const char* name;
        std::wstring file;
        DWORD newFileAnswer;  // 0: the file system's own
        bool written;
    };
    const Case cases[] = {
        {"a name of 249 characters", std::wstring(245, L'n') + L".txt", 0, true},
        {"a folder that refuses new files", L"refusing.txt", ERROR_ACCESS_DENIED, true},
        {"a name the temporary file cannot have", L"invalid.txt", ERROR_INVALID_NAME, false},
        {"a name too long for the temporary file", L"long.txt", ERROR_FILENAME_EXCED_RANGE, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = dir / ToWide("refused" + std::to_string(++number));
        ASSERT_TRUE(EnsureFolder(folder));
        const std::wstring path = JoinPath(folder, c.file);
        ASSERT_TRUE(WriteWholeFile(path, "old text\n"));
        auto doc = OpenFile(path);
        ASSERT_TRUE(doc);
        Edit(*doc, "the new text\n");
        g_newFileAnswer = c.newFileAnswer;
        SetNewFileRefusalForTests(AnswerNewFiles);
        std::wstring error;
        EXPECT_EQ(doc->Save(path, error), c.written) << ToUtf8(error);
        SetNewFileRefusalForTests(nullptr);
        EXPECT_EQ(ReadBytes(path), c.written ? "the new text\n" : "old text\n");
        EXPECT_EQ(error, c.written ? L"" : ErrorText(c.newFileAnswer));
        EXPECT_EQ(testsupport::FolderNames(folder), std::vector<std::wstring>{c.file});
    }
}

// The backup copy is written like the save: a link planted in its name (by anyone who can write in the
// folder) is replaced, never followed to overwrite a file elsewhere; a copy that cannot be written stops
// the save before the file is replaced.
TEST_F(DocumentTest, TheBackupCopyFollowsNoLinkAndAFailedOneStopsTheSave) {
    TheSettings.SafeSave = true;
    TheSettings.BackupOnSave = true;
    const std::wstring root = testsupport::LinkFolder(L"DocumentPlantedBackup");
    const std::wstring path = root + L"\\planted\\notes.txt";
    auto doc = OpenFile(path);
    ASSERT_TRUE(doc);
    Edit(*doc, "new notes\n");
    std::wstring error;
    ASSERT_TRUE(doc->Save(path, error)) << ToUtf8(error);
    EXPECT_EQ(ReadBytes(root + L"\\elsewhere\\victim.txt"), "victim\n");
    EXPECT_EQ(ReadBytes(path + L".bak"), "old notes\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(path + L".bak"), path + L".bak")) << "no link any more";
    EXPECT_EQ(ReadBytes(path), "new notes\n");
    EXPECT_EQ(testsupport::FolderNames(root + L"\\planted"),
              (std::vector<std::wstring>{L"notes.txt", L"notes.txt.bak"}));

    // A folder where the copy belongs: the copy fails, and the file is left as it is.
    const std::wstring blocked = dir / L"blocked.txt";
    ASSERT_TRUE(WriteWholeFile(blocked, "blocked old\n"));
    ASSERT_TRUE(CreateDirectoryW((blocked + L".bak").c_str(), nullptr));
    auto other = OpenFile(blocked);
    ASSERT_TRUE(other);
    Edit(*other, "blocked new\n");
    EXPECT_FALSE(other->Save(blocked, error));
    EXPECT_EQ(error.substr(0, error.find(L'\n')),
              L"The backup copy blocked.txt.bak couldn't be written, so blocked.txt was left as it is.");
    EXPECT_EQ(ReadBytes(blocked), "blocked old\n");
    EXPECT_EQ(testsupport::FolderNames(dir.Path()), (std::vector<std::wstring>{L"blocked.txt", L"blocked.txt.bak"}));
}
