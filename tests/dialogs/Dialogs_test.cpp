// The common dialogs shown for real under Wine: a watcher thread finds the box and presses a button or
// a key, and the value each function gives back is checked. What the file dialogs would show is
// checked through the test hook of the Save As window; one round trip goes through each real dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/About.h"
#include "dialogs/Dialogs.h"
#include "dialogs/TextDialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

namespace {

using dialogtest::FindChild;
using dialogtest::RunActed;
using dialogtest::WindowText;

// Puts the settings file back as it was at the end of the scope (the remembered folder lives there).
struct SettingsFileGuard {
    // The copy is taken when the guard is made, so the guard has to be declared before the first
    // change to the settings. Its destructor also runs when a failed ASSERT leaves the test early.
    IniFile saved = SettingsFile;
    ~SettingsFileGuard() { SettingsFile = saved; }
};

// A match inside one text is enough, so extra words or line breaks around the fragment do no harm.
// A fragment spread over two controls is not found.
bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) { return t.find(text) != std::wstring::npos; });
}

// ---- Message boxes ----

enum class Answer { Press, Enter, Esc, CloseBox };

// What a task dialog showed, and how it was closed.
struct Seen {
    std::wstring caption;
    std::vector<std::wstring> texts;
    // Null when the box was shown without an owner, which some cases expect.
    HWND owner = nullptr;
    std::vector<int> buttonIds;  // ids of the push buttons that carry a text
};

// The returned function runs on the watcher's thread and writes through a reference, so `seen` has
// to outlive RunActed. RunActed joins the watcher before it returns, so the test can read the
// fields afterwards without a lock.
std::function<void(HWND)> AnswerWith(Answer answer, int id, Seen& seen) {
    return [answer, id, &seen](HWND dialog) {
        // What the box shows is recorded before it is answered, because its windows are gone once
        // it closes.
        seen.caption = WindowText(dialog);
        seen.texts = dialogtest::ChildTexts(dialog);
        seen.owner = GetWindow(dialog, GW_OWNER);
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM data) -> BOOL {
                wchar_t cls[32] = {};
                GetClassNameW(child, cls, 32);
                // Buttons without a text are passed over, so the list holds only those a user
                // could read.
                if (_wcsicmp(cls, L"Button") == 0 && GetWindowTextLengthW(child) > 0)
                    reinterpret_cast<std::vector<int>*>(data)->push_back(GetDlgCtrlID(child));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&seen.buttonIds));
        // The answers are posted and not sent, so the watcher does not wait inside the dialog
        // while it closes. Keys go to the window with the focus, so Enter acts on the default
        // button and not on a fixed id.
        switch (answer) {
            case Answer::Press: PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); break;
            case Answer::Enter: dialogtest::PressKey(dialog, VK_RETURN); break;
            case Answer::Esc: dialogtest::PressKey(dialog, VK_ESCAPE); break;
            case Answer::CloseBox: PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
    };
}

TEST(MessageBoxes, AskGivesTheIndexOfTheButtonOrMinusOne) {
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    // Buttons passed to Ask get the ids 100, 101 and so on, and Ask gives back the id less 100.
    // Cancel, Esc and the close box give -1.
    struct Case {
        const char* name;
        std::vector<std::wstring> buttons;
        Answer answer;
        int id;
        HWND owner;
        int expected;
        // Rows that leave this out get 0, the first button, as the default.
        int defaultButton = 0;
    } cases[] = {
        {"second of two", {L"&Keep", L"&Drop"}, Answer::Press, 101, nullptr, 1},
        {"first of two", {L"&Keep", L"&Drop"}, Answer::Press, 100, owner, 0},
        {"Enter takes the first", {L"&Keep", L"&Drop"}, Answer::Enter, 0, owner, 0},
        {"Cancel", {L"&Keep", L"&Drop"}, Answer::Press, IDCANCEL, nullptr, -1},
        {"Esc", {L"&Keep", L"&Drop"}, Answer::Esc, 0, owner, -1},
        {"close box", {L"&Keep", L"&Drop"}, Answer::CloseBox, 0, nullptr, -1},
        {"no buttons, Enter", {}, Answer::Enter, 0, nullptr, -1},
        {"no buttons, Cancel", {}, Answer::Press, IDCANCEL, owner, -1},
        {"Enter takes the default given", {L"&Keep", L"&Drop"}, Answer::Enter, 0, owner, 1, 1},
        {"Enter cancels when Cancel is the default", {L"&Keep", L"&Drop"}, Answer::Enter, 0, owner, -1,
         dialogs::kAskCancelDefault},
        {"the first still one click away", {L"&Keep", L"&Drop"}, Answer::Press, 100, nullptr, 0,
         dialogs::kAskCancelDefault},
    };
    for (const Case& c : cases) {
        Seen seen;
        // A value Ask does not give in any row, so an answer that was not written cannot look like
        // -1, 0 or 1.
        int answer = -99;
        // Ask blocks this thread until the watcher answers the box. If no box appeared there is
        // nothing to compare, so the assertion ends the test.
        ASSERT_TRUE(RunActed([&] { answer = dialogs::Ask(c.owner, L"Keep the file?", L"It changed on disk.", c.buttons,
                                                                c.defaultButton); },
                             AnswerWith(c.answer, c.id, seen)))
            << c.name;
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_EQ(seen.caption, L"Orvane") << c.name;
        EXPECT_EQ(seen.owner, c.owner) << c.name;
        // The question shows even without buttons of its own.
        EXPECT_TRUE(Contains(seen.texts, L"Keep the file?")) << c.name;
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            // The id follows from the position: button 0 is looked for as 100 and button 1 as 101.
            EXPECT_NE(std::find(seen.buttonIds.begin(), seen.buttonIds.end(), 100 + static_cast<int>(i)),
                      seen.buttonIds.end())
                << c.name << ": button " << i;
        }
        // Cancel is present in each case, even when the caller gives no buttons, so the box can be
        // left without choosing one.
        EXPECT_NE(std::find(seen.buttonIds.begin(), seen.buttonIds.end(), IDCANCEL), seen.buttonIds.end()) << c.name;
    }
    DestroyWindow(owner);
}

TEST(MessageBoxes, ErrorsAndNoticesShowTheirTextsAndReturnWhenClosed) {
    Seen error;
    // Starts as a failure, so S_OK has to come from ShowError itself.
    HRESULT result = E_FAIL;
    ASSERT_TRUE(RunActed([&] { result = dialogs::ShowError(nullptr, L"Could not open a.txt", L"Access is denied."); },
                         AnswerWith(Answer::Press, IDOK, error)));
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(error.caption, L"Orvane");
    EXPECT_TRUE(Contains(error.texts, L"Could not open a.txt"));
    EXPECT_TRUE(Contains(error.texts, L"Access is denied."));

    Seen info;
    // With an empty content the instruction alone still has to show.
    ASSERT_TRUE(RunActed([] { dialogs::ShowInfo(nullptr, L"All done", L""); }, AnswerWith(Answer::Press, IDOK, info)));
    EXPECT_TRUE(Contains(info.texts, L"All done"));
}

// A word the dialog's text of it cannot hold whole, with the control's font.
struct CutWord {
    std::wstring word;
    // Both in pixels: the word's measured extent and the width of the control's client area.
    int width, room;
};

// Runs on the watcher's thread while the dialog is still open. Each word is measured with the font
// of the control that shows it, so the result does not depend on the DPI or the font the dialog
// picked.
std::vector<CutWord> CutWords(HWND dialog) {
    std::vector<CutWord> cut;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 32);
            const std::wstring text = WindowText(child);
            // Only text labels are measured; buttons and empty controls are passed over while the
            // enumeration goes on.
            if (_wcsicmp(cls, L"Static") != 0 || text.empty()) return TRUE;
            RECT client{};
            GetClientRect(child, &client);
            HDC dc = GetDC(child);
            // Text is measured with whatever font the device context holds, so the control's font
            // is selected first. The old one is put back before the context is released.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
            size_t i = 0;
            // Steps from word to word: in "Keep the file?" the first round measures positions 0 to
            // 4, the next skips the blank and measures 5 to 8. Trailing blanks leave `end` equal
            // to `i`, so nothing is measured and the loop ends.
            while (i < text.size()) {
                while (i < text.size() && iswspace(text[i])) ++i;
                size_t end = i;
                while (end < text.size() && !iswspace(text[end])) ++end;
                if (end > i) {
                    SIZE size{};
                    GetTextExtentPoint32W(dc, text.c_str() + i, static_cast<int>(end - i), &size);
                    // A client rectangle starts at 0, so its right edge is the width available. A
                    // word exactly as wide as the control still fits.
                    if (size.cx > client.right)
                        reinterpret_cast<std::vector<CutWord>*>(data)->push_back({text.substr(i, end - i), size.cx, client.right});
                }
                i = end;
            }
            SelectObject(dc, old);
            ReleaseDC(child, dc);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&cut));
    return cut;
}

// A task dialog breaks its lines only at blanks and cuts a longer word off: the words of a message that
// are too wide (a SHA-256 or SHA-512 digest, a long path) reach it broken into lines that fit, and none
// of their characters is lost.
TEST(MessageBoxes, LongWordsAreBrokenIntoLinesThatFit) {
    const std::wstring sha256 = L"b47cc0f104b62d4c7c30bcd68fd8e67613e287dc4ad8c310ef10cbadea9c4380";
    // Two runs of 64 characters make 128 without a blank, so the word needs more breaks than the
    // 64 of the shorter digest.
    const std::wstring sha512 = sha256 + L"07e8e8ec4a1a5bc0e4fdc1c13bd21a7c4f2f5a3bd3c2c6a1c1d2e3f4a5b6c7d8";
    const std::wstring path = L"C:\\Users\\someone\\Documents\\projects\\an-editor-with-long-folder-names\\src\\Frame.cpp";
    struct Case {
        const char* name;
        std::wstring instruction, content;
    } cases[] = {
        {"SHA-256", L"SHA-256: " + sha256, L"of the document as saved (UTF-8)"},
        {"SHA-512", L"SHA-512: " + sha512, L"of the selected text (UTF-8)"},
        {"a path in the content", L"Could not open the file", path},
        {"short words stay", L"Keep the file?", L"It changed on disk."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CutWord> cut;
        std::vector<std::wstring> texts;
        ASSERT_TRUE(RunActed([&] { dialogs::Ask(nullptr, c.instruction, c.content, {L"&Copy"}); },
                             [&](HWND dialog) {
                                 // Measured before the cancel is posted, since the controls are
                                 // destroyed when the box closes.
                                 cut = CutWords(dialog);
                                 texts = dialogtest::ChildTexts(dialog);
                                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                             }));
        // Reported for each word that is cut, with both widths, so one run shows the whole extent
        // of a failure.
        for (const CutWord& w : cut) ADD_FAILURE() << ToUtf8(w.word) << " is " << w.width << " wide in " << w.room;
        // The lines, joined again, are the texts given.
        std::wstring all;
        // Puts the controls' texts one after the other. The line break added here is dropped again
        // with the other blanks below.
        for (const std::wstring& t : texts) all += t + L"\n";
        std::wstring joined;
        for (wchar_t ch : all)
            if (!iswspace(ch)) joined += ch;
        // Both sides are compared without blanks, so it does not matter where lines were broken.
        // The instruction and the content each have to appear as one unbroken run, so a lost or
        // moved character fails.
        for (const std::wstring* given : {&c.instruction, &c.content}) {
            std::wstring expected;
            for (wchar_t ch : *given)
                if (!iswspace(ch)) expected += ch;
            EXPECT_NE(joined.find(expected), std::wstring::npos) << ToUtf8(*given);
        }
        // Applies to the last case only; for the others the first half is true. Words that fit
        // have to come through exactly as given, with no break put in.
        EXPECT_TRUE(std::string(c.name) != "short words stay" || Contains(texts, c.content)) << "broken needlessly";
    }
}

// ---- Hooks ----

std::vector<std::wstring> g_calls;

TEST(DialogHooks, EachDialogGoesThroughItsHook) {
    // The hooks below capture nothing and write to this shared list, so what an earlier run left
    // has to go first.
    g_calls.clear();
    dialogs::Hooks hooks;
    hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>& buttons) {
        g_calls.push_back(L"ask:" + instruction);
        // Gives the index of the last button, so the two buttons passed below give 1 and not a
        // default 0.
        return static_cast<int>(buttons.size()) - 1;
    };
    hooks.message = [](dialogs::MessageKind kind, HWND, const std::wstring& instruction, const std::wstring& content) {
        g_calls.push_back((kind == dialogs::MessageKind::Error ? L"error:" : L"info:") + instruction + L"|" + content);
    };
    hooks.openFiles = [](HWND, const std::wstring& folder, bool, std::optional<Encoding>* encoding) {
        // Callers may pass no encoding pointer, so it is checked before it is written.
        if (encoding) *encoding = Encoding{1252, false};
        // Adds nothing to the call list; that the folder arrived shows in the path given back.
        return std::vector<std::wstring>{folder + L"\\x.txt"};
    };
    hooks.saveFile = [](HWND, const std::wstring& name, const std::wstring& title, const std::wstring& filterName,
                        const std::wstring& pattern, const std::wstring& extension, const std::wstring& folder) {
        g_calls.push_back(name + L"|" + title + L"|" + filterName + L"|" + pattern + L"|" + extension + L"|" + folder);
        return std::wstring(L"C:\\s\\session.ovsession");
    };
    hooks.pickFolder = [](HWND, const std::wstring& folder, const std::wstring& title) {
        g_calls.push_back(folder + L"|" + title);
        return std::wstring(L"C:\\picked");
    };
    hooks.chooseFont = [](HWND, std::wstring& face, int& size) {
        // Records the values that came in before they are overwritten, which checks both
        // directions of the two references.
        g_calls.push_back(face + L"|" + std::to_wstring(size));
        face = L"Courier New";
        size = 120;
        return true;
    };
    hooks.prompt = [](HWND, const std::wstring& title, const std::wstring& text, std::wstring& value) {
        g_calls.push_back(title + L"|" + text + L"|" + value);
        value = L"typed";
        return true;
    };
    hooks.showText = [](HWND, const std::wstring& title, const std::wstring& text) { g_calls.push_back(title + L"|" + text); };
    hooks.about = [](HWND) { g_calls.push_back(L"about"); };
    dialogs::SetHooksForTests(&hooks);
    EXPECT_EQ(dialogs::Ask(nullptr, L"Q", L"", {L"a", L"b"}), 1);
    dialogs::ShowError(nullptr, L"E", L"why");
    dialogs::ShowInfo(nullptr, L"I", L"");
    std::optional<Encoding> encoding;
    // The path is made of the folder passed in and the hook's file name, so it shows that the
    // argument and the result both pass through.
    EXPECT_EQ(dialogs::OpenFiles(nullptr, L"C:\\d", true, &encoding), (std::vector<std::wstring>{L"C:\\d\\x.txt"}));
    EXPECT_EQ(encoding, (Encoding{1252, false}));
    EXPECT_EQ(dialogs::SaveFile(nullptr, L"session.ovsession", L"Save Session", L"Orvane session", L"*.ovsession",
                                L"ovsession", L""),
              L"C:\\s\\session.ovsession");
    EXPECT_EQ(dialogs::PickFolder(nullptr, L"C:\\start", L"Open Folder as Workspace"), L"C:\\picked");
    std::wstring face = L"Consolas";
    int size = 105;
    EXPECT_TRUE(dialogs::ChooseFont(nullptr, face, size));
    EXPECT_EQ(face, L"Courier New");
    EXPECT_EQ(size, 120);
    std::wstring value = L"old";
    EXPECT_TRUE(dialogs::Prompt(nullptr, L"T", L"L", value));
    EXPECT_EQ(value, L"typed");
    dialogs::ShowText(nullptr, L"Title", L"Body");
    dialogs::About(nullptr);
    // The hooks are a local variable, so they are taken off before the test ends. Left in place,
    // they would also answer for the tests that show real dialogs.
    dialogs::SetHooksForTests(nullptr);
    // One entry for each call, in the order made, except OpenFiles, whose hook records nothing.
    // The session entry ends in a bar because its folder was empty, and "I|" likewise has an empty
    // content.
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"ask:Q", L"error:E|why", L"info:I|",
                                                  L"session.ovsession|Save Session|Orvane session|*.ovsession|ovsession|",
                                                  L"C:\\start|Open Folder as Workspace", L"Consolas|105", L"T|L|old",
                                                  L"Title|Body", L"about"}));
}

// ---- The remembered folder and the encoding choices ----

TEST(FileDialogs, TheRememberedFolderIsTheFolderOfThePath) {
    SettingsFileGuard guard;
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\docs\\a.txt", L"C:\\docs"},
        {L"C:\\a.txt", L"C:\\"},
        {L"D:/notes/b.md", L"D:/notes"},
        {L"E:/c.md", L"E:/"},
        {L"\\\\server\\share\\f.txt", L"\\\\server\\share"},
        {L"plain.txt", L""},
    };
    // The separator before the file name is dropped except at a drive root: "C:\docs\a.txt" gives
    // "C:\docs", but "C:\a.txt" keeps "C:\", because "C:" alone means the drive's current folder.
    // Forward slashes are handled alike and stay as written.
    for (const Case& c : cases) {
        // Puts a known value in first, so the empty result for "plain.txt" shows that the entry
        // was overwritten and not merely missing.
        SettingsFile.SetString(L"Dialogs", L"LastDir", L"before");
        dialogs::RememberFolder(c.path);
        EXPECT_EQ(dialogs::LastFolder(), c.folder) << ToUtf8(c.path);
        // Kept in the settings file itself, whatever case the section is written in.
        EXPECT_EQ(SettingsFile.GetString(L"dialogs", L"lastdir", L"?"), c.folder);
    }
    SettingsFile.RemoveSection(L"Dialogs");
    // Without the section the answer is an empty string, not an error.
    EXPECT_EQ(dialogs::LastFolder(), L"");
}

TEST(FileDialogs, OnlyEncodingsWithoutAScriptGroupAreOffered) {
    const auto& list = EncodingList();
    // Each pair is a code page and whether a byte order mark is written: UTF-8 first, then UTF-16
    // and UTF-32. The order counts, since a box item is turned into an encoding by its position.
    std::vector<Encoding> expected = {{65001, false}, {65001, true}, {1200, true},  {1201, true},
                                      {1200, false},  {1201, false}, {12000, true}, {12001, true}};
    const UINT ansi = GetACP(), oem = GetOEMCP();
    // The system's own code pages follow, each once. With 1252 and 437 the list has ten entries,
    // with the same page for both it has nine, and a page that is already UTF-8 is not added
    // again.
    if (ansi != 65001) expected.push_back({ansi, false});
    if (oem != ansi && oem != 65001) expected.push_back({oem, false});
    std::vector<Encoding> offered;
    for (int index : dialogs::EncodingChoices()) {
        // The choices are indexes into EncodingList, so the range is checked before they are used
        // to read it.
        ASSERT_GE(index, 0);
        ASSERT_LT(static_cast<size_t>(index), list.size());
        EXPECT_TRUE(list[static_cast<size_t>(index)].group.empty());
        offered.push_back(list[static_cast<size_t>(index)].encoding);
    }
    EXPECT_EQ(offered, expected);
    ASSERT_LT(offered.size(), list.size());  // the named code pages are left out

    // The open dialog's box: "Auto-detect" first, then one item per offered encoding.
    const std::vector<std::wstring> items = dialogs::EncodingBoxChoices();
    ASSERT_EQ(items.size(), offered.size() + 1);
    EXPECT_EQ(items[0], L"Auto-detect");
    // Item 1 is the first row of the list, because "Auto-detect" takes place 0 and moves the
    // others down by one.
    EXPECT_EQ(items[1], Tr(list[0].label.c_str()));
    const int last = static_cast<int>(offered.size());
    struct Case {
        int item;
        std::optional<Encoding> encoding;
    } cases[] = {
        {-1, std::nullopt},           {0, std::nullopt},
        {1, Encoding{65001, false}},  {2, Encoding{65001, true}},
        {8, Encoding{12001, true}},   {last, offered.back()},
        {last + 1, std::nullopt},
    };
    // Item n stands for offered entry n - 1, so item 8 is the eighth, UTF-32 big-endian with a
    // mark. No selection (-1), "Auto-detect" (0) and an item past the end give no encoding.
    for (const Case& c : cases) EXPECT_EQ(dialogs::OpenBoxEncoding(c.item), c.encoding) << "item " << c.item;
}

// ---- Save As of a document ----

Language MakeLanguage(const wchar_t* name, const char* lexer, std::vector<std::wstring> extensions) {
    Language language;
    language.displayName = name;
    language.lexer = lexer;
    language.extensions = std::move(extensions);
    return language;
}

TEST(FileDialogs, SaveAsOffersTheLanguagesFilterAndExtension) {
    // The documents below point at these languages, so they have to live as long as the loop.
    const Language cpp = MakeLanguage(L"C++", "cpp", {L"cpp", L"h", L"hpp"});
    const Language noExtensions = MakeLanguage(L"Makefile", "makefile", {});
    const Language plain = MakeLanguage(L"Normal Text", "", {L"txt"});
    const dialogs::FileFilter text{L"Text files (*.txt)", L"*.txt"}, all{L"All files (*.*)", L"*.*"};
    struct Case {
        const char* name;
        const Language* language;
        std::vector<dialogs::FileFilter> filters;
        const wchar_t* extension;
    } cases[] = {
        {"a language", &cpp, {{L"C++ (*.cpp;*.h;*.hpp)", L"*.cpp;*.h;*.hpp"}, text, all}, L"cpp"},
        {"no extensions", &noExtensions, {text, all}, L"txt"},
        {"plain text", &plain, {text, all}, L"txt"},
        {"no language", nullptr, {text, all}, L"txt"},
    };
    // A language with extensions puts its own filter in front, and its first extension becomes the
    // default, "cpp" out of cpp, h and hpp. Without a language, without extensions or for plain
    // text only the two general filters remain, with "txt", so the text filter does not appear
    // twice.
    for (const Case& c : cases) {
        Document doc;
        doc.language = c.language;
        const dialogs::SaveAsSetup setup = dialogs::SaveAsSetupFor(doc);
        EXPECT_EQ(setup.filters, c.filters) << c.name;
        EXPECT_EQ(setup.defaultExtension, c.extension) << c.name;
    }
}

TEST(FileDialogs, AnUntitledNameLosesTheCharactersFilesCannotHave) {
    struct Case {
        const wchar_t* name;
        const wchar_t* safe;
    } cases[] = {
        {L"Untitled 3", L"Untitled 3"},
        {L"Report: 5/6", L"Report_ 5_6"},
        {L"a\\b*c?d\"e<f>g|h", L"a_b_c_d_e_f_g_h"},
        {L"tab\there\x1F", L"tab_here_"},
        {L"caf\u00E9 \u4E2D", L"caf\u00E9 \u4E2D"},
    };
    // Each forbidden or control character becomes one underscore, so the length stays the same:
    // "Report: 5/6" turns into "Report_ 5_6". Spaces and letters outside ASCII are kept.
    for (const Case& c : cases) EXPECT_EQ(dialogs::SafeFileName(c.name), c.safe) << ToUtf8(c.name);
}

// The Save As window's stand-in: what it was shown, and the item it chooses.
struct SaveAsWindow {
    dialogs::SaveAsSetup shown;
    // An empty answer means the window was cancelled.
    std::wstring answer;
    int choose = -1;  // -1 keeps the selected item
} g_window;

std::wstring SaveAsStandIn(HWND, const std::wstring&, const dialogs::SaveAsSetup& setup, int& item) {
    // Copies the setup, because the test looks at it after the call has returned.
    g_window.shown = setup;
    // `item` arrives as the selected row and is changed only when the test asks for it, like a
    // user who leaves the box alone or picks another row.
    if (g_window.choose >= 0) item = g_window.choose;
    return g_window.answer;
}

// The first row of the encoding list that belongs to a script group (so is never offered).
const EncodingChoice& NamedCodePage() {
    for (const EncodingChoice& choice : EncodingList())
        if (!choice.group.empty()) return choice;
    // Keeps the function returning a real row even if no row has a group. The test that uses it
    // asserts that the group is not empty before relying on it.
    return EncodingList().back();
}

TEST(FileDialogs, SaveAsOfAnUntitledDocumentStartsAtTheRememberedFolder) {
    SettingsFileGuard guard;
    testsupport::TempDir dir;
    // An untitled document has no folder of its own, so this one has to show up in the setup.
    SettingsFile.SetString(L"Dialogs", L"LastDir", dir.Path());
    dialogs::Hooks hooks;
    hooks.saveDocumentAs = SaveAsStandIn;
    dialogs::SetHooksForTests(&hooks);

    auto doc = std::make_unique<Document>();
    doc->untitledNumber = 4;
    doc->encoding = Encoding{65001, false};
    g_window = {};
    g_window.answer = dir / L"sub\\notes.txt";
    EXPECT_EQ(dialogs::SaveDocumentAs(nullptr, doc.get(), L"Save As"), g_window.answer);
    EXPECT_EQ(g_window.shown.fileName, Format(L"Untitled {0}", 4));
    EXPECT_EQ(g_window.shown.folder, dir.Path());
    EXPECT_EQ(g_window.shown.encodings.size(), dialogs::EncodingChoices().size());
    EXPECT_EQ(g_window.shown.selected, 0);  // UTF-8
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));
    // The folder of the chosen path is remembered, not the one the window started in.
    EXPECT_EQ(dialogs::LastFolder(), dir / L"sub");

    // A virtual document's title with a colon and a slash; cancelled, nothing is remembered.
    doc->title = L"Diff: a/b";
    g_window.answer.clear();
    EXPECT_EQ(dialogs::SaveDocumentAs(nullptr, doc.get(), L"Save As"), L"");
    EXPECT_EQ(g_window.shown.fileName, L"Diff_ a_b");
    // Still the folder of the save before, since a cancelled window changes nothing.
    EXPECT_EQ(dialogs::LastFolder(), dir / L"sub");

    // A document with a path starts in its folder with its name, a drive root keeping its backslash.
    doc->title.clear();
    // A document's own path goes before the remembered folder, which still names the temporary one
    // here.
    doc->path = L"C:\\readme.md";
    g_window.answer = L"C:\\readme.md";
    dialogs::SaveDocumentAs(nullptr, doc.get(), L"Save As");
    EXPECT_EQ(g_window.shown.folder, L"C:\\");
    EXPECT_EQ(g_window.shown.fileName, L"readme.md");
    dialogs::SetHooksForTests(nullptr);
}

TEST(FileDialogs, SaveAsShowsAnEncodingThatIsNotOfferedAsAnExtraLastItem) {
    SettingsFileGuard guard;
    dialogs::Hooks hooks;
    hooks.saveDocumentAs = SaveAsStandIn;
    dialogs::SetHooksForTests(&hooks);
    const std::vector<int> choices = dialogs::EncodingChoices();
    const size_t offered = choices.size();
    const EncodingChoice& named = NamedCodePage();
    ASSERT_FALSE(named.group.empty());
    // UTF-32 without a mark; the list has only the form with one, so this is a different encoding
    // and not a spelling of the listed one.
    const Encoding utf32NoMark{12000, false};  // not in the list at all
    ASSERT_EQ(EncodingIndex(utf32NoMark), -1);
    // The position among the offered items, not the index in EncodingList, because the box counts
    // only what it offers.
    const int ansiItem = static_cast<int>(
        std::find(choices.begin(), choices.end(), EncodingIndex(Encoding{GetACP(), false})) - choices.begin());
    // If the search found nothing, the position would equal the count and name the extra item, so
    // this has to hold before the table uses it.
    ASSERT_LT(static_cast<size_t>(ansiItem), offered);
    struct Case {
        const char* name;
        Encoding held;
        bool binary;
        const std::wstring extraLabel;  // empty: none
        int choose;                     // -1 keeps the selected item
        Encoding after;
        bool binaryAfter;
    } cases[] = {
        {"named code page kept", named.encoding, true, Tr(named.label.c_str()), -1, named.encoding, true},
        {"named code page to UTF-8", named.encoding, true, Tr(named.label.c_str()), 0, Encoding{65001, false}, false},
        {"unlisted encoding kept", utf32NoMark, false, CodePageName(12000), -1, utf32NoMark, false},
        {"same encoding, binary kept", Encoding{GetACP(), false}, true, L"", -1, Encoding{GetACP(), false}, true},
        {"another offered one, same name", Encoding{GetACP(), false}, true, L"", 1, Encoding{65001, true}, false},
        {"UTF-8 to ANSI", Encoding{65001, false}, true, L"", ansiItem, Encoding{GetACP(), false}, false},
    };
    // The binary flag goes only when the encoding really changes. A kept named code page stays
    // binary, while item 0 turns it into UTF-8 and clears the flag. Moving from UTF-8 to the ANSI
    // page clears it too, although the path is the same.
    for (const Case& c : cases) {
        Document doc;
        doc.path = L"C:\\data\\file.dat";
        doc.encoding = c.held;
        doc.binary = c.binary;
        g_window = {};
        // The answer is the document's own path, so a difference afterwards can only come from the
        // encoding item.
        g_window.answer = doc.path;
        g_window.choose = c.choose;
        EXPECT_EQ(dialogs::SaveDocumentAs(nullptr, &doc, L"Save As"), doc.path) << c.name;
        const auto& items = g_window.shown.encodings;
        if (c.extraLabel.empty()) {
            EXPECT_EQ(items.size(), offered) << c.name;
        } else {
            // Ends the test on a wrong count, because the lines below read the last item and
            // expect it to be the extra one.
            ASSERT_EQ(items.size(), offered + 1) << c.name;
            EXPECT_EQ(items.back(), c.extraLabel) << c.name;
            // Positions start at 0, so the extra item after the offered ones has the position
            // `offered`, and it is selected because it is the encoding the document holds.
            EXPECT_EQ(g_window.shown.selected, static_cast<int>(offered)) << c.name;
        }
        EXPECT_EQ(doc.encoding, c.after) << c.name;
        EXPECT_EQ(doc.binary, c.binaryAfter) << c.name;
    }
    dialogs::SetHooksForTests(nullptr);
}

// ---- The real item dialogs ----

// Types the name into a file dialog, picks item `encodingItem` of its encoding box (the box with
// `boxItems` items; -1 for none) and presses the button.
std::function<void(HWND)> TypeAndPress(const std::wstring& name, WPARAM button, int encodingItem = -1,
                                       size_t boxItems = 0, int* boxFound = nullptr) {
    // Captures by value, so the name stays valid after this function returns. `boxFound` is copied
    // only as a pointer, and the caller's variable has to live until the dialog has ended.
    return [=](HWND dialog) {
        // The box is recognised by its number of items, which tells the encoding list from the
        // dialog's other combo boxes.
        HWND box = FindChild(dialog, L"ComboBox", [&](HWND c) {
            return SendMessageW(c, CB_GETCOUNT, 0, 0) == static_cast<LRESULT>(boxItems);
        });
        // -2 means no such box was found, which differs from -1, the answer of a box with nothing
        // selected.
        if (boxFound) *boxFound = box ? static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0)) : -2;
        if (box && encodingItem >= 0) {
            // CB_SETCURSEL sends no notification, so the change is announced to the parent by
            // hand. Without it the dialog would not learn of the new selection.
            SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(encodingItem), 0);
            SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(box));
        }
        // Other edit boxes are passed over by their id. If none has it, the name is left out and
        // only the button is pressed.
        if (HWND edit = FindChild(dialog, L"Edit", [](HWND c) { return GetDlgCtrlID(c) == 1152; }))
            SetWindowTextW(edit, name.c_str());
        // Posted, so the watcher can return while the dialog closes.
        PostMessageW(dialog, WM_COMMAND, button, 0);
    };
}

TEST(FileDialogs, OpenGivesTheChosenFileAndRemembersItsFolder) {
    SettingsFileGuard guard;
    testsupport::TempDir dir;
    const std::wstring file = dir / L"a.txt";
    WriteWholeFile(file, "text");
    // The remembered folder is gone: the dialog opens where it likes, and nothing is reported.
    SettingsFile.SetString(L"Dialogs", L"LastDir", dir / L"gone");
    // One more than the offered encodings because of "Auto-detect"; TypeAndPress finds the box by
    // this number.
    const size_t boxItems = dialogs::EncodingBoxChoices().size();
    struct Case {
        const char* name;
        int item;  // -1: left on "Auto-detect"
        std::optional<Encoding> encoding;
    } cases[] = {
        {"auto-detect", -1, std::nullopt},
        {"UTF-16 LE BOM", 3, Encoding{1200, true}},
    };
    // Item 3 is the third offered encoding, code page 1200 with a mark, since item 0 is
    // "Auto-detect". Left alone, the box gives no encoding.
    for (const Case& c : cases) {
        std::vector<std::wstring> paths;
        std::optional<Encoding> encoding;
        // Differs from both -2 (no box) and -1 (no selection), so a watcher that did not get that
        // far can be told apart.
        int selectedAtStart = -3;
        ASSERT_TRUE(RunActed([&] { paths = dialogs::OpenFiles(nullptr, L"", false, &encoding); },
                             TypeAndPress(file, IDOK, c.item, boxItems, &selectedAtStart)))
            << c.name;
        EXPECT_EQ(paths, std::vector<std::wstring>{file}) << c.name;
        EXPECT_EQ(selectedAtStart, 0) << c.name;  // "Auto-detect"
        EXPECT_EQ(encoding, c.encoding) << c.name;
        EXPECT_EQ(dialogs::LastFolder(), dir.Path()) << c.name;
        // Goes back to the missing folder, so the next case has to remember the real one anew, and
        // the cancelled run below starts from a known value.
        SettingsFile.SetString(L"Dialogs", L"LastDir", dir / L"gone");
    }
    // Cancelled: nothing comes back and nothing is remembered.
    std::vector<std::wstring> paths{L"x"};
    // No encoding pointer is passed here, so the dialog also has to work for a caller that does
    // not ask for one.
    ASSERT_TRUE(RunActed([&] { paths = dialogs::OpenFiles(nullptr, dir.Path(), true, nullptr); },
                         TypeAndPress(file, IDCANCEL)));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(dialogs::LastFolder(), dir / L"gone");
}

TEST(FileDialogs, TheSaveDialogsGiveThePathTypedAndTheEncodingChosen) {
    SettingsFileGuard guard;
    testsupport::TempDir dir;
    // The default extension is added to a name typed without one; SaveFile remembers nothing.
    SettingsFile.SetString(L"Dialogs", L"LastDir", L"C:\\");
    std::wstring path;
    // The name "mine" has no extension, so "ovsession" is added. The folder comes from the
    // argument and not from the remembered "C:\".
    ASSERT_TRUE(RunActed(
        [&] {
            path = dialogs::SaveFile(nullptr, L"session.ovsession", L"Save Session", L"Orvane session", L"*.ovsession",
                                     L"ovsession", dir.Path());
        },
        TypeAndPress(L"mine", IDOK)));
    EXPECT_EQ(path, dir / L"mine.ovsession");
    EXPECT_EQ(dialogs::LastFolder(), L"C:\\");

    const std::vector<int> offered = dialogs::EncodingChoices();
    const int ansiItem =
        static_cast<int>(std::find(offered.begin(), offered.end(), EncodingIndex(Encoding{GetACP(), false})) -
                         offered.begin());
    ASSERT_LT(static_cast<size_t>(ansiItem), offered.size());
    struct Case {
        WPARAM button;
        const wchar_t* result;
        Encoding after;
        bool binaryAfter;
    } cases[] = {
        {IDOK, L"y.txt", Encoding{GetACP(), false}, false},
        {IDCANCEL, L"", Encoding{65001, false}, true},  // cancelled: the choice in the box is dropped
    };
    // Both cases pick the ANSI item before pressing the button. OK moves it into the document and
    // clears the binary flag; Cancel leaves UTF-8 and the flag as they were.
    for (const Case& c : cases) {
        Document doc;
        doc.path = dir / L"x.txt";
        doc.encoding = Encoding{65001, false};
        doc.binary = true;
        int selectedAtStart = -3;
        ASSERT_TRUE(RunActed([&] { path = dialogs::SaveDocumentAs(nullptr, &doc, L"Save As"); },
                             TypeAndPress(L"y.txt", c.button, ansiItem, offered.size(), &selectedAtStart)));
        // A cancelled dialog gives an empty string, so the folder is joined only to a result that
        // is not empty.
        EXPECT_EQ(path, *c.result ? dir / c.result : std::wstring());
        EXPECT_EQ(selectedAtStart, 0);  // the document's UTF-8
        EXPECT_EQ(doc.encoding, c.after) << c.button;
        EXPECT_EQ(doc.binary, c.binaryAfter) << c.button;
    }
    // Set by the first case, replacing "C:\"; the cancelled one did not touch it.
    EXPECT_EQ(dialogs::LastFolder(), dir.Path());
}

TEST(FileDialogs, ThePickedFolderComesBackAndCancelGivesNothing) {
    testsupport::TempDir dir;
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    // A value neither run should give, so the result has to come from the call.
    std::wstring folder = L"unchanged";
    ASSERT_TRUE(RunActed([&] { folder = dialogs::PickFolder(nullptr, dir.Path(), L"Open Folder as Workspace"); },
                         TypeAndPress(dir / L"sub", IDOK)));
    EXPECT_EQ(folder, dir / L"sub");
    ASSERT_TRUE(RunActed([&] { folder = dialogs::PickFolder(nullptr, dir.Path(), L"Open Folder as Workspace"); },
                         TypeAndPress(dir / L"sub", IDCANCEL)));
    // `folder` still held the first pick before this run, so the empty string shows that a cancel
    // replaces the value.
    EXPECT_EQ(folder, L"");
}

// ---- Font dialog ----

TEST(FontDialog, TheStartValueHasTheHeightForTheScreenAndAFaceThatFits) {
    struct Case {
        const wchar_t* face;
        int size;
        int dpi;
        LONG height;
        const wchar_t* startFace;
    } cases[] = {
        {L"Consolas", 105, 96, -14, L"Consolas"},
        {L"Consolas", 120, 96, -16, L"Consolas"},
        {L"Consolas", 105, 144, -21, L"Consolas"},
        {L"A face name that is much too long for it", 100, 96, -13, L"A face name that is much too lo"},
    };
    // The size is in tenths of a point and the height is size / 10 * dpi / 72, rounded: 10.5
    // points at 96 DPI give 14 pixels, at 144 DPI 21, and 10 points give 13.3, so 13. The minus
    // sign asks for the height of the characters without the inner leading.
    for (const Case& c : cases) {
        const LOGFONTW font = dialogs::FontDialogStart(c.face, c.size, c.dpi);
        EXPECT_EQ(font.lfHeight, c.height) << ToUtf8(c.face);
        // A face name holds 31 characters and a closing NUL, so the long name is cut after "lo"
        // and stays terminated.
        EXPECT_STREQ(font.lfFaceName, c.startFace);
        EXPECT_EQ(font.lfWeight, 0);
        EXPECT_EQ(font.lfCharSet, 0);
    }
}

// A scalable screen font of this system (the dialog offers every size of it).
std::wstring SomeTrueTypeFace() {
    // Stays empty when no scalable face is found, which the test checks before it goes on.
    std::wstring face;
    HDC dc = GetDC(nullptr);
    LOGFONTW wanted{};
    // With this character set and no face name, the enumeration goes through the fonts of each
    // character set instead of a single one.
    wanted.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
            // Returning 1 goes on to the next font. Names that begin with "@" are the variants for
            // vertical text and are passed over.
            if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == L'@') return 1;
            *reinterpret_cast<std::wstring*>(data) = font->lfFaceName;
            // Returning 0 ends the enumeration at the first face that fits.
            return 0;
        },
        reinterpret_cast<LPARAM>(&face), 0);
    ReleaseDC(nullptr, dc);
    return face;
}

TEST(FontDialog, OkGivesTheChoiceInTenthsOfAPointAndCancelChangesNothing) {
    const std::wstring installed = SomeTrueTypeFace();
    ASSERT_FALSE(installed.empty());
    // Forty more characters go past the 31 a face name can hold. This name is only used with
    // Cancel, where it has to come back uncut.
    const std::wstring tooLong = installed + std::wstring(40, L'x');
    struct Case {
        std::wstring face;
        WPARAM button;
        bool result;
    } cases[] = {{installed, IDOK, true}, {installed, IDCANCEL, false}, {tooLong, IDCANCEL, false}};
    for (const Case& c : cases) {
        std::wstring face = c.face;
        int size = 120;
        // Starts as the opposite of what is expected, so the call has to write it.
        bool result = !c.result;
        // The button is pressed without changing a choice, so OK gives back the face and the 12
        // points the dialog started with. This shows that the size survives the way to pixels and
        // back as 120 tenths.
        ASSERT_TRUE(RunActed([&] { result = dialogs::ChooseFont(nullptr, face, size); },
                             [&](HWND dialog) {
                                 PostMessageW(dialog, WM_COMMAND, c.button, 0);
                             }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(size, 120);
    }
}

// ---- Default apps ----

TEST(DefaultApps, TheAddressPointsAtTheProgramsEntryWhereWindowsAllowsIt) {
    struct Case {
        const char* name;
        // Given as text, as the environment reports it; an empty one counts like a build that is
        // too old.
        const wchar_t* build;
        const wchar_t* aumid;
        bool portable;
        // An empty string means that the program is not registered for the user; the next field
        // says the same for the machine.
        const wchar_t* user;
        const wchar_t* machine;
        const wchar_t* address;
    } cases[] = {
        {"Windows 7", L"7601", L"Orvane_1!App", false, L"x", L"x", L"ms-settings:defaultapps"},
        {"Windows 10", L"19045", L"", false, L"x", L"", L"ms-settings:defaultapps"},
        {"no build", L"", L"", false, L"x", L"", L"ms-settings:defaultapps"},
        {"last build before 11", L"21999", L"Orvane_1!App", false, L"", L"", L"ms-settings:defaultapps"},
        {"package", L"22000", L"Orvane.Editor_8wekyb3d8bbwe!App", false, L"", L"",
         L"ms-settings:defaultapps?registeredAUMID=Orvane.Editor_8wekyb3d8bbwe%21App"},
        {"package, odd characters", L"22631", L"a-b~c d/", true, L"x", L"x",
         L"ms-settings:defaultapps?registeredAUMID=a-b~c%20d%2F"},
        {"registered for the user", L"22631", L"", false, L"Software\\Orvane\\Capabilities", L"x",
         L"ms-settings:defaultapps?registeredAppUser=Orvane"},
        {"registered for the machine", L"26100", L"", false, L"", L"Software\\Orvane\\Capabilities",
         L"ms-settings:defaultapps?registeredAppMachine=Orvane"},
        {"portable", L"22631", L"", true, L"x", L"x", L"ms-settings:defaultapps"},
        {"not registered", L"22631", L"", false, L"", L"", L"ms-settings:defaultapps"},
    };
    // Builds below 22000 get the plain address, so 21999 does and 22000 does not. From there a
    // package id comes first, even for a portable copy; then portable gives the plain address;
    // then the user's registration goes before the machine's. In the id "!" becomes %21, a space
    // %20 and "/" %2F, while "-", "~", "." and "_" stay.
    for (const Case& c : cases) {
        dialogs::DefaultAppsEnv env;
        // The functions hold references to the current row, so the environment is made anew in
        // each round and used only inside it.
        env.currentBuild = [&] { return std::wstring(c.build); };
        env.appUserModelId = [&] { return std::wstring(c.aumid); };
        env.portable = [&] { return c.portable; };
        env.registeredApp = [&](bool machine) { return std::wstring(machine ? c.machine : c.user); };
        EXPECT_EQ(dialogs::DefaultAppsAddress(env), c.address) << c.name;
    }
    // This machine: Wine reports build 7601 and runs no package.
    EXPECT_EQ(dialogs::DefaultAppsAddress(dialogs::SystemDefaultAppsEnv()).substr(0, 23), L"ms-settings:defaultapps");
}

}  // namespace
