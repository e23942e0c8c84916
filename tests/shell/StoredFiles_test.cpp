// The writers of the user's and the program's own stored files, each through the one helper that
// replaces a file whole (a temporary file beside it, then one rename): a write that fails part-way (the
// disk fills) leaves the old file as it was, or no file where there was none, and nothing beside it.
// (The Markdown HTML export's case is among the preview's tests.)
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"
#include "languages/Spelling.h"
#include "panels/Clips.h"
#include "panels/Project.h"
#include "scripting/Macros.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameCommands.h"
#include "shell/Session.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The disk fills after the first four bytes of every file.
size_t FullAfterFour(uint64_t written, size_t piece) { return written >= 4 ? 0 : std::min<size_t>(piece, 4); }

class StoredFiles : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        dataBefore_ = DataFolder();
        SetDataFolderForTests(data_.Path());
        clipsBefore_ = SetClipDataFolderForTests(data_ / L"clip-data");
    }
    void TearDown() override {
        SetSaveWriteLimiterForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
        SetSessionFolderForTests(L"");  // lets go of the backups this process holds
        SetClipDataFolderForTests(clipsBefore_);
        SetDataFolderForTests(dataBefore_);
        SetSettingsPathForTests(L"");
        SettingsFile = IniFile{};
        ResetSettings();
        LoadShortcuts();
        SavedMacros.clear();
    }

    std::wstring dataBefore_, clipsBefore_;
    testsupport::TempDir data_;
};

}  // namespace

TEST_F(StoredFiles, EveryWriterReplacesItsFileWholeOrNotAtAll) {
    // An unsaved document whose backup the session keeps.
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* unsaved = frame->ActiveDoc();
    ASSERT_NE(unsaved, nullptr);
    unsaved->snapshotFile = L"untitled-00000001.txt";
    TheSettings.RememberUnsaved = true;
    SetSessionFolderForTests(data_ / L"session");
    EnsureFolder(data_ / L"session\\backup");

    std::unique_ptr<spelling::Checker> checker;
    int round = 0;  // a new folder for each round of the writers that make their files only in a new one
    const auto fresh = [&](const wchar_t* name) { return data_ / (name + std::to_wstring(++round)); };
    std::wstring scripts;

    struct Writer {
        const char* name;
        std::function<std::wstring()> path;  // the file it writes (made ready for a round)
        std::string old;                     // what the file holds before; empty: there is none
        std::function<void()> ready;         // after the old file is there
        std::function<void()> write;
    };
    const Writer writers[] = {
        {"macros", [] { return MacrosPath(); }, "[Macro.Old]\r\nStep0=S|2170|0|0\r\n",
         [] {
             LoadMacros();
             SavedMacros.push_back(SavedMacro{L"New", {MacroStep{}}});
         },
         [] { SaveMacros(); }},
        {"a project", [&] { return data_ / L"work.ovproj"; }, "[Project]\r\nName=Old\r\n", [] {},
         [&] { SaveProject(*MakeNode(NodeKind::Root, L"New"), data_ / L"work.ovproj"); }},
        {"the session file", [&] { return data_ / L"saved-session.ini"; }, "[Session]\r\nWindows=0\r\n; old\r\n",
         [] {}, [&] { WriteSession(data_ / L"saved-session.ini"); }},
        {"an unsaved document's backup", [&] { return data_ / L"session\\backup\\untitled-00000001.txt"; },
         "the old backup", [&] {
             EditorView& view = frame->panes[0].view;
             view.Call(SCI_ADDTEXT, 20, reinterpret_cast<sptr_t>("a new unsaved line\r\n"));
             Pump();
         },
         [&] { WriteSession(data_ / L"session\\session.ini"); }},
        {"the user's dictionary",
         [&] {
             EnsureFolder(data_ / L"dictionary");
             WriteWholeFile(data_ / L"dictionary\\en_US.aff", "SET UTF-8\n");
             WriteWholeFile(data_ / L"dictionary\\en_US.dic", "1\nhello\n");
             return data_ / L"dictionary\\user-words.txt";
         },
         "Old\r\n", [&] { checker = spelling::MakeDictionaryChecker(L"en-US", {data_ / L"dictionary"}); },
         [&] {
             ASSERT_NE(checker, nullptr);
             checker->Add(L"New");
         }},
        {"the settings and shortcuts", [&] { return data_ / L"Orvane.ini"; }, "[Editing]\r\nTabWidth=4\r\n",
         [&] {
             SetSettingsPathForTests(data_ / L"Orvane.ini");
             StartSettings();
             LoadShortcuts();
             SetShortcuts(cmd::FileOpen, {{VK_F3, kShortcutCtrl}});
         },
         [] {
             SaveShortcuts();
             SaveSettings();
         }},
        {"the default clips",
         [&] {
             SetClipDataFolderForTests(fresh(L"clip-data"));
             return JoinPath(ClipsFolder(), DefaultClipFiles().front().name);
         },
         "", [] {}, [] { EnsureClipFolders(); }},
        {"the sample scripts",
         [&] {
             scripts = fresh(L"scripts");
             return JoinPath(scripts, L"startup.lua");
         },
         "", [] {}, [&] { MakeScriptsFolder(scripts); }},
        {"the user languages' read-me",
         [] {
             const std::wstring readme = DataPath(L"languages\\_README.txt");
             DeleteFileW(readme.c_str());
             return readme;
         },
         "", [] {}, [] { UserLanguagesReadme(); }},
    };
    for (const Writer& w : writers) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(testing::Message() << w.name << (full ? ", the disk fills" : ""));
            const std::wstring path = w.path();
            if (!w.old.empty()) { ASSERT_TRUE(WriteWholeFile(path, w.old)); }
            w.ready();
            if (full) SetSaveWriteLimiterForTests(FullAfterFour);
            w.write();
            SetSaveWriteLimiterForTests(nullptr);
            if (full) {
                if (w.old.empty()) EXPECT_FALSE(FileExists(path)) << "no cut file";
                else EXPECT_EQ(ReadFileBytes(path), w.old);
            } else {
                const std::string written = ReadFileBytes(path);
                EXPECT_FALSE(written.empty());
                EXPECT_NE(written, w.old);
            }
            for (const std::wstring& name : testsupport::FolderNames(ParentFolder(path)))
                EXPECT_FALSE(name.ends_with(L".orvane-tmp")) << ToUtf8(name);
        }
    }
}
