// Marker lists, end-of-line notes and hover tips, on documents shown in a real window and on
// documents no window shows.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <scintilla/Scintilla.h>

#include <map>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "document/Marks.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// Bit n stands for marker number n, so this covers markers 10, 11 and 12. Bookmark 20 lies outside
// it, and a call with this mask has to leave bookmarks alone.
constexpr unsigned kGitMask = (1u << 10) | (1u << 11) | (1u << 12);
constexpr int kBookmark = 20;

// Shared base of the tests here. The helpers go straight to Scintilla through a HostLease, which
// works for a document whether or not a window shows it, so expected results never pass through
// the marks functions under test.
class MarksTest : public testsupport::WindowTest {
protected:
    // Hover providers and the current dwell live outside the fixture, so a leftover from an
    // earlier test would be asked again here. They are emptied after the base class has set up.
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        marks::ClearHoverProvidersForTests();
        marks::DwellEnd(nullptr);
    }

    // The providers the tests add capture local variables by reference, and those are gone once
    // the test body returns. They are dropped first, before closing windows can set off anything
    // that asks them.
    void TearDown() override {
        marks::ClearHoverProvidersForTests();
        marks::DwellEnd(nullptr);
        DestroyWindows();
        ForgetDocuments();
    }

    // A document that no window shows, with lines "line 0" to "line <count-1>".
    static Document* OffScreen(int count) {
        Document* doc = TheApp.NewUntitled();
        doc->SetTextNoUndo(Lines(count));
        return doc;
    }

    static std::string Lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i) text += '\n';
            text += "line ";
            text += std::to_string(i);
        }
        return text;
    }

    // Every line's markers: line -> (marker -> how many times it sits there).
    static std::map<int64_t, std::map<int, int>> MarkersOf(Document* doc) {
        // Lines without a marker get no entry, so a result can be compared directly with a literal
        // that names only the marked lines.
        std::map<int64_t, std::map<int, int>> result;
        HostLease lease(*doc);
        EditorView& v = lease.View();
        const int64_t lines = v.Call(SCI_GETLINECOUNT);
        for (int64_t line = 0; line < lines; ++line)
            for (int which = 0;; ++which) {
                // The index walks through the markers of one line until Scintilla returns -1.
                // SCI_MARKERGET would be shorter, but its bit mask cannot tell a marker that sits
                // on the line twice from one that sits there once.
                const sptr_t handle = v.Call(SCI_MARKERHANDLEFROMLINE, static_cast<uptr_t>(line), which);
                if (handle < 0) break;
                ++result[line][static_cast<int>(v.Call(SCI_MARKERNUMBERFROMLINE, static_cast<uptr_t>(line), which))];
            }
        return result;
    }

    // Scintilla gives every added marker a new handle. Equal lists before and after a call
    // therefore show that no marker was removed and added back, which MarkersOf could not tell.
    static std::vector<sptr_t> HandlesOf(Document* doc) {
        std::vector<sptr_t> handles;
        HostLease lease(*doc);
        EditorView& v = lease.View();
        const int64_t lines = v.Call(SCI_GETLINECOUNT);
        for (int64_t line = 0; line < lines; ++line)
            for (int which = 0;; ++which) {
                const sptr_t handle = v.Call(SCI_MARKERHANDLEFROMLINE, static_cast<uptr_t>(line), which);
                if (handle < 0) break;
                handles.push_back(handle);
            }
        return handles;
    }

    // Adds without looking at what is there, so a repeated pair really puts two markers on the
    // line, each with its own handle.
    static void AddMarkers(Document* doc, const marks::MarkerList& markers) {
        HostLease lease(*doc);
        for (const auto& [line, marker] : markers) lease.View().Call(SCI_MARKERADD, static_cast<uptr_t>(line), marker);
    }

    // Writes the note without an EolNote slot, so no slot knows about it. Style 253 is the one
    // EolNote::Show uses too, and the hover test measures the note's width in it.
    static void SetNote(Document* doc, int64_t line, const char* text) {
        HostLease lease(*doc);
        lease.View().Call(SCI_EOLANNOTATIONSETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(text));
        lease.View().Call(SCI_EOLANNOTATIONSETSTYLE, static_cast<uptr_t>(line), 253);
    }

    // Lines that carry a note, with their text.
    static std::map<int64_t, std::string> NotesOf(Document* doc) {
        std::map<int64_t, std::string> notes;
        HostLease lease(*doc);
        EditorView& v = lease.View();
        const int64_t lines = v.Call(SCI_GETLINECOUNT);
        for (int64_t line = 0; line < lines; ++line) {
            // With a null buffer the message only returns the text's length. Lines without a note
            // give 0 and are left out of the map.
            const sptr_t length = v.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), 0);
            if (length <= 0) continue;
            // One byte more than the length leaves room for a terminator, and the resize below
            // drops it again: "first" has length 5, is read into 6 bytes and ends as 5.
            std::string text(static_cast<size_t>(length) + 1, '\0');
            v.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(text.data()));
            text.resize(static_cast<size_t>(length));
            notes[line] = text;
        }
        return notes;
    }

    // May return null, so callers assert on the result. ASSERT_NE cannot be used here because it
    // needs a function that returns void.
    Frame* NewFrame() {
        Frame* frame = TheApp.NewFrame(UiMode::Advanced);
        EXPECT_NE(frame, nullptr);
        // The size is fixed so that the room for text and notes does not depend on the default
        // window size. The position arguments are ignored because of SWP_NOMOVE.
        if (frame) SetWindowPos(frame->hwnd, nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_NOMOVE);
        Pump();
        return frame;
    }
};

using Markers = std::map<int64_t, std::map<int, int>>;

struct MarkerCase {
    const char* name;
    marks::MarkerList before;  // added in order; a pair twice puts the marker on the line twice
    marks::MarkerList list;
    // All markers expected on the document, including those outside the mask, so a bookmark lost
    // by mistake fails the comparison.
    Markers after;
};

TEST_F(MarksTest, MarkerListsSetReplaceAndClearOnlyTheMaskedMarkers) {
    const MarkerCase cases[] = {
        {"set on a document without markers", {}, {{1, 10}, {3, 11}}, {{1, {{10, 1}}}, {3, {{11, 1}}}}},
        {"replace: lines leave, change kind and come",
         {{1, 10}, {3, 11}, {5, 12}},
         {{3, 12}, {4, 10}},
         {{3, {{12, 1}}}, {4, {{10, 1}}}}},
        {"an empty list clears every masked marker but leaves the bookmarks",
         {{0, 10}, {0, kBookmark}, {2, 11}, {2, 12}, {7, kBookmark}},
         {},
         {{0, {{kBookmark, 1}}}, {7, {{kBookmark, 1}}}}},
        {"a line named by the list keeps its other kinds only outside the mask",
         {{2, 10}, {2, 11}, {2, kBookmark}},
         {{2, 11}},
         {{2, {{11, 1}, {kBookmark, 1}}}}},
        {"a marker twice on a line the list leaves out goes entirely",
         {{2, 10}, {2, 10}, {4, 11}, {4, 11}},
         {{4, 11}},
         {{4, {{11, 2}}}}},
        {"entries out of order, outside the mask or beyond the text are passed over",
         {},
         {{6, 12}, {1, 10}, {3, kBookmark}, {50, 11}, {-1, 10}},
         {{1, {{10, 1}}}, {6, {{12, 1}}}}},
        {"markers below the last listed line go", {{8, 12}, {9, 12}}, {{0, 10}}, {{0, {{10, 1}}}}},
    };
    // Each case gets a new document, so no markers carry over from the case before.
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = OffScreen(10);
        AddMarkers(doc, c.before);
        marks::SetMarkers(doc, kGitMask, c.list);
        EXPECT_EQ(MarkersOf(doc), c.after);
        // The same list again changes nothing: not a marker is removed and added back.
        const std::vector<sptr_t> handles = HandlesOf(doc);
        marks::SetMarkers(doc, kGitMask, c.list);
        EXPECT_EQ(HandlesOf(doc), handles);
        EXPECT_EQ(MarkersOf(doc), c.after);
    }
}

// One document is marked while a view shows it, the other while none does. Both must get their own
// markers, and working on the hidden one must not leave the window's view attached to it.
TEST_F(MarksTest, MarkersOfADocumentOnScreenShowInItsView) {
    Frame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    Document* shown = TheApp.NewUntitled();
    frame->ShowDoc(shown, true, -1, false);
    EditorView& view = frame->panes[frame->activePane].view;
    const std::string text = Lines(5);
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    Document* hidden = OffScreen(5);

    marks::SetMarkers(shown, kGitMask, {{1, 10}, {4, 12}});
    marks::SetMarkers(hidden, kGitMask, {{2, 11}});
    // (The change-history markers of the typed text are there as well.)
    EXPECT_EQ(view.Call(SCI_MARKERGET, 1) & kGitMask, 1u << 10);
    // The result is masked because SCI_MARKERGET returns every marker on the line, including the
    // change-history ones.
    EXPECT_EQ(view.Call(SCI_MARKERGET, 4) & kGitMask, 1u << 12);
    EXPECT_EQ(MarkersOf(hidden), (Markers{{2, {{11, 1}}}}));
    // The window's view still shows its own document afterwards.
    EXPECT_EQ(view.Call(SCI_GETDOCPOINTER), reinterpret_cast<sptr_t>(shown->sciDoc));

    // Shown later, the hidden document's markers are there.
    frame->ShowDoc(hidden, true, -1, false);
    EXPECT_EQ(frame->panes[frame->activePane].view.Call(SCI_MARKERGET, 2) & kGitMask, 1u << 11);
}

TEST_F(MarksTest, NotesAreRemovedOneLineOrAllAtOnce) {
    struct Case {
        int64_t line;
        std::map<int64_t, std::string> left;
    };
    const Case cases[] = {
        {1, {{3, "second"}}},
        {3, {{1, "first"}}},
        {-1, {}},
        {2, {}},   // a line without a note clears them all
        {99, {}},  // as does a line past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Document* doc = OffScreen(5);
        SetNote(doc, 1, "first");
        SetNote(doc, 3, "second");
        marks::ClearEolAnnotations(doc, c.line);
        EXPECT_EQ(NotesOf(doc), c.left);
    }
}

TEST_F(MarksTest, EmptyingASlotRemovesItsNoteOnlyWhileTheDocumentIsOpen) {
    Document* doc = OffScreen(4);
    Document* other = OffScreen(4);
    SetNote(doc, 2, "changed by Ann");
    SetNote(doc, 3, "kept");
    SetNote(other, 2, "other");

    // The slot is filled by hand instead of through Show, which needs a view, and no window shows
    // these documents.
    EolNote slot;
    slot.timer = 77;
    slot.docId = doc->id;
    slot.line = 2;
    slot.text = "changed by Ann";
    slot.seenDocId = doc->id;
    slot.seenLine = 2;
    slot.Clear();
    EXPECT_EQ(NotesOf(doc), (std::map<int64_t, std::string>{{3, "kept"}}));
    EXPECT_EQ(NotesOf(other), (std::map<int64_t, std::string>{{2, "other"}}));
    EXPECT_EQ(slot.docId, 0);
    EXPECT_EQ(slot.line, -1);
    EXPECT_TRUE(slot.text.empty());
    // The owner's own fields stay.
    EXPECT_EQ(slot.timer, 77u);
    EXPECT_EQ(slot.seenDocId, doc->id);
    EXPECT_EQ(slot.seenLine, 2);

    // A slot whose document has been closed is only emptied.
    slot.docId = 4242;
    slot.line = 2;
    slot.text = "gone";
    slot.Clear();
    EXPECT_EQ(slot.docId, 0);
    EXPECT_EQ(NotesOf(other), (std::map<int64_t, std::string>{{2, "other"}}));
}

// Hover tips in a real window.
class HoverTest : public MarksTest {
protected:
    void SetUp() override {
        MarksTest::SetUp();
        frame_ = NewFrame();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // frame_ without checking it again.
        ASSERT_NE(frame_, nullptr);
        doc_ = TheApp.NewUntitled();
        frame_->ShowDoc(doc_, true, -1, false);
        // The lines start at positions 0, 6 and 11. Positions used in the tests, such as 12 for
        // the second character of the last line, depend on this text.
        const std::string text = "alpha\nbeta\ngamma";
        View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        Pump();
    }

    // Always the first pane, which is where ShowDoc puts the document in a new frame. The second
    // pane serves only as the source of a foreign dwell end.
    EditorView& View() { return frame_->panes[0].view; }

    // The margins lie side by side from x = 0, so the sum of their widths is where the text area
    // begins. Tests add a few pixels to land clearly inside it.
    int TextLeft() {
        int left = 0;
        for (int m = 0; m < View().Call(SCI_GETMARGINS); ++m) left += static_cast<int>(View().Call(SCI_GETMARGINWIDTHN, m));
        return left;
    }

    // The middle of a line's height.
    int YOf(int64_t line) {
        return static_cast<int>(View().Call(SCI_POINTYFROMPOSITION, 0, View().Call(SCI_POSITIONFROMLINE, line))) +
               static_cast<int>(View().Call(SCI_TEXTHEIGHT, line)) / 2;
    }

    // Sends the notification Scintilla would send after the mouse has rested, so the tests need
    // neither a real mouse nor a waiting time. SendMessageW returns only when the frame has
    // handled it, so results can be checked at once. The id 100 belongs to pane 0, as 100 + pane
    // in DwellEnded shows.
    void Dwell(int x, int y, Sci_Position position) {
        SCNotification n{};
        n.nmhdr.hwndFrom = View().hwnd;
        n.nmhdr.idFrom = 100;
        n.nmhdr.code = SCN_DWELLSTART;
        n.x = x;
        n.y = y;
        n.position = position;
        SendMessageW(frame_->hwnd, WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&n));
    }

    void DwellEnded(int pane) {
        SCNotification n{};
        n.nmhdr.hwndFrom = frame_->panes[pane].view.hwnd;
        n.nmhdr.idFrom = static_cast<UINT_PTR>(100 + pane);
        n.nmhdr.code = SCN_DWELLEND;
        SendMessageW(frame_->hwnd, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
    }

    bool TipShown() { return View().Call(SCI_CALLTIPACTIVE) != 0; }

    Frame* frame_ = nullptr;
    Document* doc_ = nullptr;
};

TEST_F(HoverTest, WhatLiesUnderAPoint) {
    // The probe at x = 2 must fall inside the line number margin, so the margin has to be wider
    // than that.
    ASSERT_GT(View().Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), 4);
    const int left = TextLeft();

    marks::Hover h = marks::HoverAt(frame_, 0, 2, YOf(1), -1);
    EXPECT_EQ(h.frame, frame_);
    EXPECT_EQ(h.doc, doc_);
    EXPECT_EQ(h.margin, EditorView::kMarginLineNumbers);
    EXPECT_EQ(h.line, 1);
    EXPECT_FALSE(h.onNote);

    h = marks::HoverAt(frame_, 0, left + 3, YOf(2), 12);
    EXPECT_EQ(h.margin, -1);
    EXPECT_EQ(h.line, 2);
    EXPECT_EQ(h.position, 12);

    // Below the last line.
    h = marks::HoverAt(frame_, 0, left + 3, YOf(2) + 5 * static_cast<int>(View().Call(SCI_TEXTHEIGHT, 0)), -1);
    EXPECT_EQ(h.line, -1);
    EXPECT_EQ(h.doc, doc_);

    // Over a note: from the line end to the note's end plus one space.
    View().Call(SCI_EOLANNOTATIONSETVISIBLE, EOLANNOTATION_STANDARD);
    SetNote(doc_, 0, "a note");
    Pump();
    const int x0 = static_cast<int>(View().Call(SCI_POINTXFROMPOSITION, 0, View().Call(SCI_GETLINEENDPOSITION, 0)));
    const int space = static_cast<int>(View().Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(" ")));
    const int width = static_cast<int>(View().Call(SCI_TEXTWIDTH, 253, reinterpret_cast<sptr_t>("a note")));
    struct Probe {
        int x;
        bool onNote;
    };
    // The note covers x0 up to, but not including, x0 + space + width. With x0 = 100, a space of 4
    // and a width of 40, 99 is outside, 100 and 143 are inside and 144 is outside.
    const Probe probes[] = {{x0 - 1, false}, {x0, true}, {x0 + space + width - 1, true}, {x0 + space + width, false}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.x);
        h = marks::HoverAt(frame_, 0, p.x, YOf(0), -1);
        EXPECT_EQ(h.line, 0);
        EXPECT_EQ(h.onNote, p.onNote);
    }
    // A line without a note, and the note's line while notes are hidden.
    EXPECT_FALSE(marks::HoverAt(frame_, 0, x0, YOf(1), -1).onNote);
    View().Call(SCI_EOLANNOTATIONSETVISIBLE, EOLANNOTATION_HIDDEN);
    EXPECT_FALSE(marks::HoverAt(frame_, 0, x0, YOf(0), -1).onNote);
}

// A slot owns at most one note. Show removes the earlier one first, even when the new line does
// not exist, and then records document, line and the text as displayed.
TEST_F(HoverTest, ANoteShownThroughASlotMovesWithItAndGoesWithClear) {
    EolNote slot;
    slot.Show(View(), 1, "changed by Ann");
    EXPECT_EQ(NotesOf(doc_), (std::map<int64_t, std::string>{{1, "changed by Ann"}}));
    EXPECT_EQ(View().Call(SCI_EOLANNOTATIONGETSTYLE, 1), 253);
    EXPECT_EQ(slot.docId, doc_->id);
    EXPECT_EQ(slot.line, 1);
    EXPECT_EQ(slot.text, "changed by Ann");

    // Another line: the earlier note goes. A line past the end shows nothing.
    slot.Show(View(), 2, "by Bob");
    EXPECT_EQ(NotesOf(doc_), (std::map<int64_t, std::string>{{2, "by Bob"}}));
    slot.Show(View(), 9, "nowhere");
    EXPECT_TRUE(NotesOf(doc_).empty());
    EXPECT_EQ(slot.docId, 0);

    // A note longer than the room after the line is shortened with "...".
    const std::string longNote(2000, 'x');
    slot.Show(View(), 0, longNote);
    ASSERT_EQ(slot.line, 0);
    // The slot keeps the shortened text, not the one passed in, so it equals what the document
    // holds.
    EXPECT_LT(slot.text.size(), longNote.size());
    EXPECT_EQ(slot.text.substr(slot.text.size() - 3), "...");
    EXPECT_EQ(NotesOf(doc_).at(0), slot.text);

    // Two slots keep their own notes.
    EolNote other;
    other.Show(View(), 2, "diagnostic");
    slot.Clear();
    EXPECT_EQ(NotesOf(doc_), (std::map<int64_t, std::string>{{2, "diagnostic"}}));
    other.Clear();
    EXPECT_TRUE(NotesOf(doc_).empty());
}

// Providers are asked in the order they were added. An empty string passes the question on, and
// the first other answer ends the round.
TEST_F(HoverTest, TheFirstProviderWithAnAnswerIsShown) {
    std::vector<std::string> asked;
    std::vector<marks::Hover> seen;
    marks::AddHoverProvider([&](const marks::Hover& h) {
        asked.push_back("empty");
        seen.push_back(h);
        return std::wstring();
    });
    marks::AddHoverProvider([&](const marks::Hover& h) {
        asked.push_back("answers");
        return h.line == 1 ? std::wstring(L"line two") : std::wstring();
    });
    marks::AddHoverProvider([&](const marks::Hover&) {
        asked.push_back("last");
        return std::wstring(L"fallback");
    });

    const int left = TextLeft();
    const Sci_Position position = View().Call(SCI_POSITIONFROMLINE, 1) + 2;
    Dwell(left + 5, YOf(1), position);
    EXPECT_EQ(asked, (std::vector<std::string>{"empty", "answers"}));
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(marks::HoverTipView(), &View());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pane, 0);
    EXPECT_EQ(seen[0].doc, doc_);
    EXPECT_EQ(seen[0].line, 1);
    EXPECT_EQ(seen[0].position, position);
    EXPECT_EQ(seen[0].margin, -1);
    EXPECT_EQ(marks::CurrentDwell().frame, frame_);

    // The dwell ending in the other pane's view leaves the tip; in its own view it closes it.
    DwellEnded(1);
    EXPECT_TRUE(TipShown());
    // Any dwell end makes the current dwell forgotten, even when the tip of the other view stays
    // up. That is why a new dwell is needed before the end in pane 0 can close it.
    EXPECT_EQ(marks::CurrentDwell().frame, nullptr);
    EXPECT_EQ(marks::HoverTipView(), nullptr);
    Dwell(left + 5, YOf(1), position);
    EXPECT_TRUE(TipShown());
    DwellEnded(0);
    EXPECT_FALSE(TipShown());

    // Below the text only a provider that answers anyway shows something; over a margin the
    // providers learn which one.
    asked.clear();
    seen.clear();
    Dwell(left + 5, YOf(2) + 5 * static_cast<int>(View().Call(SCI_TEXTHEIGHT, 0)), -1);
    // With line -1 the second provider has no answer, so the round reaches the last one.
    EXPECT_EQ(asked, (std::vector<std::string>{"empty", "answers", "last"}));
    EXPECT_EQ(seen.at(0).line, -1);
    EXPECT_TRUE(TipShown());
    DwellEnded(0);
    seen.clear();
    Dwell(2, YOf(1), -1);
    // Only the list of seen hovers was emptied before this dwell, so its first entry belongs to
    // this one.
    EXPECT_EQ(seen.at(0).margin, EditorView::kMarginLineNumbers);
    EXPECT_TRUE(TipShown());
    DwellEnded(0);
}

TEST_F(HoverTest, NothingIsShownWithoutAnAnswerOrAfterTheDwellEnded) {
    int calls = 0;
    marks::AddHoverProvider([&](const marks::Hover&) {
        ++calls;
        return std::wstring();
    });
    Dwell(TextLeft() + 5, YOf(0), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(marks::HoverTipView(), nullptr);

    // Asked again after the mouse moved away (an answer that arrived late) does nothing.
    DwellEnded(0);
    // ShowHover works on the current dwell. Ending the dwell has cleared it, so no provider is
    // asked and the count stays at 1.
    marks::ShowHover();
    EXPECT_EQ(calls, 1);

    // A window that closed while the mouse rested over it is not touched.
    Dwell(TextLeft() + 5, YOf(0), 1);
    EXPECT_EQ(calls, 2);
    // From here on frame_ must not be used, as the window is gone. The messages are pumped before
    // ShowHover so that anything the closing left in the queue has been handled.
    DestroyWindow(frame_->hwnd);
    Pump();
    marks::ShowHover();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(marks::CurrentDwell().frame, nullptr);
}

}  // namespace
