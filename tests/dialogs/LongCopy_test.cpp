// Copy of much text (dialogs/LongCopy.h): the clipboard gets what the editing control's own Copy gives,
// made on a worker while the window answers; Esc leaves the clipboard as it was. And the editor's keys
// of Copy, Undo and Redo reach the forms that keep the window answering.
#include <gtest/gtest.h>

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/Text.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/LongCopy.h"
#include "dialogs/LongEdits.h"
#include "dialogs/Progress.h"
#include "document/TentativeEdit.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"
#include "text/TextTestSupport.h"

namespace {

using testsupport::SendInputOf;

// A text of about that many bytes with what the control's Copy treats its own way: a NUL byte (a space
// on the clipboard), bytes that are no UTF-8, and characters of two, three and four bytes.
std::string Awkward(size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "line " + std::to_string(i) + " caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF\xC3 x\n";
    text[text.size() / 2] = '\0';
    return text;
}

int g_looks = 0;
bool CountLook(int) {
    ++g_looks;
    return false;
}

class LongCopyTest : public texttest::TextWindowTest {
protected:
    void Show(const std::string& text) {
        EditorView& view = View();
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
        view.Call(SCI_APPENDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
        view.Call(SCI_EMPTYUNDOBUFFER);
    }
};

// Edit > Copy of several MiB: the clipboard's text is the control's own, to the unit, while the window's
// thread only waited, answering (the control's Copy of 130 MB held the window for seconds), and it is
// there after the program ends too. Esc while the text is copied out leaves the clipboard as it was.
TEST_F(LongCopyTest, MuchTextIsCopiedAsTheControlCopiesItWhileTheWindowAnswers) {
    // More than one piece copied out of the editor: Esc is taken between them.
    const std::string text = Awkward(size_t{9} << 20);
    Show(text);
    EditorView& view = View();
    view.SetSel(7, static_cast<int64_t>(text.size()) - 5);
    view.Call(SCI_COPY);
    const std::wstring own = GetClipboardText(frame->hwnd);
    ASSERT_GT(own.size(), size_t{4} << 20);
    const struct Case {
        const char* name;
        bool esc;
        bool programEnds;  // before the text is pasted
    } cases[] = {{"nothing pressed", false, false}, {"Esc", true, false}, {"the program ends", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetClipboardText(frame->hwnd, L"before"));
        if (c.esc) PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        g_looks = 0;
        dialogs::SetProgressLookHookForTests(CountLook);
        frame->RunCommand(cmd::EditCopy);
        dialogs::SetProgressLookHookForTests(nullptr);
        if (c.programEnds) dialogs::KeepCopiedText();
        const std::wstring copied = GetClipboardText(frame->hwnd);
        if (c.esc) {
            EXPECT_EQ(copied, L"before");
        } else {
            EXPECT_GT(g_looks, 0) << "the window's thread copied without answering";
            EXPECT_TRUE(copied == own) << copied.size() << " units against " << own.size();
        }
        EXPECT_TRUE(view.Text() == text);
        EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 7);
    }
}

// The editor's keys of Copy (Ctrl+C, Ctrl+Insert), Undo (Ctrl+Z, Alt+Backspace) and Redo (Ctrl+Y), typed,
// reach the forms that keep the window answering: a copy of much text is made by a worker, and the Undo
// and Redo of a command's result of much text put the view where the command found it and left it. No
// key puts a character of its own in the text.
TEST_F(LongCopyTest, TheEditorsKeysOfCopyUndoAndRedoKeepTheWindowAnswering) {
    std::string before, after;
    for (int i = 0; before.size() < (size_t{3} << 20); ++i) before += "a" + std::to_string(i) + "\n";
    for (int i = 0; after.size() < (size_t{5} << 20); ++i) after += "B" + std::to_string(i) + "\n";
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        EditorView& view = View();
        Show(before);
        view.Call(SCI_SETSAVEPOINT);
        view.SetSel(5000, 5000);
        view.Call(SCI_SETFIRSTVISIBLELINE, 300);
        ViewState found;
        view.SaveViewState(found);
        {
            dialogs::Landing landing(view);
            ASSERT_TRUE(landing.Put(0, static_cast<int64_t>(before.size()), after));
        }
        view.SetSel(20, 10);
        ViewState left;
        view.SaveViewState(left);
        ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, view.hwnd), view.hwnd);
        struct Stroke {
            const char* name;
            std::vector<WORD> keys;  // held down in order, then let go in the other
            const std::string* text;  // the text afterwards
            const ViewState* place;  // the view afterwards
        } strokes[] = {
            {"Ctrl+Z", {VK_CONTROL, 'Z'}, &before, &found},
            {"Ctrl+Y", {VK_CONTROL, 'Y'}, &after, &left},
            {"Alt+Backspace", {VK_MENU, VK_BACK}, &before, &found},
            {"Ctrl+Y again", {VK_CONTROL, 'Y'}, &after, &left},
        };
        for (const Stroke& s : strokes) {
            SCOPED_TRACE(s.name);
            std::vector<INPUT> given;
            for (WORD key : s.keys) testsupport::Press(given, key, false);
            for (auto key = s.keys.rbegin(); key != s.keys.rend(); ++key) testsupport::Press(given, *key, true);
            ASSERT_TRUE(SendInputOf(given));
            testsupport::RunLikeTheMainLoop();
            EXPECT_TRUE(view.Text() == *s.text) << view.Call(SCI_GETLENGTH) << " bytes";
            ViewState place;
            view.SaveViewState(place);
            EXPECT_EQ(place.selections, s.place->selections);
            EXPECT_EQ(place.firstLine, s.place->firstLine);
        }
        for (const WORD key : {WORD{'C'}, WORD{VK_INSERT}}) {
            SCOPED_TRACE(key == 'C' ? "Ctrl+C" : "Ctrl+Insert");
            view.Call(SCI_SELECTALL);
            ASSERT_TRUE(SetClipboardText(frame->hwnd, L"before"));
            g_looks = 0;
            dialogs::SetProgressLookHookForTests(CountLook);
            std::vector<INPUT> given;
            testsupport::Stroke(given, key, true);
            ASSERT_TRUE(SendInputOf(given));
            testsupport::RunLikeTheMainLoop();
            dialogs::SetProgressLookHookForTests(nullptr);
            EXPECT_GT(g_looks, 0);
            EXPECT_TRUE(GetClipboardText(frame->hwnd) == ToWide(after));
            EXPECT_TRUE(view.Text() == after);
        }
    });
}

// Edit > Cut, Delete and Paste of several MiB give the text, caret and clipboard the control's own give,
// the window's thread only waiting, answering; each is one undo step. Esc leaves the text and the
// clipboard as they were, with nothing to undo.
TEST_F(LongCopyTest, CutDeleteAndPasteOfMuchTextLandAsOneStepAndStopOnEsc) {
    const std::string text = Awkward(size_t{5} << 20);
    std::string pasted;
    for (int i = 0; pasted.size() < (size_t{3} << 20); ++i) pasted += "p" + std::to_string(i) + " \xC3\xA9\r\n";
    const int64_t from = 7, to = static_cast<int64_t>(text.size()) - 5;
    EditorView& view = View();
    struct Case {
        const char* name;
        int id;
        bool selected;            // [from, to) selected, else the caret at from
        const std::string* clip;  // the clipboard's text before, else "before"
    } cases[] = {
        {"cut", cmd::EditCut, true, nullptr},
        {"delete", cmd::EditDelete, true, nullptr},
        {"paste at the caret", cmd::EditPaste, false, &pasted},
        {"paste over a selection", cmd::EditPaste, true, &pasted},
    };
    for (const Case& c : cases) {
        const std::wstring clip = c.clip ? ToWide(*c.clip) : L"before";
        const auto setUp = [&] {
            Show(text);
            if (c.selected) view.SetSel(from, to);
            else view.SetSel(from, from);
            ASSERT_TRUE(SetClipboardText(frame->hwnd, clip));
        };
        // What the control's own command gives.
        setUp();
        view.Call(c.id == cmd::EditCut ? SCI_CUT : c.id == cmd::EditDelete ? SCI_CLEAR : SCI_PASTE);
        const std::string own = view.Text();
        const int64_t ownCaret = view.Call(SCI_GETCURRENTPOS);
        const std::wstring ownClip = GetClipboardText(frame->hwnd);
        for (const bool esc : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (esc ? ", Esc" : ""));
            setUp();
            if (esc) PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            g_looks = 0;
            dialogs::SetProgressLookHookForTests(CountLook);
            frame->RunCommand(c.id);
            dialogs::SetProgressLookHookForTests(nullptr);
            if (esc) {
                EXPECT_TRUE(view.Text() == text);
                EXPECT_TRUE(GetClipboardText(frame->hwnd) == clip);
                EXPECT_FALSE(view.Call(SCI_CANUNDO));
                continue;
            }
            if (c.id != cmd::EditDelete) {
                EXPECT_GT(g_looks, 0) << "the window's thread did not answer";
            }
            EXPECT_TRUE(view.Text() == own) << view.Call(SCI_GETLENGTH) << " bytes against " << own.size();
            EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), ownCaret);
            EXPECT_EQ(view.Call(SCI_GETANCHOR), ownCaret);
            const std::wstring now = GetClipboardText(frame->hwnd);
            EXPECT_TRUE(now == ownClip) << now.size() << " units against " << ownClip.size();
            view.Call(SCI_UNDO);
            EXPECT_TRUE(view.Text() == text);
            EXPECT_FALSE(view.Call(SCI_CANUNDO));
        }
    }
}

// A Cut of much text whose clipboard another program keeps takes the deletion back. Where the landing
// cannot take it back itself (the document was in an input method's tentative state already), the
// deletion is undone as the program undoes a landing, a slice at a time with the window answering:
// the text, the selection and the first visible line as they were (the control's own Undo put all of
// it back in one go and left only a caret where the selection was).
TEST_F(LongCopyTest, ACutTheClipboardRefusedIsTakenBackWithTheSelection) {
    const std::string text = Awkward(size_t{3} << 20);
    const int64_t from = 7, to = static_cast<int64_t>(text.size()) - 5;
    EditorView& view = View();
    dialogs::SetWarnBeepForTests([](unsigned) {});
    for (const bool composing : {false, true}) {
        SCOPED_TRACE(composing ? "in a composition" : "no composition");
        Show(text);
        ASSERT_TRUE(SetClipboardText(frame->hwnd, L"before"));
        view.SetSel(from, to);
        view.Call(SCI_SETFIRSTVISIBLELINE, 300);
        ViewState before;
        view.SaveViewState(before);
        if (composing) {
            ASSERT_TRUE(tentative::Begin(view));
        }
        // Another program holds the clipboard until the cut is over.
        struct Holder {
            HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        } holder;
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](void* context) -> DWORD {
                auto* h = static_cast<Holder*>(context);
                const bool open = OpenClipboard(nullptr) != FALSE;
                SetEvent(h->opened);
                WaitForSingleObject(h->release, INFINITE);
                if (open) CloseClipboard();
                return 0;
            },
            &holder, 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(holder.opened, 10000), WAIT_OBJECT_0);
        frame->RunCommand(cmd::EditCut);
        SetEvent(holder.release);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        CloseHandle(holder.opened);
        CloseHandle(holder.release);
        if (composing) tentative::Keep(view);
        EXPECT_TRUE(view.Text() == text) << view.Call(SCI_GETLENGTH) << " bytes";
        ViewState after;
        view.SaveViewState(after);
        EXPECT_EQ(after.selections, before.selections);
        EXPECT_EQ(after.firstLine, before.firstLine);
        EXPECT_TRUE(GetClipboardText(frame->hwnd) == L"before");
    }
    dialogs::SetWarnBeepForTests(nullptr);
}

// Paste and Append to Clipboard of a long copy of the program's own take the copy as it was copied: the
// clipboard's text of it is not made (under Wine the system moved its hundreds of MiB while every
// thread that waited on it, the window's too, stood still: 0.4 s at 50 MB on a quiet machine, 2 s on a
// busy one), and the result is the one the clipboard's text gives, to the byte: NULs become spaces,
// line breaks the document's where Paste converts them. A copy that is not all UTF-8 goes through the
// clipboard's text, which does not keep such bytes.
TEST_F(LongCopyTest, PasteAndAppendOfTheProgramsOwnCopyTakeItAsCopied) {
    std::string valid;
    for (int i = 0; valid.size() < (size_t{3} << 20); ++i)
        valid += "line " + std::to_string(i) + " caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80" + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    valid[valid.size() / 2] = '\0';
    const std::string awkward = Awkward(size_t{3} << 20);
    const std::string target = "target text\r\nand more\r\n";
    struct Case {
        const char* name;
        const std::string* copied;
        int id;
        bool convert;  // Paste converts line breaks
    } cases[] = {
        {"paste", &valid, cmd::EditPaste, true},
        {"paste keeping line breaks", &valid, cmd::EditPaste, false},
        {"append", &valid, cmd::EditAppendToClipboard, true},
        {"paste of bytes that are no UTF-8", &awkward, cmd::EditPaste, true},
    };
    EditorView& view = View();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy, then Paste at the start of the other text or Append of a word of it; with made, the
        // clipboard's text made first (by a program that read it).
        const auto run = [&](bool made, std::string& text, std::wstring& clip) {
            Show(*c.copied);
            view.Call(SCI_SETPASTECONVERTENDINGS, c.convert);
            view.SetSel(0, static_cast<int64_t>(c.copied->size()));
            frame->RunCommand(cmd::EditCopy);
            ASSERT_TRUE(dialogs::CopiedTextOwed());
            if (made) GetClipboardText(frame->hwnd);
            Show(target);
            if (c.id == cmd::EditPaste) view.SetSel(0, 0);
            else view.SetSel(0, 6);
            frame->RunCommand(c.id);
            // Append leaves a long copy of its own, its text owed.
            if (c.id == cmd::EditPaste) {
                EXPECT_EQ(dialogs::CopiedTextOwed(), !made && c.copied == &valid) << "the clipboard's text of the copy was made";
            }
            text = view.Text();
            clip = GetClipboardText(frame->hwnd);
        };
        std::string throughClipboard, ownText;
        std::wstring clipAfter, ownClip;
        run(true, throughClipboard, clipAfter);
        run(false, ownText, ownClip);
        EXPECT_TRUE(ownText == throughClipboard) << ownText.size() << " bytes against " << throughClipboard.size();
        EXPECT_TRUE(ownClip == clipAfter) << ownClip.size() << " units against " << clipAfter.size();
        if (c.id == cmd::EditPaste) EXPECT_GT(throughClipboard.size(), c.copied->size()) << "nothing was pasted";
        else EXPECT_GT(clipAfter.size(), size_t{2} << 20) << "nothing was appended";
    }
    view.Call(SCI_SETPASTECONVERTENDINGS, 1);
}

// The clipboard's text, or a long copy of the program's own, made the text to paste or append on a
// worker stops as soon as Esc asks it to: at 50 MB Append to Clipboard went on for 3.6 s after an Esc.
TEST(PastedText, StopsWhenTheWorkIsAskedTo) {
    std::string copy;
    for (int i = 0; copy.size() < (size_t{8} << 20); ++i) copy += "line " + std::to_string(i) + " caf\xC3\xA9\n";
    const std::wstring units = ToWide(copy);
    const std::function<void()> makes[] = {
        [&] { dialogs::PastedText(units, "\r\n"); },
        [&] {
            std::string out;
            dialogs::PastedOwnCopy(copy, "\r\n", out);
        },
    };
    for (size_t i = 0; i < std::size(makes); ++i) {
        SCOPED_TRACE(i == 0 ? "the clipboard's text" : "the program's own copy");
        dialogs::Progress progress;
        bool finished = false;
        const bool ran = dialogs::RunWithProgress(nullptr, progress, [&](dialogs::Progress& p) {
            p.cancelled = true;  // Esc, pressed as the work began
            makes[i]();
            finished = true;
        });
        EXPECT_FALSE(ran);
        EXPECT_FALSE(finished) << "the text was made whole after the Esc";
    }
}

}  // namespace
