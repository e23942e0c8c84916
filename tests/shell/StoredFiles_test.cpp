// The writers of the user's and the program's own stored files, each through the one helper that
// replaces a file whole (a temporary file beside it, then one rename): a write that fails part-way (the
// disk fills) leaves the old file as it was, or no file where there was none, and nothing beside it.
// (The Markdown HTML export's case is among the preview's tests.) And every kind of file kept for the
// user, read and changed as a run reads and changes it, through the same shapes: held by another
// program at start, held while the run changes it and then let go, a line a crash damaged, too large,
// and changed on disk by another program between the run's read and its write.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "languages/Spelling.h"
#include "lsp/ServerTable.h"
#include "panels/Clips.h"
#include "panels/Project.h"
#include "remote/Saved.h"
#include "scripting/Macros.h"
#include "scripting/Scripting.h"
#include "scripting/Tools.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameCommands.h"
#include "shell/Session.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// The result of ReadWholeFile is not looked at, so a caller cannot tell a file that could not be
// read from an empty one. Where that difference matters, the tests ask FileExists.
std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The disk fills after the first four bytes of every file.
size_t FullAfterFour(uint64_t written, size_t piece) { return written >= 4 ? 0 : std::min<size_t>(piece, 4); }

// Moves the data folder and the clip folder into a temporary folder for one test and puts the
// former ones back in TearDown. The temporary folder is a member, so it is deleted after TearDown
// has run, when the program's paths no longer point into it.
class StoredFiles : public testsupport::WindowTest {
protected:
    // The former data folder has to be asked for before it is replaced. The clip folder needs no
    // such step, since its setter hands back the one it replaces.
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        dataBefore_ = DataFolder();
        SetDataFolderForTests(data_.Path());
        clipsBefore_ = SetClipDataFolderForTests(data_ / L"clip-data");
    }
    // The limiter goes first: a failed ASSERT leaves a test at once, perhaps between setting the
    // limiter and clearing it, and later writes would then be cut too. Windows go before the
    // documents they show. The shortcuts are loaded again after the settings path and the settings
    // are reset, so that the shortcut a test set does not reach the next test.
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

    // What SetUp found, for TearDown to put back.
    std::wstring dataBefore_, clipsBefore_;
    testsupport::TempDir data_;
};

}  // namespace

// Runs each writer twice over the same old contents, first with a disk that fills and then with
// room. The first run shows that a cut write changes nothing; the second shows that the writer
// does write, without which the first would prove nothing.
TEST_F(StoredFiles, EveryWriterReplacesItsFileWholeOrNotAtAll) {
    // An unsaved document whose backup the session keeps.
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* unsaved = frame->ActiveDoc();
    ASSERT_NE(unsaved, nullptr);
    // The backup's name is given by hand so that the row for it below knows which path
    // WriteSession will write.
    unsaved->snapshotFile = L"untitled-00000001.txt";
    TheSettings.RememberUnsaved = true;
    SetSessionFolderForTests(data_ / L"session");
    // The old backup is put here by the test itself, before the session has written anything, so
    // the folder must be there already.
    EnsureFolder(data_ / L"session\\backup");

    // Lives outside the table because one row makes it in `ready` and uses it in `write`.
    std::unique_ptr<spelling::Checker> checker;
    int round = 0;  // a new folder for each round of the writers that make their files only in a new one
    // The counter is shared by the rows that call this: the clips get clip-data1 and clip-data2,
    // then the scripts get scripts3 and scripts4. It moves on at each call, so a row may call it
    // just once a round.
    const auto fresh = [&](const wchar_t* name) { return data_ / (name + std::to_wstring(++round)); };
    // The folder that `path` picked for the round, kept for `write` to fill.
    std::wstring scripts;

    // One row of the table. A round runs `path`, writes `old` there, runs `ready`, then runs
    // `write`, the one step under the limiter. Anything a writer reads from its old file belongs
    // in `ready`, since in `path` the file does not hold `old` yet.
    struct Writer {
        const char* name;
        std::function<std::wstring()> path;  // the file it writes (made ready for a round)
        std::string old;                     // what the file holds before; empty: there is none
        std::function<void()> ready;         // after the old file is there
        std::function<void()> write;
    };
    // The lambdas hold the test's locals by reference, so a row cannot outlive this function.
    const Writer writers[] = {
        {"macros", [] { return MacrosPath(); }, "[Macro.Old]\r\nStep0=S|2170|0|0\r\n",
         [] {
             // Reads the old macros and adds one, so that what is saved differs from what the file
             // held.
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
             // The 20 is the byte length of the literal, "\r\n" included, and has to change with
             // it. The line is added in both rounds, so the document has new text for each backup.
             EditorView& view = frame->panes[0].view;
             view.Call(SCI_ADDTEXT, 20, reinterpret_cast<sptr_t>("a new unsaved line\r\n"));
             Pump();
         },
         [&] { WriteSession(data_ / L"session\\session.ini"); }},
        {"the user's dictionary",
         [&] {
             // The dictionary pair is made here because the checker built in `ready` needs it. The
             // .dic file starts with its word count, so 1 goes with the one word "hello".
             EnsureFolder(data_ / L"dictionary");
             WriteWholeFile(data_ / L"dictionary\\en_US.aff", "SET UTF-8\n");
             WriteWholeFile(data_ / L"dictionary\\en_US.dic", "1\nhello\n");
             return data_ / L"dictionary\\user-words.txt";
         },
         "Old\r\n", [&] { checker = spelling::MakeDictionaryChecker(L"en-US", {data_ / L"dictionary"}); },
         [&] {
             // A failed ASSERT returns from this lambda alone; the round's own checks still run
             // after it.
             ASSERT_NE(checker, nullptr);
             checker->Add(L"New");
         }},
        {"the settings and shortcuts", [&] { return data_ / L"Orvane.ini"; }, "[Editing]\r\nTabWidth=4\r\n",
         [&] {
             // The path is set before StartSettings so that the old file in the temporary folder
             // is the one read. The changed shortcut then gives the save something the old file
             // lacks.
             SetSettingsPathForTests(data_ / L"Orvane.ini");
             StartSettings();
             LoadShortcuts();
             SetShortcuts(cmd::FileOpen, {{VK_F3, kShortcutCtrl}});
         },
         [] {
             // Both savers run under the same limiter, and the file is compared after the two of
             // them.
             SaveShortcuts();
             SaveSettings();
         }},
        {"the default clips",
         [&] {
             // The folder is set before ClipsFolder is asked, as the path has to lie in the new
             // one. The first default clip file stands for the rest.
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
             // This file's place follows from the data folder, so it is deleted for each round
             // instead of being looked for in a new folder.
             const std::wstring readme = DataPath(L"languages\\_README.txt");
             DeleteFileW(readme.c_str());
             return readme;
         },
         "", [] {}, [] { UserLanguagesReadme(); }},
    };
    for (const Writer& w : writers) {
        // The full disk comes first, so for the files that start out missing, nothing from a good
        // write can be mistaken for a cut one.
        for (const bool full : {true, false}) {
            SCOPED_TRACE(testing::Message() << w.name << (full ? ", the disk fills" : ""));
            const std::wstring path = w.path();
            // Written in both rounds and before the limiter is set, so the old contents are whole
            // whatever the round before left.
            if (!w.old.empty()) { ASSERT_TRUE(WriteWholeFile(path, w.old)); }
            w.ready();
            // Example with a 30-byte text: at 0 bytes written the limiter lets 4 through, and at 4
            // written it lets 0 through, so the write stops there. A file of four bytes or fewer
            // would still be written whole, so a row's new contents must be longer than that.
            if (full) SetSaveWriteLimiterForTests(FullAfterFour);
            w.write();
            // Cleared before the checks, so the limit covers the writer and nothing else.
            SetSaveWriteLimiterForTests(nullptr);
            if (full) {
                if (w.old.empty()) {
                    // With no file before, a cut file would be taken for a finished one at the
                    // next start, so none may be there.
                    EXPECT_FALSE(FileExists(path)) << "no cut file";
                }
                else EXPECT_EQ(ReadFileBytes(path), w.old);
            } else {
                // Where there was no old file the two checks say the same; where there was one,
                // the second shows that the old text was really replaced.
                const std::string written = ReadFileBytes(path);
                EXPECT_FALSE(written.empty());
                EXPECT_NE(written, w.old);
            }
            // Checked in both rounds: the temporary file has to be gone after the rename as well
            // as after a failed write.
            for (const std::wstring& name : testsupport::FolderNames(ParentFolder(path)))
                EXPECT_FALSE(name.ends_with(L".orvane-tmp")) << ToUtf8(name);
        }
    }
}

namespace {

using testsupport::HeldFile;

// What the kept files' road told the user in a round.
std::vector<std::wstring> g_notices;
// Installed by SetKeptTeller for the length of the test. The list is emptied at the start of each
// round, so a notice is never counted for the round after it.
bool CollectNotice(const std::wstring& notice) {
    g_notices.push_back(notice);
    return true;
}

// Types at the end of the pane's document.
void TypeInto(Frame* frame, const std::string& text) {
    // Moves to the end first, because text is added at the caret. The length goes along in bytes,
    // so the text needs no closing zero.
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_DOCUMENTEND);
    view.Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    Pump();
}

// Every tab's text of every window.
std::vector<std::string> TabTexts() {
    // A document open in two tabs comes twice, which does no harm to a caller that merely searches
    // the texts.
    std::vector<std::string> texts;
    for (Frame* frame : TheApp.frames)
        for (const Frame::Pane& pane : frame->panes)
            for (const Frame::Tab& tab : pane.tabs) texts.push_back(tab.doc->Utf8Text());
    return texts;
}

// Compares by length, not up to a zero byte, which the damaged line with its zeros depends on.
bool Contains(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }

// Bytes outside A to Z stay as they are, so UTF-8 text is not harmed.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A session file whose window's tab is an unsaved document, its backup `backup` in the folder's
// backup folder; `owner` is an ended process.
std::string SessionWith(const std::string& window, const std::string& backup, const std::string& owner) {
    // The tab's value is split at "|": with the backup users-00000001.txt, field 0 is empty and
    // field 1 is that name. sessionHolds below reads field 1, so the order here and the index
    // there go together.
    return "[" + window + "]\r\nMode=Advanced\r\nPane0.Active=0\r\nPane0.Tab0=|" + backup +
           "|1|utf-8|0|text|0|0|0|0|1|0\r\nOwner=" + owner + "\r\n";
}

// One kind of kept file as a run reads and changes it.
struct KeptFileRun {
    // Names the round in a failure, picks the size limit for the too-large shape, and is counted
    // in the check that no kind is left out.
    KeptKind kind;
    // The file's place made ready in the round's folder (seams set); returns the file's path.
    std::function<std::wstring(const std::wstring& folder)> ready;
    // Written by the test after `ready`, with what the shape adds to it; `ready` itself just
    // prepares the place.
    std::string users;  // the user's file, which holds the entry "Users"
    // The file with the entry "Theirs" another program added; null: no other program writes it.
    std::function<std::string(const std::string& file)> theirs;
    // The run's reading of it; what it told the user besides the road's notices.
    std::function<std::wstring()> read;
    // Whether the run shows the entry now (read again as a use of it reads it).
    std::function<bool()> shows;
    // The run's change, the entry "Mine", written as the run writes it; null: the run never writes it.
    std::function<void()> change;
    // Whether the files on disk hold the entry.
    std::function<bool(const std::string& entry)> holds;
    // The end of the round: the run's state forgotten.
    std::function<void()> end;
    // Whether the run can read and change it while another program holds it (a project that cannot be
    // read does not open: it is opened, and changed, once it can be).
    bool opensWhileHeld = true;
};

}  // namespace

// Runs each row of the table through each shape, in a folder of its own. A round makes the place
// ready, writes the user's file, plays the shape, then has the row forget its state. A new kind of
// kept file needs one more row and no new test code.
TEST_F(StoredFiles, EveryKeptFileGoesThroughEveryShape) {
    // Set anew in each round. The drivers hold them by reference and so see the current round's
    // values when they are called.
    std::wstring path, folderOfRound;
    // Reads the disk at each call, so it can be asked before and after a change.
    auto bytes = [&] { return ReadFileBytes(path); };
    std::string shown;  // the tab text or entry the session and backup drivers look for

    // ---- The drivers ----
    std::unique_ptr<spelling::Checker> checker;
    // The project as the run has it open, from its `read` to its `change`, with the entries it had
    // when read. The merging save needs those to tell the run's own change from one made on disk.
    std::unique_ptr<Node> project;
    KeptEntries projectRead;
    std::wstring projectTold;
    // The files behind these names hold "Users" and "Theirs", the words the drivers search for.
    const std::string backupName = "users-00000001.txt", theirsBackup = "theirs-00000002.txt";
    const std::string deadOwner = "1-0000000000000001-0", otherDeadOwner = "2-0000000000000002-0";
    // An entry counts when a tab in one of the two files names a backup that holds it. Looking for
    // the backup alone would prove nothing: `ready` writes the "Theirs" backup in each session
    // round, even where no session file mentions it.
    auto sessionHolds = [&](const std::string& entry) {
        for (const wchar_t* name : {L"session.ini", L"session-backups.ini"}) {
            IniFile ini;
            // A file that does not load is passed over, since the other one may hold the tab.
            if (!ini.Load(JoinPath(folderOfRound, name))) continue;
            for (const std::wstring& section : ini.SectionNames())
                for (const auto& [key, value] : ini.Entries(section)) {
                    const std::vector<std::wstring> fields = Split(value, L'|');
                    // Keys such as "Pane0.Tab0" pass, while "Pane0.Active" and "Owner" do not. A
                    // tab without a backup name has no contents to look into.
                    if (key.find(L".Tab") == std::wstring::npos || fields.size() < 2 || fields[1].empty()) continue;
                    if (Contains(ReadFileBytes(JoinPath(BackupFolder(), fields[1])), entry)) return true;
                }
        }
        return false;
    };
    // The user's unsaved document holds just "Users", so the word in an open tab means that its
    // backup was read.
    auto sessionShows = [&] {
        for (const std::string& text : TabTexts())
            if (Contains(text, "Users")) return true;
        return false;
    };
    // Windows go before their documents, as in TearDown. The loaded mark belongs to the program
    // and not to a window, so it must be taken back for the next round's load.
    auto endSession = [&] {
        DestroyWindows();
        ForgetDocuments();
        TheApp.sessionLoaded = false;
        SetSessionFolderForTests(L"");
    };
    // One row for each kind. Where a row has null for `theirs` or `change`, the shape that needs
    // both is skipped; where `holds` is null, the file's bytes are compared instead.
    const std::vector<KeptFileRun> runs = {
        {KeptKind::Settings,
         [&](const std::wstring& folder) {
             SetSettingsPathForTests(folder + L"\\Orvane.ini");
             return folder + L"\\Orvane.ini";
         },
         "[General]\r\nTheme=Users\r\n\r\n[Editing]\r\nTabWidth=3\r\n",
         [](const std::string& file) { return file + "\r\n[Another]\r\nTheirs=1\r\n"; },
         [] {
             // The notice about the start is returned and not collected by the teller, so the
             // checks of what the user was told have to take in both.
             StartSettings();
             LoadShortcuts();
             ReadSettingsOnceLetGo();  // as the entry does once the first window shows
             return SettingsStartNotice();
         },
         [] { return TheSettings.Theme == L"Users"; },
         [] {
             TheSettings.FontFace = L"Mine";
             SaveSettings();
         },
         [&](const std::string& entry) { return Contains(bytes(), entry); },
         [] {
             // Takes the settings back to their defaults, so a "Users" theme seen in the next
             // round can have come from that round's file alone.
             SetSettingsPathForTests(L"");
             SettingsFile = IniFile{};
             ResetSettings();
             LoadShortcuts();
         }},
        {KeptKind::Session,
         [&](const std::wstring& folder) {
             // The folder is set first because BackupFolder is asked right after it. Both backups
             // are written in each shape, but the second belongs to no tab until `theirs` adds its
             // window.
             SetSessionFolderForTests(folder);
             EnsureFolder(BackupFolder());
             WriteWholeFile(JoinPath(BackupFolder(), ToWide(backupName)), "Users");
             WriteWholeFile(JoinPath(BackupFolder(), ToWide(theirsBackup)), "Theirs");
             return folder + L"\\session.ini";
         },
         SessionWith("Window0", backupName, deadOwner) + "[Session]\r\nWindows=1\r\n",
         [&](const std::string& file) {
             // Puts a second window before the [Session] part and raises the count from 1 to 2, so
             // that the list and its count still agree.
             return ReplaceAll(file, "[Session]\r\nWindows=1",
                               SessionWith("Window1", theirsBackup, otherDeadOwner) + "[Session]\r\nWindows=2");
         },
         [] {
             TheApp.LoadSession();
             return std::wstring();
         },
         sessionShows,
         [] {
             // The run's own entry is an unsaved document in a new window; the backup tick then
             // writes both its text and the session that names it.
             Frame* frame = TheApp.NewFrame(UiMode::Advanced);
             ASSERT_NE(frame, nullptr);
             frame->ShowDoc(TheApp.NewUntitled(), true, 0, false);
             TypeInto(frame, "Mine");
             TheApp.BackupTick();
         },
         sessionHolds, endSession},
        {KeptKind::Backup,
         [&](const std::wstring& folder) {
             // The same session as in the row above, but here the kept file under test is the
             // backup, so the path returned is the backup's and the session file is written at
             // once.
             SetSessionFolderForTests(folder);
             EnsureFolder(BackupFolder());
             WriteWholeFile(folder + L"\\session.ini",
                            SessionWith("Window0", backupName, deadOwner) + "[Session]\r\nWindows=1\r\n");
             TheSettings.LargeFileMB = 1;  // a backup is at most as large as a document that is backed up
             return JoinPath(BackupFolder(), ToWide(backupName));
         },
         "Users",
         nullptr,
         [] {
             TheApp.LoadSession();
             return std::wstring();
         },
         sessionShows, nullptr, nullptr,
         [&] {
             // The size limit was lowered in `ready` and is put back to its default, as the rows
             // after this one share the settings.
             endSession();
             TheSettings.LargeFileMB = Settings{}.LargeFileMB;
         }},
        {KeptKind::Macros,
         [](const std::wstring&) { return MacrosPath(); },
         "[Macro.Users]\r\nStep0=S|2170|0|sa\r\n",
         [](const std::string& file) { return file + "\r\n[Macro.Theirs]\r\nStep0=S|2170|0|sb\r\n"; },
         [] {
             LoadMacros();
             return std::wstring();
         },
         [] {
             const std::vector<std::wstring> names = MacroNames();
             return std::find(names.begin(), names.end(), L"Users") != names.end();
         },
         [] {
             // The step is parsed from the text form the file uses, so the saved macro is a real
             // one that can be read again.
             MacroStep step;
             ASSERT_TRUE(ParseMacroStep(L"S|2170|0|sc", step));
             SavedMacros.push_back(SavedMacro{L"Mine", {step}});
             SaveMacros();
         },
         [&](const std::string& entry) { return Contains(bytes(), "[Macro." + entry + "]"); },
         [] { SavedMacros.clear(); }},
        {KeptKind::Tools,
         [](const std::wstring&) { return ToolsFilePath(); },
         "[Tool0]\r\nName=Users\r\n",
         [](const std::string& file) { return file + "\r\n[Tool1]\r\nName=Theirs\r\n"; },
         [] {
             // Both the mark and the list are reset, so that LoadTools reads this round's file and
             // does not keep the tools of the last.
             ToolsLoaded = false;
             ToolList.clear();
             LoadTools();
             return std::wstring();
         },
         [] {
             LoadTools();  // as the menu and the dialog ask for them
             return std::any_of(ToolList.begin(), ToolList.end(), [](const Tool& t) { return t.name == L"Users"; });
         },
         [] {
             // Adds to the list as it stands. In the held shape the file's own tool is not in it
             // yet, and must still be on disk after the retry.
             ToolList.push_back(Tool{L"Mine"});
             SaveTools();
         },
         [&](const std::string& entry) { return Contains(bytes(), "Name=" + entry + "\r\n"); },
         [] {
             // The tools are global, so "Users" left in the list would make the next round's check
             // pass without a read.
             ToolsLoaded = false;
             ToolList.clear();
         }},
        {KeptKind::Dictionary,
         [](const std::wstring& folder) {
             // The kept file is the word list; the pair beside it is there so that a checker can
             // be made. `read` finds the folder again as the parent of the path.
             const std::wstring dictionary = folder + L"\\dictionary";
             EnsureFolder(dictionary);
             WriteWholeFile(dictionary + L"\\en_US.aff", "SET UTF-8\n");
             WriteWholeFile(dictionary + L"\\en_US.dic", "1\nhello\n");
             return dictionary + L"\\user-words.txt";
         },
         "Users\r\n",
         [](const std::string& file) { return file + "Theirs\r\n"; },
         [&] {
             checker = spelling::MakeDictionaryChecker(L"en-US", {ParentFolder(path)});
             return std::wstring();
         },
         [&] {
             // "Users" is not in the .dic, whose one word is "hello", so a check without errors
             // means the user's word list was read. With no checker the answer is false.
             std::vector<spelling::WordRange> errors;
             return checker && checker->Check(L"Users", errors) && errors.empty();
         },
         [&] { checker->Add(L"Mine"); },
         [&](const std::string& entry) { return Contains(bytes(), entry + "\r\n"); },
         [&] { checker.reset(); }},
        {KeptKind::Servers,
         [](const std::wstring& folder) {
             lsp::SetServersPathForTests(folder + L"\\lsp.ini");
             return folder + L"\\lsp.ini";
         },
         "[Server0]\r\nName=Users\r\nProgram=users\r\n",
         [](const std::string& file) { return file + "\r\n[Server1]\r\nName=Theirs\r\nProgram=theirs\r\n"; },
         [] {
             // Empties the table first, so the rows found afterwards come from this round's file.
             lsp::Servers = {};
             lsp::LoadServers();
             return std::wstring();
         },
         [] {
             lsp::LoadServers();  // as Configure Servers and a document's attach ask for the table
             return std::any_of(lsp::Servers.rows.begin(), lsp::Servers.rows.end(),
                                [](const lsp::ServerSpec& row) { return row.name == L"Users"; });
         },
         [] {
             lsp::Servers.rows.push_back({L"Mine", L"mine", L"", {"mine"}, {}, true});
             lsp::SaveServers();
         },
         [&](const std::string& entry) { return Contains(bytes(), "Name=" + entry + "\r\n"); },
         [] {
             lsp::Servers = {};
             lsp::SetServersPathForTests(L"");
         }},
        {KeptKind::Connections,
         [](const std::wstring& folder) {
             remote::SetSavedFileForTests(folder + L"\\remote.ini");
             return folder + L"\\remote.ini";
         },
         "[Connection0]\r\nHost=users\r\nUser=u\r\nPort=22\r\n",
         [](const std::string& file) { return file + "\r\n[Connection1]\r\nHost=theirs\r\nUser=t\r\nPort=22\r\n"; },
         [] {
             // The list is not kept: `shows` and `change` each load it again.
             remote::LoadSaved();
             return std::wstring();
         },
         [] {
             const std::vector<remote::Saved> list = remote::LoadSaved();
             return std::any_of(list.begin(), list.end(), [](const remote::Saved& c) { return c.host == "users"; });
         },
         [] {
             // As Connect saves a connection.
             std::vector<remote::Saved> list = remote::LoadSaved();
             // The new entry is added to a list just loaded, and the whole list is stored. While
             // the file is held that list lacks "users", so the store must not later replace the
             // file with it.
             remote::Saved mine;
             mine.host = "mine";
             mine.user = "m";
             list.push_back(mine);
             remote::StoreSaved(list);
         },
         [&](const std::string& entry) { return Contains(bytes(), "Host=" + AsciiLower(entry) + "\r\n"); },
         [] { remote::SetSavedFileForTests(L""); }},
        {KeptKind::Theme,
         [](const std::wstring& folder) {
             // The folder is named before any theme is loaded, and the file takes the theme's
             // name, which SaveTheme in `change` is given too.
             SetUserThemesFolder(folder + L"\\themes");
             EnsureFolder(folder + L"\\themes");
             return folder + L"\\themes\\Users.ini";
         },
         "[Theme]\r\nName=Users\r\nBase=Dark\r\n",
         [](const std::string& file) { return file + "\r\n[About]\r\nAuthor=Theirs\r\n"; },
         [] {
             LoadThemes();
             return std::wstring();
         },
         [] { return FindLoadedTheme(L"Users") != nullptr; },
         [] {
             // When the file could not be read there is no such theme, and the change starts from
             // the current one. It is still saved under "Users", so it aims at the file that must
             // not be lost.
             const Theme* loaded = FindLoadedTheme(L"Users");
             Theme theme = loaded ? *loaded : CurrentTheme();
             // This colour is the run's mark: 0x12, 0x34, 0x56 stands in the file as #123456,
             // which `holds` looks for as "Mine".
             theme.styles[1].fore = RGB(0x12, 0x34, 0x56);
             SaveTheme(theme, L"Users");
         },
         [&](const std::string& entry) {
             // A theme file holds one theme and no list of entries, so each of the three names is
             // matched to a different line of it.
             return Contains(bytes(), entry == "Users"    ? "Name=Users"
                                      : entry == "Theirs" ? "Author=Theirs"
                                                          : "#123456");
         },
         [] {
             // Loading again after the folder is taken away drops the "Users" theme from the
             // loaded ones.
             SetUserThemesFolder(L"");
             LoadThemes();
             SetThemeName(L"System");
         }},
        {KeptKind::ClipLibrary,
         [](const std::wstring& folder) {
             // The run reads clip libraries but has no change to write here, so the checks compare
             // the file's bytes.
             SetClipDataFolderForTests(folder);
             EnsureFolder(ClipsFolder());
             return JoinPath(ClipsFolder(), L"users.clips");
         },
         "== Users | the user's clip\r\nbody\r\n",
         nullptr,
         [] {
             LoadClipLibraries();
             return std::wstring();
         },
         [] {
             for (const ClipLibrary& library : ClipLibraries().libraries)
                 for (const Clip& clip : library.clips)
                     if (clip.name == L"Users") return true;
             return false;
         },
         nullptr, nullptr,
         [&] { SetClipDataFolderForTests(data_ / L"clip-data"); }},
        {KeptKind::Project,
         [](const std::wstring& folder) { return folder + L"\\work.ovproj"; },
         "[Project]\r\nName=Work\r\n\r\n[Items]\r\nItem0=file|users.txt\r\n",
         [](const std::string& file) { return file + "Item1=file|theirs.txt\r\n"; },
         [&] {
             // Emptied first, or a notice from an earlier round would pass for this one's. If the
             // project does not load, its entries are left empty too.
             projectTold.clear();
             bool isProject = false;
             project = LoadProject(path, &isProject, &projectTold);
             projectRead = project ? ProjectEntries(*project, path) : KeptEntries{};
             return projectTold;
         },
         [&] {
             // Opens the file anew and leaves `project` alone, so the answer tells what is on disk
             // and not what the run has in memory.
             const std::unique_ptr<Node> open = LoadProject(path);  // as it is opened again
             return open && !open->children.empty() && EqualsNoCase(FileName(open->children[0]->path), L"users.txt");
         },
         [&] {
             // A project that did not open cannot be changed, so nothing is written and the file
             // stays as it was.
             if (!project) return;
             // The save gets the entries as first read. With users.txt read, theirs.txt added on
             // disk and mine.txt added here, all three have to be in the file afterwards.
             project->Append(MakeNode(NodeKind::File, {}, JoinPath(ParentFolder(path), L"mine.txt")));
             std::unique_ptr<Node> merged;
             SaveProjectMerging(*project, path, projectRead, merged);
         },
         [&](const std::string& entry) { return Contains(AsciiLower(bytes()), AsciiLower(entry) + ".txt"); },
         [&] { project.reset(); }, false},
    };
    // Every kind is driven.
    std::set<KeptKind> driven;
    for (const KeptFileRun& run : runs) driven.insert(run.kind);
    // A kind added to KeptKinds without a row in the table fails here by its name.
    for (const KeptKindInfo& info : KeptKinds()) EXPECT_TRUE(driven.count(info.kind)) << ToUtf8(info.name);

    // ---- The shapes ----
    enum class Shape { HeldAtStart, HeldThenLetGo, DamagedLine, TooLarge, ChangedBetweenReadAndWrite };
    const std::pair<Shape, const char*> shapes[] = {
        {Shape::HeldAtStart, "held by another program at start"},
        {Shape::HeldThenLetGo, "held while the run changes it, then let go"},
        {Shape::DamagedLine, "a line a crash damaged"},
        {Shape::TooLarge, "too large"},
        {Shape::ChangedBetweenReadAndWrite, "changed on disk between the read and the write"},
    };
    // The length is given because the text holds zeros, at the first of which a plain literal
    // would end: 7 bytes of "Broken=", 3 zeros and 2 for the line end make 12.
    const std::string damagedLine("Broken=\0\0\0\r\n", 12);
    SetKeptTeller(CollectNotice);
    // Takes the place of the sleep in the kept files' reading until it is taken out at the end of
    // the test.
    SetKeptReadSleepForTests(HeldFile::Pause);
    int round = 0;
    for (const KeptFileRun& run : runs) {
        for (const auto& [shape, shapeName] : shapes) {
            SCOPED_TRACE(testing::Message() << ToUtf8(std::find_if(KeptKinds().begin(), KeptKinds().end(),
                                                                   [&](const KeptKindInfo& info) {
                                                                       return info.kind == run.kind;
                                                                   })->name)
                                            << ", " << shapeName);
            // Left out before the round is counted: there is either no other writer whose change
            // could be lost, or no write of the run's that could lose it.
            if (shape == Shape::ChangedBetweenReadAndWrite && !(run.theirs && run.change)) continue;
            folderOfRound = data_ / (L"round" + std::to_wstring(++round));
            ASSERT_TRUE(EnsureFolder(folderOfRound));
            // Has to come before `ready`: the macros and tools rows ignore the folder they are
            // given and take their path from the data folder.
            SetDataFolderForTests(folderOfRound);
            // What an earlier round learned about its files, such as one being held, must not
            // steer this one.
            ForgetKeptFilesForTests();
            g_notices.clear();
            // Also makes the folders the file lies in, so it runs before the file is written.
            path = run.ready(folderOfRound);
            std::string file = run.users;
            if (shape == Shape::DamagedLine) file += damagedLine;
            // Each step adds 4100 bytes, a line end, "; " and 4096 dashes, so the file ends at
            // most that much over the limit. In an ini file these are comment lines, which leaves
            // the size as the one thing wrong with it.
            if (shape == Shape::TooLarge)
                while (file.size() <= KeptLimit(run.kind)) file += "\r\n; " + std::string(4096, '-');
            ASSERT_TRUE(WriteWholeFile(path, file));
            // Joins what `read` returned with the notices collected so far. It is empty when the
            // user was told nothing.
            auto told = [&](const std::wstring& extra) {
                std::wstring all = extra;
                for (const std::wstring& notice : g_notices) all += L" " + notice;
                return all;
            };

            switch (shape) {
                case Shape::HeldAtStart: {
                    // Held before the first read, so the run has never seen the contents.
                    ASSERT_TRUE(HeldFile::Hold(path));
                    run.read();
                    EXPECT_FALSE(run.shows()) << "nothing of it while held";
                    HeldFile::LetGo();
                    // Letting go alone changes nothing in the run; this call is what has the
                    // waiting files read again.
                    RetryHeldKeptFiles();
                    EXPECT_TRUE(run.shows()) << "read again once let go";
                    // Reading a file late must not change it. Where there is no `holds`, the whole
                    // file is compared.
                    if (run.holds) {
                        EXPECT_TRUE(run.holds("Users"));
                    }
                    else EXPECT_EQ(bytes(), file);
                    break;
                }
                case Shape::HeldThenLetGo: {
                    ASSERT_TRUE(HeldFile::Hold(path));
                    run.read();
                    // The change is made without knowing what the file holds, which is the case
                    // where a plain save would write over the user's entries.
                    if (run.change && run.opensWhileHeld) run.change();
                    HeldFile::LetGo();
                    // Looked at after the hold ends but before the retry, so it shows what the
                    // change did while the file was held.
                    EXPECT_EQ(bytes(), file) << "not written while held";
                    RetryHeldKeptFiles();
                    // The project could not be opened before, so its read and change come now,
                    // after the retry.
                    if (run.change && !run.opensWhileHeld) {
                        run.read();
                        run.change();
                    }
                    EXPECT_TRUE(run.shows());
                    // The retry has to bring both together: writing the run's state alone would
                    // lose "Users", and reading the file alone would lose "Mine".
                    if (run.change) {
                        EXPECT_TRUE(run.holds("Users")) << "the file's own entry kept";
                        EXPECT_TRUE(run.holds("Mine")) << "what the run changed meanwhile is not lost";
                    }
                    break;
                }
                case Shape::DamagedLine: {
                    const std::wstring extra = run.read();
                    // Either outcome will do: the rest of the file is read in spite of the line,
                    // or the user hears of it. Silence with nothing shown fails.
                    EXPECT_TRUE(run.shows() || told(extra) != L"") << "read, or told why not";
                    if (run.change) run.change();
                    // Compared with its zeros, after the change has been written: a save that kept
                    // just the lines it understood would drop it.
                    EXPECT_TRUE(Contains(bytes(), damagedLine)) << "the damaged line is never lost";
                    if (run.holds) {
                        EXPECT_TRUE(run.holds("Users")) << "nor the rest";
                    }
                    break;
                }
                case Shape::TooLarge: {
                    const std::wstring extra = run.read();
                    const std::wstring why = told(extra);
                    // The notice has to name the limit in the form FormatSize gives, so the user
                    // learns why the file was not read.
                    EXPECT_NE(why.find(FormatSize(KeptLimit(run.kind))), std::wstring::npos) << ToUtf8(why);
                    EXPECT_FALSE(run.shows());
                    // The run goes on without the file's contents, so a save now would replace
                    // them with the little it has.
                    if (run.change) run.change();
                    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, and
                    // these are larger than the kind's limit.
                    EXPECT_TRUE(bytes() == file) << "left as it is";
                    break;
                }
                case Shape::ChangedBetweenReadAndWrite: {
                    // Comes before the other program's write, so what the run has in memory is
                    // already out of date when it saves.
                    run.read();
                    ASSERT_TRUE(WriteWholeFile(path, run.theirs(file)));
                    run.change();
                    // Three sources meet in one file: what was there at first, what came in after
                    // the read, and the run's own change.
                    EXPECT_TRUE(run.holds("Users"));
                    EXPECT_TRUE(run.holds("Theirs")) << "another program's change is not written over";
                    EXPECT_TRUE(run.holds("Mine"));
                    break;
                }
            }
            HeldFile::LetGo();
            // Lets go of the row's state before the next round moves the data folder and the
            // paths.
            run.end();
            ForgetKeptFilesForTests();
        }
    }
    // The teller and the sleep are global and would otherwise stay in place for later tests. The
    // data folder goes back from the last round's folder to the one SetUp chose.
    SetKeptTeller(nullptr);
    SetKeptReadSleepForTests(nullptr);
    SetDataFolderForTests(data_.Path());
}
