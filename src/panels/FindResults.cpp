#include "panels/FindResults.h"

#include <commctrl.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "base/WarmMemory.h"
#include "document/Document.h"
#include "document/Styling.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace findresults {

namespace {
constexpr size_t kLongLine = 401;   // lines of this many bytes or more are cut
constexpr size_t kWindow = 400;     // bytes shown of a cut line
constexpr int64_t kBefore = 120;    // bytes shown before the hit
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
}  // namespace

LineWindow WindowAroundHit(std::string_view line, int64_t start) {
    size_t from = 0, to = line.size();
    if (line.size() >= kLongLine) {
        from = start >= kBefore + 1 ? static_cast<size_t>(std::min<int64_t>(start - kBefore, line.size())) : 0;
        while (from > 0 && IsContinuation(static_cast<unsigned char>(line[from]))) --from;
        to = std::min(line.size(), from + kWindow);
        while (to < line.size() && IsContinuation(static_cast<unsigned char>(line[to]))) ++to;
    }
    return LineWindow{from, to};
}

namespace {

// The shown text of the bytes of a line from partStart on, with "..." where the line goes on.
ShownLine ShowPart(std::string_view part, int64_t partStart, int64_t lineLength) {
    ShownLine out;
    if (partStart > 0) out.text = "...";
    out.text.append(part);
    if (partStart + static_cast<int64_t>(part.size()) < lineLength) out.text += "...";
    out.cut = partStart > 0 ? partStart - 3 : 0;
    for (char& c : out.text)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

}  // namespace

ShownLine CutAroundHit(std::string_view line, int64_t start) {
    const LineWindow window = WindowAroundHit(line, start);
    return ShowPart(line.substr(window.from, window.to - window.from), static_cast<int64_t>(window.from),
                    static_cast<int64_t>(line.size()));
}

}  // namespace findresults

namespace {

using namespace findresults;

LRESULT CALLBACK ResultsKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        auto* panel = reinterpret_cast<FindResultsPanel*>(data);
        panel->OpenLine(panel->view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(panel->view.Call(SCI_GETCURRENTPOS))));
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, ResultsKeyProc, 1);
    return DefSubclassProc(window, message, wParam, lParam);
}

int FoldMarginWidth(const EditorView& view) { return MulDiv(14, view.dpi, 96); }

}  // namespace

bool InitPanelView(EditorView& view, HWND parent, bool foldMargin) {
    if (!view.Create(parent, 1, true)) return false;
    SetExplorerTheme(view.hwnd, CurrentTheme().dark);
    view.lineNumbers = false;
    view.UpdateLineNumberWidth();
    view.Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    view.Call(SCI_SETFOLDFLAGS, 0);
    view.Call(SCI_MARKERENABLEHIGHLIGHT, 0);
    for (int margin : {0, 1, 2}) view.Call(SCI_SETMARGINWIDTHN, static_cast<uptr_t>(margin), 0);
    view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginFold, foldMargin ? FoldMarginWidth(view) : 0);
    view.Call(SCI_SETCARETLINEVISIBLE, 1);
    view.Call(SCI_SETUNDOCOLLECTION, 0);
    view.Call(SCI_SETREADONLY, 1);
    view.Call(SCI_SETWRAPMODE, SC_WRAP_NONE);
    view.Call(SCI_SETSCROLLWIDTH, 1);
    view.Call(SCI_SETSCROLLWIDTHTRACKING, 1);
    return true;
}

// ---- The panel ----

namespace {
// Below this much text the view grows its buffers itself: what it copies then is little.
constexpr int64_t kRoomFrom = int64_t{4} << 20;
}  // namespace

bool FindResultsPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    if (!InitPanelView(view, hwnd, true)) return false;
    SetWindowSubclass(view.hwnd, ResultsKeyProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // Nobody follows the panel's changes: without the notices a search of thousands of lines does
    // not send as many messages through the window.
    view.Call(SCI_SETMODEVENTMASK, SC_MOD_NONE);
    ApplyStyles();
    return true;
}

void FindResultsPanel::ApplyStyles() {
    if (!view.hwnd) return;
    view.Restyle(true);
    const Theme& theme = CurrentTheme();
    view.Call(SCI_STYLESETFORE, kStyleSearch, theme.Accent);
    view.Call(SCI_STYLESETBOLD, kStyleSearch, 1);
    const COLORREF keyword = theme.StyleOf(StyleRole::Keyword).fore;
    view.Call(SCI_STYLESETFORE, kStyleFile, keyword != kNoColor ? keyword : theme.EditorFore);
    view.Call(SCI_STYLESETBOLD, kStyleFile, 1);
    view.Call(SCI_STYLESETFORE, kStyleLineNumber, theme.LineNumberFore);
    view.Call(SCI_STYLESETFORE, kStyleStop, theme.Accent);
    view.Call(SCI_STYLESETUNDERLINE, kStyleStop, 1);
    view.Call(SCI_STYLESETHOTSPOT, kStyleStop, 1);
    view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginFold, FoldMarginWidth(view));
}

void FindResultsPanel::ThemeChanged() {
    SetExplorerTheme(view.hwnd, CurrentTheme().dark);
    ApplyStyles();
}

void FindResultsPanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    ApplyStyles();
}

void FindResultsPanel::Focus() {
    if (view.hwnd) SetFocus(view.hwnd);
}

void FindResultsPanel::Layout(int width, int height) {
    if (view.hwnd) MoveWindow(view.hwnd, 0, 0, width, height, TRUE);
}

void FindResultsPanel::DocumentClosed(Document* doc) {
    if (!doc) return;
    for (Entry& entry : entries)
        if (entry.docId == doc->id) entry.docId = 0;
}

LRESULT FindResultsPanel::OnNotify(NMHDR* header) {
    if (!header || header->hwndFrom != view.hwnd) return 0;
    if (header->code == SCN_HOTSPOTRELEASECLICK) {
        // The Stop link of the running search, whose header is the first line; one left in the header
        // of a search that a later one replaced stops nothing.
        const auto* click = reinterpret_cast<SCNotification*>(header);
        if (stop_ && view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(click->position)) == 0) stop_();
        return 0;
    }
    if (header->code != SCN_DOUBLECLICK) return 0;
    const auto* notification = reinterpret_cast<SCNotification*>(header);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(notification->position));
    const bool searchHeader =
        line >= 0 && static_cast<size_t>(line) < entries.size() && entries[static_cast<size_t>(line)].kind == kSearchHeader;
    OpenLine(line);
    // A folded or unfolded block keeps the focus here; an opened hit takes it to the editor.
    if (!searchHeader && frame) {
        HWND editor = frame->ActiveView().hwnd;
        if (editor) SetFocus(editor);
    }
    return 0;
}

// ---- Writing lines ----

void FindResultsPanel::AppendLine(std::string_view text, int style, const Entry& entry, int foldLevel,
                                  int64_t hitStart, int64_t hitLength) {
    if (!view.hwnd) return;
    view.Call(SCI_SETREADONLY, 0);
    const int64_t pos = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(blockLines));
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line += '\n';
    // Put in with its length: a document line may hold a NUL, which the view shows as it shows any
    // other control character, and which must not end the line there.
    view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(pos), pos);
    view.Call(SCI_REPLACETARGET, line.size(), reinterpret_cast<sptr_t>(line.data()));
    view.Call(SCI_STARTSTYLING, static_cast<uptr_t>(pos));
    const int64_t length = static_cast<int64_t>(text.size());
    if (entry.kind == kHitLine) {
        const size_t colon = text.size() >= 2 ? text.find(": ") : std::string_view::npos;
        const int64_t p = colon == std::string_view::npos ? -1 : static_cast<int64_t>(colon);
        view.Call(SCI_SETSTYLING, static_cast<uptr_t>(p + 1), kStyleLineNumber);
        view.Call(SCI_SETSTYLING, static_cast<uptr_t>(length - p), STYLE_DEFAULT);
    } else {
        view.Call(SCI_SETSTYLING, static_cast<uptr_t>(length + 1), style);
    }
    if (hitStart >= 0 && hitLength > 0) {
        view.Call(SCI_SETINDICATORCURRENT, kIndicatorFindResult);
        view.Call(SCI_INDICATORFILLRANGE, static_cast<uptr_t>(pos + hitStart), hitLength);
    }
    view.Call(SCI_SETFOLDLEVEL, static_cast<uptr_t>(blockLines), foldLevel);
    const size_t at = std::min(entries.size(), static_cast<size_t>(blockLines));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    ++blockLines;
    view.Call(SCI_SETREADONLY, 1);
}

void FindResultsPanel::BeginSearch(const std::wstring& title, void (*stop)()) {
    stop_ = nullptr;
    if (!view.hwnd) return;
    // Past the limit the older blocks go, and folding them first would only be work that grows with
    // them; otherwise at most 4000 lines are looked at.
    if (entries.size() > kMaxHeldLines) {
        DropAll();
    } else {
        for (size_t line = 0; line < entries.size(); ++line)
            if (entries[line].kind == kSearchHeader && (view.Call(SCI_GETFOLDLEVEL, line) & SC_FOLDLEVELHEADERFLAG))
                view.Call(SCI_FOLDLINE, line, SC_FOLDACTION_CONTRACT);
    }
    blockLines = 0;
    Entry header;
    header.kind = kSearchHeader;
    std::string text = ToUtf8(title);
    const std::string link = stop ? ToUtf8(Tr(L"Stop")) : std::string();
    if (stop) text += "  " + link;
    AppendLine(text, kStyleSearch, header, kFoldSearch, -1, 0);
    if (stop) {
        view.Call(SCI_STARTSTYLING, text.size() - link.size());
        view.Call(SCI_SETSTYLING, link.size(), kStyleStop);
        stop_ = stop;
    }
    view.Call(SCI_GOTOPOS, 0);
}

void FindResultsPanel::DropAll() {
    // The view takes a new, empty text of its own; the old one goes whole with its lines, styles, marks
    // and folds, as a few blocks of memory, when the view lets go of it.
    view.Call(SCI_SETDOCPOINTER, 0, 0);
    view.Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    view.Call(SCI_SETUNDOCOLLECTION, 0);
    view.Call(SCI_SETREADONLY, 1);
    room_ = 0;
    if (entries.empty()) return;
    // Each entry holds a path of its own: hundreds of thousands of them are freed on a worker.
    auto* old = new std::deque<Entry>();
    old->swap(entries);
    auto drop = [](PTP_CALLBACK_INSTANCE, void* held) { delete static_cast<std::deque<Entry>*>(held); };
    if (!TrySubmitThreadpoolCallback(drop, old, nullptr)) delete old;
}

void FindResultsPanel::AddFile(const std::wstring& path, int docId, unsigned hits, const std::wstring& shown) {
    // The count goes where "%d" stands in the translated text (never used as a format string).
    const std::wstring count = Tr(hits == 1 ? L"(%d hit)" : L"(%d hits)");
    std::wstring text = L"  " + (shown.empty() ? path : shown) + L" ";
    const size_t at = count.find(L"%d");
    text += at == std::wstring::npos ? count : count.substr(0, at) + std::to_wstring(hits) + count.substr(at + 2);
    Entry entry;
    entry.kind = kFileHeader;
    entry.path = path;
    entry.docId = docId;
    AppendLine(ToUtf8(text), kStyleFile, entry, kFoldFile, -1, 0);
}

void FindResultsPanel::AddMoreHits(const std::wstring& path, int docId, uint64_t more) {
    if (more == 0) return;
    const std::wstring text =
        L"    " + Format(more == 1 ? L"... and {0} more hit not listed" : L"... and {0} more hits not listed", more);
    Entry entry;
    entry.kind = kMoreHits;
    entry.path = path;
    entry.docId = docId;
    AppendLine(ToUtf8(text), kStyleLineNumber, entry, kFoldHit, -1, 0);
}

void FindResultsPanel::AddHit(const std::wstring& path, int docId, int64_t line, std::string_view lineText,
                              int64_t start, int64_t end) {
    const auto length = static_cast<int64_t>(lineText.size());
    const LineWindow window = WindowAroundHit(lineText, std::clamp<int64_t>(start, 0, length));
    AddHit(path, docId, line, lineText.substr(window.from, window.to - window.from), start, end,
           static_cast<int64_t>(window.from), length);
}

void FindResultsPanel::AddHit(const std::wstring& path, int docId, int64_t line, std::string_view part, int64_t start,
                              int64_t end, int64_t partStart, int64_t lineLength) {
    // A hit can lie past the end of a line text that was cut short: its mark stays on the text, while
    // the entry keeps the hit's own range for opening it.
    const int64_t partEnd = partStart + static_cast<int64_t>(part.size());
    const int64_t markStart = std::clamp<int64_t>(start, partStart, partEnd);
    const int64_t markEnd = std::clamp<int64_t>(end, markStart, partEnd);
    const ShownLine shown = ShowPart(part, partStart, lineLength);
    const std::string prefix = "    " + ToUtf8(Format(L"Line {0}", line + 1)) + ": ";
    Entry entry;
    entry.kind = kHitLine;
    entry.path = path;
    entry.docId = docId;
    entry.line = line;
    entry.start = start;
    entry.end = end;
    AppendLine(prefix + shown.text, 0, entry, kFoldHit, static_cast<int64_t>(prefix.size()) + markStart - shown.cut,
               markEnd - markStart);
}

FindResultsPanel::Batch::Batch(FindResultsPanel* panel) : view_(panel ? panel->view.hwnd : nullptr) {
    if (!view_) return;
    panel_ = panel;
    panel->KeepRoom();
    redraw_ = panel->batches_++ == 0 && IsWindowVisible(view_);
    if (redraw_) SendMessageW(view_, WM_SETREDRAW, FALSE, 0);
}

void FindResultsPanel::KeepRoom() {
    const int64_t length = view.Call(SCI_GETLENGTH);
    if (length < kRoomFrom || length < room_ / 4 * 3) return;
    const auto size = static_cast<size_t>(length) * 2;
    bool stopped = false;
    const bool warmed = warm::WarmBlocksAnswering({{size, 2}}, {}, &stopped);
    view.Call(SCI_ALLOCATE, size);
    view.Call(SCI_ALLOCATELINES, static_cast<uptr_t>(view.Call(SCI_GETLINECOUNT) * 2));
    if (warmed) warm::DropWarmBlocks();
    room_ = static_cast<int64_t>(size);
}

FindResultsPanel::Batch::~Batch() {
    // A panel whose window went meanwhile (its view went first) is not touched.
    if (!panel_ || !IsWindow(view_)) return;
    --panel_->batches_;
    if (!redraw_) return;
    SendMessageW(view_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(view_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void FindResultsPanel::EndSearch(const std::wstring& summary) {
    stop_ = nullptr;
    if (!view.hwnd || entries.empty()) return;  // no block to name
    const std::string text = ToUtf8(summary);
    view.Call(SCI_SETREADONLY, 0);
    view.Call(SCI_SETTARGETRANGE, 0, view.Call(SCI_GETLINEENDPOSITION, 0));
    view.Call(SCI_REPLACETARGET, text.size(), reinterpret_cast<sptr_t>(text.c_str()));
    view.Call(SCI_STARTSTYLING, 0);
    view.Call(SCI_SETSTYLING, text.size(), kStyleSearch);
    view.Call(SCI_SETREADONLY, 1);
}

// ---- Opening a line ----

void FindResultsPanel::OpenLine(int64_t line) {
    if (line < 0 || static_cast<size_t>(line) >= entries.size() || !view.hwnd) return;
    const Entry entry = entries[static_cast<size_t>(line)];  // a copy: opening may change the panel
    if (entry.kind == kSearchHeader) {
        view.Call(SCI_TOGGLEFOLD, static_cast<uptr_t>(line));
        return;
    }
    if (!frame) return;
    Document* doc = nullptr;
    if (entry.docId != 0)
        for (const auto& open : OpenDocuments())
            if (open->id == entry.docId) doc = open.get();
    if (!doc && !entry.path.empty()) doc = TheApp.FindDoc(entry.path);
    if (!doc && entry.path.empty()) return;
    if (doc) {
        if (frame->HasDoc(doc)) frame->ActivateDoc(doc);
        else frame->ShowDoc(doc, true, frame->ActivePane(), false);
    } else {
        frame->OpenPaths({entry.path}, true);
        doc = TheApp.FindDoc(entry.path);
    }
    if (entry.kind != kHitLine) return;
    // A file that could not be opened leaves the active editor showing another document: nothing
    // is selected there.
    EditorView& editor = frame->ActiveView();
    if (!doc || editor.doc != doc || !editor.hwnd) return;
    editor.GoToLine(entry.line);
    const int64_t s = editor.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(entry.line));
    const int64_t lineEnd = editor.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(entry.line));
    const int64_t from = std::min(s + entry.start, lineEnd), to = std::min(s + entry.end, lineEnd);
    editor.SetSel(from, to);
    editor.Call(SCI_SCROLLRANGE, static_cast<uptr_t>(to), from);
    view.Call(SCI_GOTOLINE, static_cast<uptr_t>(line));
}

FindResultsPanel* FindResultsPanelOf(WindowHost* window, bool show) {
    return window ? static_cast<FindResultsPanel*>(window->BottomPanel(kPanelFindResults, show)) : nullptr;
}
