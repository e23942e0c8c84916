// Where a window's layout puts every bar, over a table of states: the tool and status bars, the update
// bar, the panel regions and their splitters, the review bar, the Markdown preview and its splitter,
// and in each pane the tab bar, the editor, the filter bar, the large-file scroll bar and the hex view,
// each with the controls it holds. The numbers were read from the layout once, on a client area of a
// fixed size at 96 DPI (the windows of the test are made so, whatever the screen's), and written down: a
// change to how the window is laid out must keep every one of them. A row that differs is printed as the
// layout gave it, in the table's own form.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace of the
// window bars: io.h's declaration gets another name here, before anything else is included.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/Frame.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ai/Ai.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "large/HexView.h"
#include "large/LargeBar.h"
#include "markdown/Preview.h"
#include "panels/Panel.h"
#include "panels/PanelHost.h"
#include "plugins/UpdateBar.h"
#include "plugins/Workers.h"
#include "search/Filter.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "support/FakeBrowser.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// Every row of the table gets a fresh window whose client area is brought to this size before its
// state is made and again after it. The table's right and bottom edges follow from these two
// numbers: with nothing docked the editor area ends at x 1000, and the status bar ends at y 640.
// Changing either one means reading the whole table again.
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 640;

// One window (or one rectangle the layout keeps) as the layout left it: where it stands in the main
// window's client area, or nothing when it is hidden or was never made.
struct LaidOut {
    std::string name;
    // Empty stands for hidden, never made and out of use alike. The comparison does not tell these
    // apart, so a row can only say that a window is not seen.
    std::optional<RECT> rect;
};

// A window the row expects shown, where it expects it; every window a row does not name must be hidden.
struct ExpectedBox {
    // Must match, letter for letter, a name that ReadLayout composes, such as "pane 1 filter bar
    // mode". ExpectLayout reports a name it does not find, so a misspelling cannot pass as a
    // hidden window.
    const char* name;
    RECT rect;
};

// Gives the braces and commas of a RECT initializer, so that a failure message can be copied into
// the table as it stands. The client size check also compares rectangles through this text, which
// makes a mismatch readable.
std::string RectText(const RECT& r) {
    std::ostringstream out;
    out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
    return out.str();
}

// Reads the windows of one main window in a fixed order.
class LayoutReader {
public:
    // The frame is borrowed. It must outlive the reader, since its window is the target of each
    // coordinate mapping.
    explicit LayoutReader(Frame* frame) : frame_(frame) {}

    // Adds one entry in either case, so the list holds the same names in the same order whatever
    // the state. IsWindowVisible also looks at the parents: a control that is itself shown inside
    // a hidden bar counts as hidden.
    void Window(const std::string& name, HWND window) {
        if (!window || !IsWindowVisible(window)) {
            boxes_.push_back({name, std::nullopt});
            return;
        }
        RECT r{};
        GetWindowRect(window, &r);
        // GetWindowRect gives screen coordinates, and a null source window means the screen to
        // MapWindowPoints. The RECT is passed as its two corner points, hence the count of 2.
        // Without this step the numbers would depend on where the window stands on the screen.
        MapWindowPoints(nullptr, frame_->hwnd, reinterpret_cast<POINT*>(&r), 2);
        boxes_.push_back({name, r});
    }
    // The controls of a bar, by their ids.
    void Controls(const std::string& bar, HWND window, std::initializer_list<std::pair<int, const char*>> controls) {
        // A bar that does not exist still yields an entry for each of its controls, all hidden.
        // GetDlgItem likewise returns null for an id the bar does not have, which ends as hidden
        // too.
        for (const auto& [id, name] : controls) Window(bar + " " + name, window ? GetDlgItem(window, id) : nullptr);
    }
    // A rectangle the layout keeps without a window of its own: nothing while empty or out of use.
    void Area(const std::string& name, const RECT& r, bool inUse = true) {
        // The rectangle is taken as it is, with no mapping, so it must already be in the main
        // window's client coordinates. An empty one counts as hidden, which is how a splitter that
        // is not in use drops out of the comparison.
        boxes_.push_back({name, inUse && !IsRectEmpty(&r) ? std::optional<RECT>(r) : std::nullopt});
    }
    // A rectangle in the client coordinates of a window, while the window and the rectangle are shown.
    void Inside(const std::string& name, HWND window, const RECT& r, bool shown) {
        // Here the caller says whether the rectangle is shown, and its window must be visible as
        // well. Unlike in Area, an empty rectangle is not turned into hidden: if shown is true it
        // is recorded with its numbers.
        if (!window || !IsWindowVisible(window) || !shown) {
            boxes_.push_back({name, std::nullopt});
            return;
        }
        RECT mapped = r;
        MapWindowPoints(window, frame_->hwnd, reinterpret_cast<POINT*>(&mapped), 2);
        boxes_.push_back({name, mapped});
    }

    std::vector<LaidOut> Boxes() const { return boxes_; }

private:
    Frame* frame_;
    std::vector<LaidOut> boxes_;
};

// What the layout takes from the system rather than from Orvane: the UI font (the system's message font),
// in which the update bar, the review bar and the filter bar measure their texts, the width of a check
// box's box (the filter bar's options), and the width of a scroll bar (the large-file bar). The other bars
// (tool, status and tab bars, region and preview headers, splitters) have sizes of Orvane's own, scaled
// only by the DPI.
struct SystemMeasures {
    std::string face;
    // The table's value of 13 can be seen in the rows: the update bar's label stands from y 46 to
    // 59, and the review hint is 13 high on one line and 26 on two.
    int lineHeight = 0;   // of the UI font, as the bars measure one line
    // Two fonts can share a face name and a line height and still differ in the width of their
    // letters, which would move the buttons and fields sized by their texts. The width of a whole
    // sentence brings such a difference out.
    int sampleWidth = 0;  // of a sentence in the UI font
    int checkWidth = 0;
    // In the rows with a large file the bar stands from x 983 to 1000, which is the table's 17,
    // and the editor beside it ends at 983.
    int scrollWidth = 0;
};

// Measures at 96 DPI whatever the screen has, as the table was read at that scale. The font, the
// check box and the scroll bar are all asked for at 96, so the result can be compared with
// kTableSystem field by field.
SystemMeasures MeasureSystem() {
    SystemMeasures m;
    FontDc dc(nullptr, UiFont(96));
    wchar_t face[LF_FACESIZE] = {};
    // GetTextFaceW names the face that was really selected into the device context, which can
    // differ from the one the font asked for when the system substitutes another. It is this real
    // face that decides the widths.
    GetTextFaceW(dc.Dc(), LF_FACESIZE, face);
    m.face = ToUtf8(face);
    RECT line{0, 0, 100, 0};
    // DT_CALCRECT draws nothing and only sets the rectangle to the size the text needs. One letter
    // fits easily in the width of 100, so DT_WORDBREAK has nothing to break and the height is that
    // of a single line.
    DrawTextW(dc.Dc(), L"X", 1, &line, DT_CALCRECT | DT_WORDBREAK);
    m.lineHeight = line.bottom - line.top;
    const std::wstring sample = L"The quick brown fox jumps over the lazy dog, 0123456789.";
    SIZE size{};
    GetTextExtentPoint32W(dc.Dc(), sample.c_str(), static_cast<int>(sample.size()), &size);
    m.sampleWidth = size.cx;
    m.checkWidth = GetSystemMetricsForDpi(SM_CXMENUCHECK, 96);
    m.scrollWidth = GetSystemMetricsForDpi(SM_CXVSCROLL, 96);
    return m;
}

// Writes the measures in the field order of SystemMeasures, the same form as the initializer of
// kTableSystem. When the table is read again on another system, the text from the skip message can
// be put there directly.
std::string MeasuresText(const SystemMeasures& m) {
    return "{\"" + m.face + "\", " + std::to_string(m.lineHeight) + ", " + std::to_string(m.sampleWidth) + ", " +
           std::to_string(m.checkWidth) + ", " + std::to_string(m.scrollWidth) + "}";
}

// The system the table was read on: Wine's message font ("MS Shell Dlg" of 8 points) drawn in DejaVu Sans,
// which stands in for it where Wine's own fonts are not installed, and Wine's check boxes and scroll bars.
const SystemMeasures kTableSystem = {"DejaVu Sans", 13, 339, 13, 17};

// Whether a row's rectangles hold on a system that measures so: a bar measured in the UI font needs the
// table's font and check boxes, a large-file bar the table's scroll bars. Every window below or beside
// such a bar moves with it.
bool HoldsOn(const SystemMeasures& here, const std::vector<ExpectedBox>& shown) {
    // The measures are compared for equality, with no tolerance, because the rectangles are
    // compared to the pixel as well.
    const SystemMeasures& table = kTableSystem;
    const bool sameText = here.face == table.face && here.lineHeight == table.lineHeight &&
                          here.sampleWidth == table.sampleWidth && here.checkWidth == table.checkWidth;
    // Each shown box must hold for the row to count, so a row with both a filter bar and a
    // large-file bar needs the text measures and the scroll bar width to agree. A row with none of
    // these bars holds on any system. Update and review bars are known by how their names begin.
    // Filter and large-file bars are searched for within the name, since theirs start with the
    // pane, as in "pane 0 filter bar".
    return std::all_of(shown.begin(), shown.end(), [&](const ExpectedBox& box) {
        const std::string_view name = box.name;
        if (name.starts_with("update bar") || name.starts_with("review") || name.find("filter bar") != name.npos)
            return sameText;
        return name.find("large-file bar") == name.npos || here.scrollWidth == table.scrollWidth;
    });
}

// Indexed by the panel kind, so the order must be that of the PanelKind values; a swap would
// report one panel under another's name. A kind added without a name here would leave a null
// pointer at the end of the array, and ReadLayout makes a std::string of each entry, which null
// does not allow.
constexpr const char* kPanelNames[kPanelKindCount] = {
    "file browser", "project", "function list", "clips", "clipboard history", "character map",
    "document map", "find results", "output", "Lua console", "terminal", "server files",
};

// Every part that may not exist is checked for null and then recorded as hidden, so the names read
// are the same in each state. ExpectLayout depends on that: it looks for the table's names in this
// list and takes one that is missing for a mistake in the table.
std::vector<LaidOut> ReadLayout(Frame* frame) {
    LayoutReader read(frame);
    read.Window("tool bar", frame->toolBar.hwnd);
    read.Window("status bar", frame->statusBar.hwnd);

    const HWND update = ext::UpdateBarOf(frame);
    read.Window("update bar", update);
    read.Controls("update bar", update, {{100, "label"}, {101, "action"}, {102, "not now"}});

    PanelHost* host = frame->panelHost.get();
    const char* const sides[3] = {"left", "right", "bottom"};
    // These are in the order of the names in sides, and the same index picks the region from the
    // panel host: 0 is left, 1 right and 2 bottom. All three must keep that order.
    const RECT splitters[3] = {frame->leftSplitter, frame->rightSplitter, frame->bottomSplitter};
    for (int side = 0; side < 3; ++side) {
        read.Window(std::string(sides[side]) + " region header", host ? host->regions[side].header : nullptr);
        read.Area(std::string(sides[side]) + " splitter", splitters[side]);
    }
    for (int kind = 0; kind < kPanelKindCount; ++kind) {
        // A region can hold several panels, so each kind is asked for on its own. With the file
        // browser and the function list both opened on the left, the table expects only the
        // function list to be visible.
        Panel* panel = host ? host->Get(kind, false) : nullptr;
        read.Window(std::string(kPanelNames[kind]) + " panel", panel ? panel->hwnd : nullptr);
    }

    const AiState* ai = ext::AiStateOf(frame);
    // The review state belongs to the frame's AI state, which may not exist. The null is carried
    // on in this pointer, so that each of the six lines below gives a hidden entry in place of
    // reading through it.
    const ReviewBar* review = ai ? &ai->review : nullptr;
    read.Window("review bar", review ? review->bar : nullptr);
    read.Window("review summary", review ? review->summaryLine : nullptr);
    read.Window("review hint", review ? review->hintLine : nullptr);
    read.Window("review accept", review ? review->acceptButton : nullptr);
    read.Window("review reject", review ? review->rejectButton : nullptr);
    read.Window("review next", review ? review->nextButton : nullptr);

    Preview* preview = preview::For(frame, false);
    read.Window("preview splitter", preview ? preview->splitterWindow : nullptr);
    read.Window("preview", preview ? preview->paneWindow : nullptr);
    // The page below the preview's header (the engines are stand-ins that keep what they are told).
    const auto* page = preview ? static_cast<const preview::Fake*>(preview->shown.get()) : nullptr;
    // The cast above is unchecked and holds only because SetUp installs MakeEngine, which makes
    // nothing but preview::Fake. The bounds are in the preview pane's coordinates: in a pane at
    // {503, 34, 1000, 616}, a page at {0, 28, 497, 582} is recorded as {503, 62, 1000, 616}.
    read.Inside("preview page", preview ? preview->paneWindow : nullptr, page ? page->bounds : RECT{},
                page && page->visible);

    read.Area("pane splitter", frame->paneSplitter);
    for (int i = 0; i < 2; ++i) {
        Frame::Pane& pane = frame->panes[i];
        const std::string name = "pane " + std::to_string(i) + " ";
        read.Window(name + "tab bar", pane.tabBar.hwnd);
        // The second pane's area counts only in a split, whatever its rectangle holds otherwise.
        // The area is recorded apart from the editor because the two can differ: the hex view and
        // the reading view hide the editor while the area stays, and a large-file bar takes its
        // width from the editor but not from the area.
        read.Area(name + "editor area", pane.editorRect, i == 0 || frame->split);
        read.Window(name + "editor", pane.view.hwnd);
        // Filter bar, large-file bar and hex view are looked up by frame and pane, and each may be
        // null. The filter bar's controls are read through its window, so without a bar all nine
        // of them are recorded as hidden.
        const FilterBar* filter = FilterBar::For(frame, i, false);
        const HWND filterBar = filter ? filter->hwnd : nullptr;
        read.Window(name + "filter bar", filterBar);
        read.Controls(name + "filter bar", filterBar,
                      {{filter::kLabelId, "label"}, {filter::kEditId, "text"}, {filter::kModeId, "mode"},
                       {filter::kMatchCaseId, "match case"}, {filter::kRegexId, "regex"}, {filter::kLevelId, "level"},
                       {filter::kColumnId, "column"}, {filter::kStatusId, "count"}, {filter::kCloseId, "close"}});
        const LargeBar* large = LargeBar::For(frame, i, false);
        read.Window(name + "large-file bar", large ? large->hwnd : nullptr);
        const HexView* hex = HexView::For(frame, i, false);
        read.Window(name + "hex view", hex ? hex->hwnd : nullptr);
    }
    return read.Boxes();
}

// The shown windows in the table's form.
std::string AsTableRow(const std::vector<LaidOut>& boxes) {
    // Hidden windows are left out, just as a row leaves them out, so the result is the complete
    // list for a row and can replace it when a layout change is intended.
    std::string out;
    for (const LaidOut& box : boxes)
        if (box.rect) out += "             {\"" + box.name + "\", " + RectText(*box.rect) + "},\n";
    return out;
}

// Checks in both directions. The first loop makes sure that each name in the row exists at all,
// the second goes through what was seen and finds windows that moved, are missing or are shown
// unexpectedly. The failures are not fatal, so one run lists every difference of a row. Should a
// row name a window twice, only the first entry is compared.
void ExpectLayout(const char* row, const std::vector<LaidOut>& seen, const std::vector<ExpectedBox>& expected) {
    for (const ExpectedBox& want : expected) {
        const bool known = std::any_of(seen.begin(), seen.end(), [&](const LaidOut& b) { return b.name == want.name; });
        EXPECT_TRUE(known) << row << ": the table names \"" << want.name << "\", which is no window of the layout";
    }
    bool differs = false;
    for (const LaidOut& box : seen) {
        const auto want = std::find_if(expected.begin(), expected.end(),
                                       [&](const ExpectedBox& e) { return box.name == e.name; });
        const bool wanted = want != expected.end();
        // Two cases pass: a window that is neither named nor shown, and one that is named and
        // shown with all four edges equal. Anything else is a difference, including a named window
        // that is hidden.
        if (!wanted && !box.rect) continue;
        if (wanted && box.rect && EqualRect(&want->rect, &*box.rect)) continue;
        differs = true;
        ADD_FAILURE() << row << ", " << box.name << ": expected " << (wanted ? RectText(want->rect) : "hidden")
                      << ", got " << (box.rect ? RectText(*box.rect) : "hidden");
    }
    // Printed once for the row, after the single differences, since one bar of another height
    // usually moves everything below it.
    if (differs) ADD_FAILURE() << row << " as the layout gave it:\n" << AsTableRow(seen);
}

class LayoutRects : public testsupport::WindowTest {
protected:
    // The windows this thread makes are laid out at 96 DPI, whatever the screen's.
    void SetUp() override {
        WindowTest::SetUp();
        // A window takes the DPI awareness of the thread at the moment it is created, so this must
        // come before a row makes its frame. An unaware thread sees 96 DPI on any screen. The call
        // returns the former context for TearDown to put back, or null if it failed.
        previousDpi_ = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
        preview::SetEngineMakerForTests(MakeEngine);
    }
    void TearDown() override {
        // The windows go first, while the test's engine maker and DPI context are still in force.
        // The context is put back last, and only if SetUp really changed it.
        Clear();
        preview::SetEngineMakerForTests(nullptr);
        if (previousDpi_) SetThreadDpiAwarenessContext(previousDpi_);
    }

    // Stands in for the real browser engines, so that no web page is loaded and the page's bounds
    // can be read back. It only carries over whether the modern engine was asked for; the parent
    // window is not used.
    static std::unique_ptr<preview::Browser> MakeEngine(bool modern, preview::Events& events, HWND) {
        auto engine = std::make_unique<preview::Fake>(events);
        engine->modern = modern;
        return engine;
    }

    // No window, no document, and the settings and the process-wide states the bars follow as at the
    // start.
    static void Clear() {
        // Runs before each compared row and again at the end, so that no row sees what an earlier
        // one left, such as a pending update or the lowered large-file limit. Windows are
        // destroyed before the documents they show are forgotten. The theme and the two switches
        // are set after ResetSettings so that the reset cannot undo them.
        DestroyWindows();
        ForgetDocuments();
        update::PendingUpdate.reset();
        update::UpdateBarDismissed = false;
        HexView::ForgetFlagsForTests();
        ResetSettings();
        SetThemeName(L"Light");
        TheSettings.DetectChanges = false;
        TheSettings.LspEnabled = false;
    }

    // Sizes the window so that its client area is kClientWidth x kClientHeight, whatever its frame,
    // menu bar and caption take.
    static void FixClientSize(Frame* frame) {
        // Resizing can change how much the frame takes, for example when a menu bar wraps into
        // another line at a new width, so the size is measured again after each step. It returns
        // as soon as the size fits, and gives up after four attempts with the assertion below.
        for (int attempt = 0; attempt < 4; ++attempt) {
            RECT client{}, outer{};
            GetClientRect(frame->hwnd, &client);
            if (client.right == kClientWidth && client.bottom == kClientHeight) return;
            GetWindowRect(frame->hwnd, &outer);
            // The outer size is corrected by what the client area is off. If an outer width of
            // 1040 gave a client width of 1024, the new outer width is 1040 + 1000 - 1024 = 1016.
            // SWP_NOMOVE makes the two zeros for the position count for nothing.
            SetWindowPos(frame->hwnd, nullptr, 0, 0, outer.right - outer.left + kClientWidth - client.right,
                         outer.bottom - outer.top + kClientHeight - client.bottom,
                         SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
            Pump();
        }
        RECT client{};
        GetClientRect(frame->hwnd, &client);
        ASSERT_EQ(RectText(client), RectText({0, 0, kClientWidth, kClientHeight}));
    }

    // Shows a pending update the way a finished check does.
    static void PendUpdate() {
        // Only the version is filled in. The frame must exist by now, and the pending update must
        // be set before the frames are laid out, since the layout is what gives the bar its room.
        update::Manifest manifest;
        manifest.version = L"9.0.1";
        update::PendingUpdate = manifest;
        update::LayoutAllFrames();
    }

    // A proposal of Fix Mistakes under review, for the active document holding a sentence with typos.
    static void Review(Frame* frame) {
        Document* doc = ShowMarked(frame, "text", "teh cat\nsat on teh mat\n");
        Job job;
        job.command = cmd::AIFix;
        job.doc = doc;
        job.docId = doc->id;
        // SCI_GETLENGTH counts bytes, so the range ends at the end of the document. The text given
        // is 23 bytes long, 8 for the first line and 15 for the second with their line breaks. The
        // document must be shown before this, because the length is asked of the active view.
        job.rangeEnd = ActiveView(frame).Call(SCI_GETLENGTH);
        ShowProposal(frame, AiStateFor(frame), job, doc, "the cat\nsat on the mat\n", L"Fixed two typos.");
    }

    Document* ShowMarkdown(Frame* frame) {
        // The file is written into the fixture's temporary directory, which is why this is no
        // static function and the rows that use it capture the fixture.
        return WriteAndShow(frame, temp_ / L"notes.md", "# Title\n\nSome text.\n");
    }

    // A file past the large-file limit (lowered to 1 MiB), shown in the pane.
    Document* ShowLarge(Frame* frame, int pane) {
        // Has to be lowered before the file is opened. The file has 50000 lines, and their common
        // 23 characters alone come to 1,150,000 bytes, past the 1,048,576 of 1 MiB even without
        // the numbers and line breaks. Clear resets the settings before the next row.
        TheSettings.LargeModeMB = 1;
        Document* doc =
            WriteAndOpen(temp_ / L"big.txt", testsupport::NumberedLines("a line of a large file ", 0, 50000));
        // This does not stop the row, so the null check below is still needed. If the mode was not
        // entered, this message explains the missing large-file bar that the comparison then
        // reports.
        EXPECT_TRUE(doc && doc->largeFile) << "not in large-file mode";
        if (doc) frame->ShowDoc(doc, true, pane, false);
        Pump();
        return doc;
    }

    static void ShowPanels(Frame* frame, std::initializer_list<PanelKind> kinds) {
        // The order matters for panels that share a region: the one shown last is the one the
        // table expects to see.
        for (PanelKind kind : kinds) frame->ShowPanel(kind, true);
    }

    // The pane made active.
    static void ActivatePane(Frame* frame, int pane) {
        // Activates the tab the pane already has in front, so only the active pane changes and not
        // what it shows. The rows need this before commands that work on the active pane, and the
        // check catches a change that did not take place.
        frame->ActivateTab(pane, frame->panes[pane].activeTab, false);
        ASSERT_EQ(frame->activePane, pane);
    }

    testsupport::TempDir temp_;
    DPI_AWARENESS_CONTEXT previousDpi_ = nullptr;
};

struct LayoutRow {
    // Names the row in failures, in the trace and in the list of rows that were not compared, so
    // it should be unique.
    const char* name;
    UiMode mode;
    // Brings the fresh window, with its one untitled document, into the row's state. It runs after
    // the client area was sized and need not lay out or pump at the end, as the loop does both.
    std::function<void(Frame*)> make;
    // Has to list everything visible in that state, since a shown window that is not named here
    // fails the row. The order is free, because boxes are found by name.
    std::vector<ExpectedBox> shown;
};

TEST_F(LayoutRects, EveryBarOverTheStates) {
    // A few sizes recur and help in reading the rows: the tool bar is 34 high, the status bar 24
    // (616 to 640), a tab bar 32, a region header 28 and a splitter 5 thick. In "Advanced" the
    // editor thus starts at 34 + 32 = 66 and ends at 616. The table is local to the test because
    // some of its functions capture the fixture.
    const LayoutRow rows[] = {
        {"Simple, one tab", UiMode::Simple, [](Frame*) {},
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane 0 editor area", {0, 34, 1000, 616}},
             {"pane 0 editor", {0, 34, 1000, 616}},
         }},
        {"Advanced", UiMode::Advanced, [](Frame*) {},
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 66, 1000, 616}},
             {"pane 0 editor", {0, 66, 1000, 616}},
         }},
        {"Expert", UiMode::Expert, [](Frame*) {},
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 66, 1000, 616}},
             {"pane 0 editor", {0, 66, 1000, 616}},
         }},
        {"Advanced, tool bar and status bar off", UiMode::Advanced,
         [](Frame* frame) {
             // Both commands switch a bar that is on in a fresh window, so each turns its bar off.
             // The tab bar then moves up to 0 and the editor reaches down to 640.
             frame->RunCommand(cmd::ViewToolbar);
             frame->RunCommand(cmd::ViewStatusBar);
         },
         {
             {"pane 0 tab bar", {0, 0, 1000, 32}},
             {"pane 0 editor area", {0, 32, 1000, 640}},
             {"pane 0 editor", {0, 32, 1000, 640}},
         }},
        {"Advanced, split side by side", UiMode::Advanced, [](Frame* frame) { frame->RunCommand(cmd::ViewSplit); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane splitter", {498, 34, 503, 616}},
             {"pane 0 tab bar", {0, 34, 498, 66}},
             {"pane 0 editor area", {0, 66, 498, 616}},
             {"pane 0 editor", {0, 66, 498, 616}},
             {"pane 1 tab bar", {503, 34, 1000, 66}},
             {"pane 1 editor area", {503, 66, 1000, 616}},
             {"pane 1 editor", {503, 66, 1000, 616}},
         }},
        {"Expert, split top and bottom", UiMode::Expert,
         [](Frame* frame) {
             // The first command splits side by side, the second turns that split. The space
             // between the bars runs from y 34 to 616 with its middle at 325, and the splitter
             // stands from 323 to 328.
             frame->RunCommand(cmd::ViewSplit);
             frame->RunCommand(cmd::ViewSplitHorizontal);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane splitter", {0, 323, 1000, 328}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 66, 1000, 323}},
             {"pane 0 editor", {0, 66, 1000, 323}},
             {"pane 1 tab bar", {0, 328, 1000, 360}},
             {"pane 1 editor area", {0, 360, 1000, 616}},
             {"pane 1 editor", {0, 360, 1000, 616}},
         }},
        {"Advanced, panels in the left, right and bottom regions", UiMode::Advanced,
         [](Frame* frame) { ShowPanels(frame, {kPanelFileBrowser, kPanelDocumentMap, kPanelFindResults}); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"left region header", {0, 34, 250, 62}},
             {"left splitter", {250, 34, 255, 616}},
             {"right region header", {870, 34, 1000, 62}},
             {"right splitter", {865, 34, 870, 616}},
             {"bottom region header", {255, 426, 865, 454}},
             {"bottom splitter", {255, 421, 865, 426}},
             {"file browser panel", {0, 62, 250, 616}},
             {"document map panel", {870, 62, 1000, 616}},
             {"find results panel", {255, 454, 865, 616}},
             {"pane 0 tab bar", {255, 34, 865, 66}},
             {"pane 0 editor area", {255, 66, 865, 421}},
             {"pane 0 editor", {255, 66, 865, 421}},
         }},
        {"Advanced, two panels in the left region", UiMode::Advanced,
         [](Frame* frame) { ShowPanels(frame, {kPanelFileBrowser, kPanelFunctionList}); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"left region header", {0, 34, 250, 62}},
             {"left splitter", {250, 34, 255, 616}},
             {"function list panel", {0, 62, 250, 616}},
             {"pane 0 tab bar", {255, 34, 1000, 66}},
             {"pane 0 editor area", {255, 66, 1000, 616}},
             {"pane 0 editor", {255, 66, 1000, 616}},
         }},
        {"Advanced, update pending", UiMode::Advanced, [](Frame*) { PendUpdate(); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"update bar", {0, 34, 1000, 73}},
             {"update bar label", {6, 46, 826, 59}},
             {"update bar action", {834, 40, 910, 66}},
             {"update bar not now", {918, 40, 994, 66}},
             {"pane 0 tab bar", {0, 73, 1000, 105}},
             {"pane 0 editor area", {0, 105, 1000, 616}},
             {"pane 0 editor", {0, 105, 1000, 616}},
         }},
        {"Expert, update pending over the panels and a split top and bottom", UiMode::Expert,
         [](Frame* frame) {
             // Shows which bar gives way to which. The update bar keeps the full width and pushes
             // the left region from 34 down to 73, while the bottom region stays at 421. The panes
             // share what is left between 73 and 421: the middle is 247, so the splitter stands
             // from 245 to 250.
             ShowPanels(frame, {kPanelFileBrowser, kPanelFindResults});
             frame->RunCommand(cmd::ViewSplit);
             frame->RunCommand(cmd::ViewSplitHorizontal);
             PendUpdate();
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"update bar", {0, 34, 1000, 73}},
             {"update bar label", {6, 46, 826, 59}},
             {"update bar action", {834, 40, 910, 66}},
             {"update bar not now", {918, 40, 994, 66}},
             {"left region header", {0, 73, 250, 101}},
             {"left splitter", {250, 73, 255, 616}},
             {"bottom region header", {255, 426, 1000, 454}},
             {"bottom splitter", {255, 421, 1000, 426}},
             {"file browser panel", {0, 101, 250, 616}},
             {"find results panel", {255, 454, 1000, 616}},
             {"pane splitter", {255, 245, 1000, 250}},
             {"pane 0 tab bar", {255, 73, 1000, 105}},
             {"pane 0 editor area", {255, 105, 1000, 245}},
             {"pane 0 editor", {255, 105, 1000, 245}},
             {"pane 1 tab bar", {255, 250, 1000, 282}},
             {"pane 1 editor area", {255, 282, 1000, 421}},
             {"pane 1 editor", {255, 282, 1000, 421}},
         }},
        {"Advanced, review pending, the text and the proposal side by side", UiMode::Advanced,
         [](Frame* frame) { Review(frame); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"review bar", {0, 34, 1000, 75}},
             {"review summary", {6, 40, 706, 53}},
             {"review hint", {6, 55, 706, 68}},
             {"review accept", {714, 41, 790, 67}},
             {"review reject", {798, 41, 874, 67}},
             {"review next", {882, 41, 994, 67}},
             {"pane splitter", {498, 75, 503, 616}},
             {"pane 0 tab bar", {0, 75, 498, 107}},
             {"pane 0 editor area", {0, 107, 498, 616}},
             {"pane 0 editor", {0, 107, 498, 616}},
             {"pane 1 tab bar", {503, 75, 1000, 107}},
             {"pane 1 editor area", {503, 107, 1000, 616}},
             {"pane 1 editor", {503, 107, 1000, 616}},
         }},
        {"Advanced, review pending under an update, beside the left and bottom panels", UiMode::Advanced,
         [](Frame* frame) {
             // The review bar lies between the regions and so starts at x 255, unlike the update
             // bar. Its texts then have 706 - 261 = 445 pixels instead of 700, and the hint wraps
             // into a second line. That makes the bar 54 high here against 41 in the row before.
             ShowPanels(frame, {kPanelFileBrowser, kPanelFindResults});
             PendUpdate();
             Review(frame);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"update bar", {0, 34, 1000, 73}},
             {"update bar label", {6, 46, 826, 59}},
             {"update bar action", {834, 40, 910, 66}},
             {"update bar not now", {918, 40, 994, 66}},
             {"left region header", {0, 73, 250, 101}},
             {"left splitter", {250, 73, 255, 616}},
             {"bottom region header", {255, 426, 1000, 454}},
             {"bottom splitter", {255, 421, 1000, 426}},
             {"file browser panel", {0, 101, 250, 616}},
             {"find results panel", {255, 454, 1000, 616}},
             {"review bar", {255, 73, 1000, 127}},
             {"review summary", {261, 79, 706, 92}},
             {"review hint", {261, 94, 706, 120}},
             {"review accept", {714, 86, 790, 112}},
             {"review reject", {798, 86, 874, 112}},
             {"review next", {882, 86, 994, 112}},
             {"pane splitter", {625, 127, 630, 421}},
             {"pane 0 tab bar", {255, 127, 625, 159}},
             {"pane 0 editor area", {255, 159, 625, 421}},
             {"pane 0 editor", {255, 159, 625, 421}},
             {"pane 1 tab bar", {630, 127, 1000, 159}},
             {"pane 1 editor area", {630, 159, 1000, 421}},
             {"pane 1 editor", {630, 159, 1000, 421}},
         }},
        {"Advanced, preview beside a Markdown document", UiMode::Advanced,
         [this](Frame* frame) {
             // The document comes first, so that the preview command finds a Markdown document
             // active. The preview takes the right half over the full height, beside the tab bar
             // too, and its page starts 28 below its top, under the header.
             ShowMarkdown(frame);
             frame->RunCommand(cmd::ViewMarkdownPreview);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"preview splitter", {498, 34, 503, 616}},
             {"preview", {503, 34, 1000, 616}},
             {"preview page", {503, 62, 1000, 616}},
             {"pane 0 tab bar", {0, 34, 498, 66}},
             {"pane 0 editor area", {0, 66, 498, 616}},
             {"pane 0 editor", {0, 66, 498, 616}},
         }},
        {"Advanced, preview beside a split top and bottom, under an update, with the left and bottom panels",
         UiMode::Advanced,
         [this](Frame* frame) {
             // The preview takes its half first and the panes are split in the rest: both stay
             // between x 255 and 625, while the preview runs from 630 to 1000 over the height of
             // both. The update arrives last and still moves everything below it.
             ShowPanels(frame, {kPanelFileBrowser, kPanelFindResults});
             ShowMarkdown(frame);
             frame->RunCommand(cmd::ViewSplit);
             frame->RunCommand(cmd::ViewSplitHorizontal);
             frame->RunCommand(cmd::ViewMarkdownPreview);
             PendUpdate();
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"update bar", {0, 34, 1000, 73}},
             {"update bar label", {6, 46, 826, 59}},
             {"update bar action", {834, 40, 910, 66}},
             {"update bar not now", {918, 40, 994, 66}},
             {"left region header", {0, 73, 250, 101}},
             {"left splitter", {250, 73, 255, 616}},
             {"bottom region header", {255, 426, 1000, 454}},
             {"bottom splitter", {255, 421, 1000, 426}},
             {"file browser panel", {0, 101, 250, 616}},
             {"find results panel", {255, 454, 1000, 616}},
             {"preview splitter", {625, 73, 630, 421}},
             {"preview", {630, 73, 1000, 421}},
             {"preview page", {630, 101, 1000, 421}},
             {"pane splitter", {255, 245, 625, 250}},
             {"pane 0 tab bar", {255, 73, 625, 105}},
             {"pane 0 editor area", {255, 105, 625, 245}},
             {"pane 0 editor", {255, 105, 625, 245}},
             {"pane 1 tab bar", {255, 250, 625, 282}},
             {"pane 1 editor area", {255, 282, 625, 421}},
             {"pane 1 editor", {255, 282, 625, 421}},
         }},
        {"Advanced, Markdown reading view", UiMode::Advanced,
         [this](Frame* frame) {
             // Here the preview takes exactly the editor area, below the tab bar, and has no
             // splitter. The row therefore names the area but not the editor, which must be
             // hidden.
             ShowMarkdown(frame);
             frame->RunCommand(cmd::ViewMarkdownReadingView);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"preview", {0, 66, 1000, 616}},
             {"preview page", {0, 94, 1000, 616}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 66, 1000, 616}},
         }},
        {"Simple, filter bar", UiMode::Simple, [](Frame* frame) { frame->RunCommand(cmd::ViewFilterLines); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane 0 editor area", {0, 64, 1000, 616}},
             {"pane 0 editor", {0, 64, 1000, 616}},
             {"pane 0 filter bar", {0, 34, 1000, 64}},
             {"pane 0 filter bar label", {4, 38, 38, 59}},
             {"pane 0 filter bar text", {42, 38, 423, 59}},
             {"pane 0 filter bar mode", {431, 38, 548, 59}},
             {"pane 0 filter bar match case", {556, 38, 642, 59}},
             {"pane 0 filter bar regex", {650, 38, 783, 59}},
             {"pane 0 filter bar count", {791, 38, 967, 59}},
             {"pane 0 filter bar close", {975, 38, 996, 59}},
         }},
        {"Expert, split side by side, a filter bar in each pane", UiMode::Expert,
         [](Frame* frame) {
             // The filter command works on the active pane, so the other one (1 - 0 = 1, or 1 - 1
             // = 0) is made active before it runs again. At about half the width the controls no
             // longer fit in one line: the bar is 55 high instead of 30, with the options and the
             // count in a second line and the close button still in the first.
             frame->RunCommand(cmd::ViewSplit);
             frame->RunCommand(cmd::ViewFilterLines);
             ActivatePane(frame, 1 - frame->activePane);
             frame->RunCommand(cmd::ViewFilterLines);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane splitter", {498, 34, 503, 616}},
             {"pane 0 tab bar", {0, 34, 498, 66}},
             {"pane 0 editor area", {0, 121, 498, 616}},
             {"pane 0 editor", {0, 121, 498, 616}},
             {"pane 0 filter bar", {0, 66, 498, 121}},
             {"pane 0 filter bar label", {4, 70, 38, 91}},
             {"pane 0 filter bar text", {42, 70, 340, 91}},
             {"pane 0 filter bar mode", {348, 70, 465, 91}},
             {"pane 0 filter bar match case", {4, 95, 90, 116}},
             {"pane 0 filter bar regex", {98, 95, 231, 116}},
             {"pane 0 filter bar count", {239, 95, 415, 116}},
             {"pane 0 filter bar close", {473, 70, 494, 91}},
             {"pane 1 tab bar", {503, 34, 1000, 66}},
             {"pane 1 editor area", {503, 121, 1000, 616}},
             {"pane 1 editor", {503, 121, 1000, 616}},
             {"pane 1 filter bar", {503, 66, 1000, 121}},
             {"pane 1 filter bar label", {507, 70, 541, 91}},
             {"pane 1 filter bar text", {545, 70, 842, 91}},
             {"pane 1 filter bar mode", {850, 70, 967, 91}},
             {"pane 1 filter bar match case", {507, 95, 593, 116}},
             {"pane 1 filter bar regex", {601, 95, 734, 116}},
             {"pane 1 filter bar count", {742, 95, 918, 116}},
             {"pane 1 filter bar close", {975, 70, 996, 91}},
         }},
        {"Advanced, large file with its scroll bar and a filter bar", UiMode::Advanced,
         [this](Frame* frame) {
             // The two bars take their room in turn. The filter bar has the whole width from 66 to
             // 96, and the large-file bar starts below it at 96, so only the editor is narrowed to
             // 983.
             ShowLarge(frame, 0);
             frame->RunCommand(cmd::ViewFilterLines);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 96, 1000, 616}},
             {"pane 0 editor", {0, 96, 983, 616}},
             {"pane 0 filter bar", {0, 66, 1000, 96}},
             {"pane 0 filter bar label", {4, 70, 38, 91}},
             {"pane 0 filter bar text", {42, 70, 423, 91}},
             {"pane 0 filter bar mode", {431, 70, 548, 91}},
             {"pane 0 filter bar match case", {556, 70, 642, 91}},
             {"pane 0 filter bar regex", {650, 70, 783, 91}},
             {"pane 0 filter bar count", {791, 70, 967, 91}},
             {"pane 0 filter bar close", {975, 70, 996, 91}},
             {"pane 0 large-file bar", {983, 96, 1000, 616}},
         }},
        {"Advanced, split side by side, large file in the second pane", UiMode::Advanced,
         [this](Frame* frame) {
             // The split comes first, so that the second pane is in use when the file is shown
             // there. Only that pane gets a large-file bar; the first pane's editor keeps its full
             // width.
             frame->RunCommand(cmd::ViewSplit);
             ShowLarge(frame, 1);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane splitter", {498, 34, 503, 616}},
             {"pane 0 tab bar", {0, 34, 498, 66}},
             {"pane 0 editor area", {0, 66, 498, 616}},
             {"pane 0 editor", {0, 66, 498, 616}},
             {"pane 1 tab bar", {503, 34, 1000, 66}},
             {"pane 1 editor area", {503, 66, 1000, 616}},
             {"pane 1 editor", {503, 66, 983, 616}},
             {"pane 1 large-file bar", {983, 66, 1000, 616}},
         }},
        {"Expert, hex view", UiMode::Expert, [](Frame* frame) { frame->RunCommand(cmd::ViewHex); },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 66, 1000, 616}},
             {"pane 0 hex view", {0, 66, 1000, 616}},
         }},
        {"Expert, split top and bottom, hex view in the second pane", UiMode::Expert,
         [](Frame* frame) {
             frame->RunCommand(cmd::ViewSplit);
             frame->RunCommand(cmd::ViewSplitHorizontal);
             // Puts a new document into the second pane and then makes that pane active, so that
             // the hex command applies there. The first pane must keep its normal editor, which
             // the row checks.
             frame->ShowDoc(TheApp.NewUntitled(), true, 1, false);
             ActivatePane(frame, 1);
             frame->RunCommand(cmd::ViewHex);
         },
         {
             {"tool bar", {0, 0, 1000, 34}},
             {"status bar", {0, 616, 1000, 640}},
             {"pane splitter", {0, 323, 1000, 328}},
             {"pane 0 tab bar", {0, 34, 1000, 66}},
             {"pane 0 editor area", {0, 66, 1000, 323}},
             {"pane 0 editor", {0, 66, 1000, 323}},
             {"pane 1 tab bar", {0, 328, 1000, 360}},
             {"pane 1 editor area", {0, 360, 1000, 616}},
             {"pane 1 hex view", {0, 360, 1000, 616}},
         }},
        {"Advanced, distraction-free over a split, the left and bottom panels and an update", UiMode::Advanced,
         [](Frame* frame) {
             // Everything that could take room is set up first, so that the row proves the mode
             // hides it all: the regions, the update bar and the tab, tool and status bars. Only
             // the panes and their splitter remain, over the full 640 of height.
             ShowPanels(frame, {kPanelFileBrowser, kPanelFindResults});
             frame->RunCommand(cmd::ViewSplit);
             PendUpdate();
             frame->RunCommand(cmd::ViewDistractionFree);
         },
         {
             {"pane splitter", {498, 0, 503, 640}},
             {"pane 0 editor area", {0, 0, 498, 640}},
             {"pane 0 editor", {0, 0, 498, 640}},
             {"pane 1 editor area", {503, 0, 1000, 640}},
             {"pane 1 editor", {503, 0, 1000, 640}},
         }},
    };
    // A row with a bar measured in the UI font or sized by the system is compared only where the system
    // measures as the one the table was read on; elsewhere the other rows still are, and the test says
    // which were left out.
    const SystemMeasures system = MeasureSystem();
    std::string notCompared;
    for (const LayoutRow& row : rows) {
        // Decided before a window is made, so a row that cannot be compared costs nothing. Its
        // name is kept for the message at the end.
        if (!HoldsOn(system, row.shown)) {
            notCompared += std::string("\n  ") + row.name;
            continue;
        }
        // The checks sit in helper functions. The trace adds the row's name to each failure they
        // report, up to the end of this pass of the loop.
        SCOPED_TRACE(row.name);
        Clear();
        // The 40 and 80 on top are a rough allowance for borders, caption and menu bar, which
        // gives an outer size of 1040 x 720. FixClientSize does the exact work.
        Frame* frame = NewFrameWithUntitled(row.mode, kClientWidth + 40, kClientHeight + 80);
        // The fatal checks here end the whole test and not just the row, since without a frame, or
        // at another DPI, no later number would mean anything. TearDown still runs.
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->dpi, 96) << "the table holds the layout at 96 DPI";
        // Sized before the state is made, so that splitters and bars are first placed in an area
        // of the table's size.
        FixClientSize(frame);
        row.make(frame);
        // Distraction-free fills the screen: the client area is set again.
        FixClientSize(frame);
        Pump();
        // The messages still waiting are handled first, then the layout is run once more on the
        // final state, and the second Pump lets the windows handle what that caused. Only then are
        // the rectangles read.
        frame->Layout();
        Pump();
        ExpectLayout(row.name, ReadLayout(frame), row.shown);
    }
    // Comes after the loop, so that all rows that can be compared have been. GoogleTest counts a
    // test with a failure as failed even when it is also skipped, so a difference found in a
    // compared row is not hidden by this.
    if (!notCompared.empty())
        GTEST_SKIP() << "the table was read on a system that measures " << MeasuresText(kTableSystem) << ", this one "
                     << MeasuresText(system) << "; not compared:" << notCompared;
}

}  // namespace
