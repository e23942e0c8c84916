// The task dialogs shown for real under Wine: a watcher thread finds the box, reads its texts and
// presses a button; the value each function gives back is checked. The test hooks are checked too.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/TextDialogs.h"
#include "document/Document.h"
#include "support/TestSupport.h"

namespace {

struct Shown {
    HWND dialog = nullptr;
    std::wstring caption;
    std::vector<std::wstring> texts;  // of every child window
};

// The visible dialog box of the thread, or null.
HWND VisibleDialogOf(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t cls[64] = {};
            GetClassNameW(window, cls, 64);
            if (!IsWindowVisible(window) || wcscmp(cls, L"#32770") != 0) return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs `show` on this thread while a watcher waits for its box, notes it and answers with `answer`
// (a WM_COMMAND id posted to the box). False when no box appeared.
bool RunAnswered(const std::function<void()>& show, WPARAM answer, Shown& shown) {
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            Sleep(50);
            HWND found = VisibleDialogOf(thread);
            if (!found) continue;
            if (!shown.dialog) {
                shown.dialog = found;
                wchar_t caption[256] = {};
                GetWindowTextW(found, caption, 256);
                shown.caption = caption;
                EnumChildWindows(
                    found,
                    [](HWND child, LPARAM data) -> BOOL {
                        wchar_t text[512] = {};
                        GetWindowTextW(child, text, 512);
                        if (*text) reinterpret_cast<Shown*>(data)->texts.push_back(text);
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&shown));
            }
            PostMessageW(found, WM_COMMAND, answer, 0);
            Sleep(200);
        }
    });
    show();
    done = true;
    watcher.join();
    return shown.dialog != nullptr;
}

// Runs `show` on this thread while a watcher waits for its dialog and, once, hands it to `act` (on the
// watcher's thread). False when no dialog appeared.
bool RunActed(const std::function<void()>& show, const std::function<void(HWND)>& act) {
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    bool seen = false;
    std::thread watcher([&] {
        while (!done) {
            Sleep(30);
            HWND found = VisibleDialogOf(thread);
            if (!found || seen) continue;
            seen = true;
            act(found);
        }
    });
    show();
    done = true;
    watcher.join();
    return seen;
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool HasText(const Shown& shown, const std::wstring& text) {
    for (const std::wstring& t : shown.texts)
        if (t.find(text) != std::wstring::npos) return true;
    return false;
}

TEST(DialogsTest, AskAnswersWithTheIndexOfTheChosenButton) {
    struct Case {
        WPARAM pressed;
        int expected;
    } cases[] = {{100, 0}, {101, 1}, {102, 2}, {IDCANCEL, -1}};
    for (const Case& c : cases) {
        int answer = -99;
        Shown shown;
        ASSERT_TRUE(RunAnswered(
            [&] { answer = dialogs::Ask(nullptr, L"Keep the file?", L"It changed.", {L"Keep", L"Drop", L"Later"}); },
            c.pressed, shown));
        EXPECT_EQ(answer, c.expected) << "button " << c.pressed;
        EXPECT_EQ(shown.caption, L"Orvane");
        EXPECT_TRUE(HasText(shown, L"Keep the file?"));
        // A push button of its own per text: a task dialog, not the message-box stand-in.
        EXPECT_NE(std::find(shown.texts.begin(), shown.texts.end(), L"Drop"), shown.texts.end());
    }
}

TEST(DialogsTest, MessageBoxesShowTheirTextsAndReturnWhenClosed) {
    Shown shown;
    ASSERT_TRUE(RunAnswered([] { dialogs::ShowError(nullptr, L"Could not open a.txt", L"Access is denied."); },
                            IDOK, shown));
    EXPECT_EQ(shown.caption, L"Orvane");
    EXPECT_TRUE(HasText(shown, L"Could not open a.txt"));
    EXPECT_TRUE(HasText(shown, L"Access is denied."));

    Shown info;
    ASSERT_TRUE(RunAnswered([] { dialogs::ShowInfo(nullptr, L"All done", L""); }, IDOK, info));
    EXPECT_TRUE(HasText(info, L"All done"));
}

TEST(DialogsTest, HooksAnswerInPlaceOfTheDialogs) {
    static std::vector<std::wstring> seen;
    seen.clear();
    const dialogs::Hooks hooks = {
        [](HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>& buttons) {
            seen.push_back(instruction);
            return static_cast<int>(buttons.size()) - 1;
        },
        [](dialogs::MessageKind kind, HWND, const std::wstring& instruction, const std::wstring& content) {
            seen.push_back((kind == dialogs::MessageKind::Error ? L"error:" : L"info:") + instruction + L"|" + content);
        },
        [](HWND, const std::wstring& folder, bool, std::optional<Encoding>* encoding) {
            if (encoding) *encoding = Encoding{1252, false};
            return std::vector<std::wstring>{folder + L"\\x.txt"};
        },
    };
    dialogs::SetHooksForTests(&hooks);
    EXPECT_EQ(dialogs::Ask(nullptr, L"Q", L"", {L"a", L"b"}), 1);
    dialogs::ShowError(nullptr, L"E", L"why");
    dialogs::ShowInfo(nullptr, L"I", L"");
    std::optional<Encoding> encoding;
    EXPECT_EQ(dialogs::OpenFiles(nullptr, L"C:\\d", true, &encoding), (std::vector<std::wstring>{L"C:\\d\\x.txt"}));
    EXPECT_EQ(encoding, (Encoding{1252, false}));
    dialogs::SetHooksForTests(nullptr);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Q", L"error:E|why", L"info:I|"}));
}

TEST(DialogsTest, PromptGivesBackTheEditedValueOnlyOnOk) {
    struct Case {
        WPARAM pressed;
        const wchar_t* typed;
        bool result;
        const wchar_t* value;
    } cases[] = {
        {IDOK, L"renamed.txt", true, L"renamed.txt"},
        {IDOK, L"", true, L""},
        {IDCANCEL, L"ignored", false, L"start.txt"},
    };
    for (const Case& c : cases) {
        std::wstring value = L"start.txt";
        bool result = !c.result;
        std::wstring caption, label, initial;
        ASSERT_TRUE(RunActed([&] { result = dialogs::Prompt(nullptr, L"Rename", L"New file name:", value); },
                             [&](HWND dialog) {
                                 caption = WindowText(dialog);
                                 label = WindowText(GetDlgItem(dialog, dialogs::kPromptText));
                                 HWND edit = GetDlgItem(dialog, dialogs::kPromptEdit);
                                 initial = WindowText(edit);
                                 SetWindowTextW(edit, c.typed);
                                 PostMessageW(dialog, WM_COMMAND, c.pressed, 0);
                             }));
        EXPECT_EQ(result, c.result) << c.pressed;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(caption, L"Rename");
        EXPECT_EQ(label, L"New file name:");
        EXPECT_EQ(initial, L"start.txt");
    }
}

// A text longer than the prompt's width widens it, and one longer than the widest prompt wraps onto
// more lines above the field; the whole text stays visible.
TEST(DialogsTest, PromptFitsItsText) {
    const std::wstring texts[] = {
        L"New file name:",
        L"Line number (1 - 12345). Use line:column to jump to a column:",
        std::wstring(L"A rather long explanation of what to type. ") + L"It goes on and on, well past the widest "
            L"prompt, so that it has to wrap onto a second and a third line before the field.",
    };
    int lastWidth = 0;
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(ToUtf8(text));
        RECT client{}, label{}, edit{};
        bool fits = false;
        std::wstring value;
        ASSERT_TRUE(RunActed([&] { dialogs::Prompt(nullptr, L"Prompt", text, value); },
                             [&](HWND dialog) {
                                 GetClientRect(dialog, &client);
                                 HWND labelWindow = GetDlgItem(dialog, dialogs::kPromptText);
                                 GetWindowRect(labelWindow, &label);
                                 GetWindowRect(GetDlgItem(dialog, dialogs::kPromptEdit), &edit);
                                 auto font = reinterpret_cast<HFONT>(SendMessageW(labelWindow, WM_GETFONT, 0, 0));
                                 FontDc dc(labelWindow, font);
                                 RECT need{0, 0, label.right - label.left, 0};
                                 DrawTextW(dc.Dc(), text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                                 fits = need.bottom <= label.bottom - label.top &&
                                        need.right <= label.right - label.left;
                                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                             }));
        EXPECT_TRUE(fits);
        EXPECT_GE(edit.top, label.bottom);
        EXPECT_GE(client.right, lastWidth);
        EXPECT_LE(client.right, MulDiv(640, static_cast<int>(GetDpiForSystem()), 96));
        lastWidth = client.right;
    }
}

TEST(DialogsTest, ShowTextShowsTheTextReadOnlyAndCopiesIt) {
    SetClipboardText(nullptr, L"before");
    std::wstring caption, shown;
    LONG_PTR style = 0;
    ASSERT_TRUE(RunActed([] { dialogs::ShowText(nullptr, L"Keyboard Shortcuts", L"first line\nsecond\r\nthird"); },
                         [&](HWND dialog) {
                             caption = WindowText(dialog);
                             HWND edit = GetDlgItem(dialog, dialogs::kShowTextEdit);
                             shown = WindowText(edit);
                             style = GetWindowLongPtrW(edit, GWL_STYLE);
                             PostMessageW(dialog, WM_COMMAND, dialogs::kShowTextCopy, 0);
                             PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                         }));
    EXPECT_EQ(caption, L"Keyboard Shortcuts");
    EXPECT_EQ(shown, L"first line\r\nsecond\r\nthird");
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_EQ(GetClipboardText(nullptr), L"first line\r\nsecond\r\nthird");
}

TEST(DialogsTest, LineBreaksBecomeCrLf) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"a\nb", L"a\r\nb"}, {L"a\r\nb", L"a\r\nb"}, {L"a\rb\n", L"a\r\nb\r\n"}, {L"\n\r\n\r", L"\r\n\r\n\r\n"}, {L"", L""}};
    for (const Case& c : cases) EXPECT_EQ(dialogs::WithCrLf(c.in), c.out);
}

// What the hooks of the other dialogs were given.
std::vector<std::wstring> g_calls;

TEST(DialogsTest, TheOtherDialogsGoThroughTheirHooks) {
    g_calls.clear();
    dialogs::Hooks hooks;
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
    dialogs::SetHooksForTests(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{
                           L"session.ovsession|Save Session|Orvane session|*.ovsession|ovsession|",
                           L"C:\\start|Open Folder as Workspace", L"Consolas|105", L"T|L|old", L"Title|Body", L"about"}));
}

// The save dialog of a document: another encoding chosen with a path is taken and the document is no
// longer binary; the same encoding, or a cancelled dialog, leaves the document as it was.
Encoding g_pick;
std::wstring g_path;
std::wstring g_suggested;

TEST(DialogsTest, SavingADocumentAsAnotherEncodingTakesIt) {
    dialogs::Hooks hooks;
    hooks.saveDocumentAs = [](HWND, const std::wstring&, const std::wstring& suggested, Encoding& encoding) {
        g_suggested = suggested;
        encoding = g_pick;
        return g_path;
    };
    dialogs::SetHooksForTests(&hooks);
    const Encoding utf8{65001, false}, ansi{1252, false}, utf16{1200, true};
    struct Case {
        Encoding picked;
        const wchar_t* path;
        Encoding after;
        bool binaryAfter;
    } cases[] = {
        {ansi, L"C:\\d\\x.txt", ansi, false},
        {utf8, L"C:\\d\\x.txt", utf8, true},
        {utf16, L"", utf8, true},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.path = L"C:\\d\\old.bin";
        doc.encoding = utf8;
        doc.binary = true;
        g_pick = c.picked;
        g_path = c.path;
        EXPECT_EQ(dialogs::SaveDocumentAs(nullptr, &doc, L"Save As"), c.path);
        EXPECT_EQ(g_suggested, L"old.bin");
        EXPECT_EQ(doc.encoding, c.after) << c.picked.codePage;
        EXPECT_EQ(doc.binary, c.binaryAfter) << c.picked.codePage;
    }
    dialogs::SetHooksForTests(nullptr);
}

TEST(DialogsTest, AboutNamesTheProductAndVersion) {
    EXPECT_EQ(dialogs::AboutTitle().rfind(L"Orvane ", 0), 0u);
    EXPECT_NE(dialogs::AboutText().find(L"Copyright"), std::wstring::npos);
    Shown shown;
    ASSERT_TRUE(RunAnswered([] { dialogs::About(nullptr); }, IDOK, shown));
    EXPECT_EQ(shown.caption, L"Orvane");
    EXPECT_TRUE(HasText(shown, dialogs::AboutTitle()));
}

// The first child (at any depth) of the class for which `accept` is true.
HWND FindChild(HWND dialog, const wchar_t* cls, const std::function<bool(HWND)>& accept) {
    struct Search {
        const wchar_t* cls;
        const std::function<bool(HWND)>* accept;
        HWND found;
    } search{cls, &accept, nullptr};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (wcscmp(name, s->cls) != 0 || !(*s->accept)(child)) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Types the name into a file dialog, picks the encoding (an index of EncodingList(), -1 for none)
// and presses the button.
std::function<void(HWND)> TypeAndPress(const std::wstring& name, int encoding, WPARAM button) {
    return [=](HWND dialog) {
        Sleep(200);  // the dialog fills its controls after it shows
        if (encoding >= 0) {
            HWND box = FindChild(dialog, L"ComboBox", [](HWND c) {
                return SendMessageW(c, CB_GETCOUNT, 0, 0) == static_cast<LRESULT>(EncodingList().size());
            });
            if (box) {
                SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(encoding), 0);
                SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(box));
            }
        }
        if (HWND edit = FindChild(dialog, L"Edit", [](HWND c) { return GetDlgCtrlID(c) == 1152; }))
            SetWindowTextW(edit, name.c_str());
        PostMessageW(dialog, WM_COMMAND, button, 0);
    };
}

TEST(DialogsTest, TheSaveDialogsGiveThePathTypedAndTheEncodingChosen) {
    testsupport::TempDir dir;
    // The default extension is added to a name typed without one.
    std::wstring path;
    ASSERT_TRUE(RunActed(
        [&] {
            path = dialogs::SaveFile(nullptr, L"session.ovsession", L"Save Session", L"Orvane session", L"*.ovsession",
                                     L"ovsession", dir.Path());
        },
        TypeAndPress(L"mine", -1, IDOK)));
    EXPECT_EQ(path, dir / L"mine.ovsession");

    const int ansi = EncodingIndex(Encoding{1252, false});
    ASSERT_GE(ansi, 0);
    struct Case {
        WPARAM button;
        const wchar_t* result;
        Encoding after;
        bool binaryAfter;
    } cases[] = {
        {IDOK, L"y.txt", Encoding{1252, false}, false},
        {IDCANCEL, L"", Encoding{65001, false}, true},  // cancelled: the choice in the box is dropped
    };
    for (const Case& c : cases) {
        Document doc;
        doc.path = dir / L"x.txt";
        doc.encoding = Encoding{65001, false};
        doc.binary = true;
        ASSERT_TRUE(RunActed([&] { path = dialogs::SaveDocumentAs(nullptr, &doc, L"Save As"); },
                             TypeAndPress(L"y.txt", ansi, c.button)));
        EXPECT_EQ(path, *c.result ? dir / c.result : std::wstring());
        EXPECT_EQ(doc.encoding, c.after) << c.button;
        EXPECT_EQ(doc.binary, c.binaryAfter) << c.button;
    }
}

TEST(DialogsTest, ThePickedFolderComesBackAndCancelGivesNothing) {
    testsupport::TempDir dir;
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    std::wstring folder = L"unchanged";
    ASSERT_TRUE(RunActed([&] { folder = dialogs::PickFolder(nullptr, dir.Path(), L"Open Folder as Workspace"); },
                         TypeAndPress(dir / L"sub", -1, IDOK)));
    EXPECT_EQ(folder, dir / L"sub");
    ASSERT_TRUE(RunActed([&] { folder = dialogs::PickFolder(nullptr, dir.Path(), L"Open Folder as Workspace"); },
                         TypeAndPress(dir / L"sub", -1, IDCANCEL)));
    EXPECT_EQ(folder, L"");
}

// A scalable screen font of this system (the dialog offers every size of it).
std::wstring SomeTrueTypeFace() {
    std::wstring face;
    HDC dc = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
            if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == L'@') return 1;
            *reinterpret_cast<std::wstring*>(data) = font->lfFaceName;
            return 0;
        },
        reinterpret_cast<LPARAM>(&face), 0);
    ReleaseDC(nullptr, dc);
    return face;
}

TEST(DialogsTest, TheFontDialogKeepsTheSizeInTenthsOfAPoint) {
    const std::wstring installed = SomeTrueTypeFace();
    ASSERT_FALSE(installed.empty());
    struct Case {
        WPARAM button;
        bool result;
    } cases[] = {{IDOK, true}, {IDCANCEL, false}};
    for (const Case& c : cases) {
        std::wstring face = installed;
        int size = 120;
        bool result = !c.result;
        ASSERT_TRUE(RunActed([&] { result = dialogs::ChooseFont(nullptr, face, size); },
                             [&](HWND dialog) {
                                 Sleep(200);
                                 PostMessageW(dialog, WM_COMMAND, c.button, 0);
                             }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(face, installed);
        EXPECT_EQ(size, 120);
    }
}

}  // namespace
