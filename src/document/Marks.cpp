/*
 * Puts markers and after-line notes into documents, and turns a resting mouse into a call tip. A
 * dwell is stored in g_dwell; HoverAt translates its point into line, margin and note, the
 * providers are asked in turn, and g_hoverTipView remembers the view that got the tip until the
 * dwell ends or its window goes. Windows are reached through the seam alone, so no tip appears
 * before SetWindowSeam has run. SetMarkers and ClearEolAnnotations work on a document through a
 * HostLease, while a note is put up through the view given to EolNote::Show.
 */
#include "document/Marks.h"

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "document/Document.h"
#include "document/EditorView.h"

namespace {

// Show sets a note in this style and HoverAt measures the text in it, so the two must stay the
// same for the hit test to fit.
constexpr int kNoteStyle = 253;

// Built on first use, so a provider may be added during static initialisation.
std::vector<marks::HoverProvider>& Providers() {
    static std::vector<marks::HoverProvider> providers;
    return providers;
}

marks::DwellPoint g_dwell;
EditorView* g_hoverTipView = nullptr;

marks::WindowSeam g_seam;

// The pointer is only handed to the seam, not followed here, as the window may already be gone.
bool FrameAlive(const WindowHost* frame) { return frame && g_seam.alive && g_seam.alive(frame); }

// The view of the window's pane; null without a seam.
EditorView* PaneView(WindowHost* frame, int pane) {
    return frame && g_seam.paneView && (pane == 0 || pane == 1) ? g_seam.paneView(frame, pane) : nullptr;
}

// The width of every margin together: where the text area starts.
int TextLeft(const EditorView& view) {
    int left = 0;
    const int count = static_cast<int>(view.Call(SCI_GETMARGINS));
    for (int m = 0; m < count; ++m) left += static_cast<int>(view.Call(SCI_GETMARGINWIDTHN, static_cast<uptr_t>(m)));
    return left;
}

// Deletes every marker of the mask from the line, also one that sits there more than once.
void DeleteMarkers(EditorView& view, int64_t line, unsigned mask) {
    // SCI_MARKERGET gives one bit per marker however often it was added, and each delete takes one
    // instance away, so the loop runs until the bit clears.
    for (int marker = 0; marker < 32; ++marker) {
        const unsigned bit = 1u << marker;
        if (!(mask & bit)) continue;
        while (static_cast<unsigned>(view.Call(SCI_MARKERGET, static_cast<uptr_t>(line))) & bit)
            view.Call(SCI_MARKERDELETE, static_cast<uptr_t>(line), marker);
    }
}

// The search includes the line from itself, so callers go on from the line after the last hit;
// negative when none is left.
int64_t NextMarked(EditorView& view, int64_t from, unsigned mask) {
    return view.Call(SCI_MARKERNEXT, static_cast<uptr_t>(from), static_cast<sptr_t>(mask));
}

}  // namespace

// The document is looked up by id, not kept as a pointer, so one closed in the meantime is simply
// not found.
void EolNote::Clear() {
    if (docId != 0) {
        for (const auto& doc : OpenDocuments())
            if (doc->id == docId) {
                marks::ClearEolAnnotations(doc.get(), line);
                break;
            }
    }
    docId = 0;
    line = -1;
    text.clear();
}

void EolNote::Show(EditorView& view, int64_t atLine, std::string_view note) {
    // The old note goes first, even when the new one can't be shown. The note passed in must not
    // view this slot's own text, which is emptied here.
    Clear();
    if (!view.doc || !view.hwnd || atLine < 0 || atLine >= view.Call(SCI_GETLINECOUNT)) return;
    std::string fitted = view.FitAfterLine(atLine, note);
    if (fitted.empty()) return;
    view.Call(SCI_EOLANNOTATIONSETTEXT, static_cast<uptr_t>(atLine), reinterpret_cast<sptr_t>(fitted.c_str()));
    view.Call(SCI_EOLANNOTATIONSETSTYLE, static_cast<uptr_t>(atLine), kNoteStyle);
    docId = view.doc->id;
    line = atLine;
    text = std::move(fitted);
}

namespace marks {

void AddHoverProvider(HoverProvider provider) {
    // An empty function would throw when ShowHover calls it.
    if (provider) Providers().push_back(std::move(provider));
}

void ClearHoverProvidersForTests() { Providers().clear(); }

const DwellPoint& CurrentDwell() { return g_dwell; }

EditorView* HoverTipView() { return g_hoverTipView; }

void SetWindowSeam(const WindowSeam& seam) { g_seam = seam; }

void ForgetFrame(WindowHost* frame) {
    if (!frame) return;
    if (g_dwell.frame == frame) g_dwell = DwellPoint{};
    // The seam must still know the window's panes at this point, as the tip's view is recognised
    // by comparing it with them.
    if (g_hoverTipView && (g_hoverTipView == PaneView(frame, 0) || g_hoverTipView == PaneView(frame, 1)))
        g_hoverTipView = nullptr;
}

Hover HoverAt(WindowHost* frame, int pane, int x, int y, int64_t position) {
    Hover hover;
    hover.frame = frame;
    hover.pane = pane;
    hover.position = position;
    EditorView* shown = PaneView(frame, pane);
    if (!shown) return hover;
    EditorView& view = *shown;
    hover.doc = view.doc;
    if (!view.hwnd) return hover;

    int left = 0;
    const int count = static_cast<int>(view.Call(SCI_GETMARGINS));
    for (int m = 0; m < count; ++m) {
        const int width = static_cast<int>(view.Call(SCI_GETMARGINWIDTHN, static_cast<uptr_t>(m)));
        // Margins lie side by side from x 0. With widths 40, 16 and 0, x 45 is in margin 1 and x
        // 56 is already text; a margin of no width matches nothing.
        if (x >= left && x < left + width) hover.margin = m;
        left += width;
    }

    // Asked at the text's left edge, so that y alone decides the line, also for a point over a
    // margin.
    const int64_t p = view.Call(SCI_POSITIONFROMPOINT, static_cast<uptr_t>(left), y);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(p));
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
    // The y of the line's end is that of its last row when the line is wrapped, the row the note
    // follows. Below the text the control still answers with the nearest position, so the height
    // has to tell: with top 100 and height 18, y 118 is below.
    const int64_t top = view.Call(SCI_POINTYFROMPOSITION, 0, end);
    const int64_t height = view.Call(SCI_TEXTHEIGHT, static_cast<uptr_t>(line));
    if (y >= top + height) return hover;  // below the text
    hover.line = line;
    if (hover.margin != -1 || !view.Call(SCI_EOLANNOTATIONGETVISIBLE)) return hover;

    const int64_t length = view.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), 0);
    if (length > 0 && y >= top) {
        // The length asked for with a null buffer leaves out the terminating zero, which needs a
        // byte of its own.
        std::string note(static_cast<size_t>(length) + 1, '\0');
        view.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(note.data()));
        note.resize(static_cast<size_t>(length));
        const int64_t x0 = view.Call(SCI_POINTXFROMPOSITION, 0, end);
        const int64_t space = view.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(" "));
        const int64_t width = view.Call(SCI_TEXTWIDTH, kNoteStyle, reinterpret_cast<sptr_t>(note.c_str()));
        // With the line ending at x 200, a space of 8 and a note of 90, x 200 to 297 counts as on
        // the note.
        hover.onNote = x0 <= x && x < x0 + space + width;
    }
    return hover;
}

void ShowHover() {
    if (!g_dwell.frame) return;
    // A window closed while the mouse rested over it has nothing left to show a tip in.
    if (!FrameAlive(g_dwell.frame)) {
        g_dwell = DwellPoint{};
        return;
    }
    const Hover hover = HoverAt(g_dwell.frame, g_dwell.pane, g_dwell.x, g_dwell.y, g_dwell.position);
    if (!hover.doc) return;
    std::wstring text;
    // By index: a provider may add another while it is asked.
    for (size_t i = 0; i < Providers().size() && text.empty(); ++i) {
        // Copied, since adding a provider may move the list's storage while this one is running.
        HoverProvider provider = Providers()[i];
        text = provider(hover);
    }
    if (text.empty()) return;
    EditorView* shown = PaneView(g_dwell.frame, g_dwell.pane);
    if (!shown) return;
    EditorView& view = *shown;
    int64_t position;
    if (hover.margin == -1)
        position = hover.position >= 0
                       ? hover.position
                       : view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(std::max<int64_t>(hover.line, 0)));
    else
        position = view.Call(SCI_POSITIONFROMPOINT, static_cast<uptr_t>(TextLeft(view)), g_dwell.y);
    view.ShowCallTip(position, text);
    g_hoverTipView = &view;
}

void DwellStart(WindowHost* frame, int pane, int x, int y, int64_t position) {
    if (!frame || pane < 0 || pane > 1) return;
    g_dwell = DwellPoint{frame, pane, x, y, position};
    ShowHover();
}

void DwellEnd(EditorView* view) {
    g_dwell = DwellPoint{};
    // CancelCallTip acts only while the view still owns the process's call tip.
    if (view && g_hoverTipView == view) view->CancelCallTip();
    g_hoverTipView = nullptr;
}

void SetMarkers(Document* doc, unsigned mask, const MarkerList& given) {
    if (!doc || !doc->sciDoc || mask == 0) return;
    // Only markers of the mask can be brought into line; the walk below needs the list by line.
    MarkerList list;
    list.reserve(given.size());
    for (const auto& entry : given)
        if (entry.second >= 0 && entry.second < 32 && (mask & (1u << entry.second)) && entry.first >= 0)
            list.push_back(entry);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    HostLease lease(*doc);
    EditorView& view = lease.View();
    if (!view.directFunction) return;
    int64_t b = NextMarked(view, 0, mask);
    size_t i = 0;
    for (;;) {
        if (b < 0 && i >= list.size()) break;
        if (b >= 0 && (i >= list.size() || b < list[i].first)) {
            DeleteMarkers(view, b, mask);
            b = NextMarked(view, b + 1, mask);
            continue;
        }
        const auto [line, marker] = list[i];
        const unsigned bit = 1u << marker;
        if (b == line) {
            // The wanted marker is spared, so a line that is already right isn't changed.
            DeleteMarkers(view, b, mask & ~bit);
            b = NextMarked(view, b + 1, mask);
        }
        // Adding a marker the line already has would put a second instance there.
        if (!(static_cast<unsigned>(view.Call(SCI_MARKERGET, static_cast<uptr_t>(line))) & bit))
            view.Call(SCI_MARKERADD, static_cast<uptr_t>(line), marker);
        ++i;
    }
}

void ClearEolAnnotations(Document* doc, int64_t line) {
    if (!doc || !doc->sciDoc) return;
    HostLease lease(*doc);
    EditorView& view = lease.View();
    if (!view.directFunction) return;
    const int64_t count = view.Call(SCI_GETLINECOUNT);
    // A note moves with its line when lines above are added or removed, while the caller's number
    // stays as it was; clearing every note then still catches it.
    if (line < 0 || line >= count || view.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), 0) <= 0) {
        for (int64_t l = 0; l < count; ++l)
            if (view.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(l), 0) > 0)
                view.Call(SCI_EOLANNOTATIONSETTEXT, static_cast<uptr_t>(l), 0);
        return;
    }
    view.Call(SCI_EOLANNOTATIONSETTEXT, static_cast<uptr_t>(line), 0);
}

}  // namespace marks
