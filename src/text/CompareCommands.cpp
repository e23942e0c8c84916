// The compare commands: Compare with Open File (the other pane's document or one chosen from a menu),
// Compare with Saved Version, the differences one by one, Close Comparison, and the comparison with
// the text at Git's HEAD.
#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace {

// Partner items get the ids 1 to 60, so this limit has to stay below kBrowseItem; otherwise a
// picked document and the Browse item could share an id.
constexpr int kMaxPartners = 60;
constexpr int kBrowseItem = 1000;

// While this is null, ChoosePartner shows the real popup menu; a function set here is called
// instead and returns the picked id itself.
CompareMenuTracker g_tracker = nullptr;

// A menu takes a single ampersand as the mark of an access key and hides it, so a file named
// "R&D.txt" must be passed as "R&&D.txt" to be shown as it is.
std::wstring DoubledAmpersands(std::wstring_view text) { return ReplaceAll(std::wstring(text), L"&", L"&&"); }

// Below the caret of the view, in screen coordinates.
POINT BelowCaret(const EditorView& view) {
    const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
    const sptr_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    // Scintilla answers in client coordinates for the top of the caret's line. Adding the line's
    // height moves the point to the bottom edge, so a menu opened there does not cover the line.
    POINT at{static_cast<LONG>(view.Call(SCI_POINTXFROMPOSITION, 0, caret)),
             static_cast<LONG>(view.Call(SCI_POINTYFROMPOSITION, 0, caret) +
                               view.Call(SCI_TEXTHEIGHT, static_cast<uptr_t>(line)))};
    ClientToScreen(view.hwnd, &at);
    return at;
}

// A file chosen in the open dialog: its open document, or the file opened as a new one; null when
// nothing was chosen or the file could not be opened (which was reported).
Document* BrowseForPartner(WindowHost* frame, const Document* active) {
    const std::vector<std::wstring> chosen =
        dialogs::OpenFiles(frame->Window(), ParentFolder(active->path), false, nullptr, Tr(L"Compare With"));
    if (chosen.empty()) return nullptr;
    // The full path is looked up among the open documents first, so OpenPath runs only for a file
    // that FindDoc does not know.
    const std::wstring path = FullPath(chosen.front());
    if (Document* open = TheApp.FindDoc(path)) return open;
    OpenRequest request;
    request.path = path;
    std::wstring error;
    if (Document* opened = TheApp.OpenPath(request, error)) return opened;
    dialogs::ShowError(frame->Window(), Format(L"Could not open {0}", FileName(path)), error);
    return nullptr;
}

// The menu of the window's other documents (and Browse) at the caret; null when it was dismissed.
Document* ChoosePartner(WindowHost* frame, Document* active) {
    std::vector<Document*> partners;
    for (Document* doc : frame->OpenDocs())
        if (doc != active && static_cast<int>(partners.size()) < kMaxPartners) partners.push_back(doc);
    // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
    // dismissed. The third partner, partners[2], gets id 3, and a pick of 3 is turned back into
    // index 2 below.
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < partners.size(); ++i) {
        std::wstring text = DoubledAmpersands(partners[i]->DisplayName());
        // A menu sets the text after a tab in a column of its own, so documents with equal names
        // can be told apart by folder. An untitled document has no path and shows its name alone.
        if (!partners[i]->path.empty()) text += L"\t" + DoubledAmpersands(ParentFolder(partners[i]->path));
        AppendMenuW(menu, MF_STRING, i + 1, text.c_str());
    }
    if (!partners.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kBrowseItem, Tr(L"&Browse for a File..."));
    const EditorView& view = frame->ActiveView();
    const POINT at = BelowCaret(view);
    const int picked = g_tracker ? g_tracker(menu, at, frame->Window())
                                 : static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                                   at.x, at.y, 0, frame->Window(), nullptr));
    // The pick is a plain number by now, so the menu is destroyed here once for all the ways out,
    // and before the file dialog can open.
    DestroyMenu(menu);
    if (picked == kBrowseItem) return BrowseForPartner(frame, active);
    // The range check also turns the 0 of a dismissed menu into null, which CompareWith takes as a
    // cancel.
    if (picked >= 1 && picked <= static_cast<int>(partners.size())) return partners[static_cast<size_t>(picked - 1)];
    return nullptr;
}

}  // namespace

void SetCompareMenuTrackerForTests(CompareMenuTracker tracker) { g_tracker = tracker; }

void CompareCommand(WindowHost* frame, int id) {
    switch (id) {
        case cmd::CompareWithOpenFile: CompareWith(frame); break;
        case cmd::CompareWithSaved: CompareWithSaved(frame); break;
        case cmd::CompareNext: GoToDifference(frame, false); break;
        case cmd::ComparePrevious: GoToDifference(frame, true); break;
        case cmd::CompareClear: CloseComparison(frame, 1); break;
        default: break;
    }
}

void CompareWith(WindowHost* frame) {
    Document* active = frame->ActiveView().doc;
    if (!active) return;
    // When the active document is already one side of this window's comparison, the command runs
    // that comparison again instead of asking for a partner.
    if (Comparison* comparison = ComparedDocs(frame);
        comparison && (active == comparison->left || active == comparison->right)) {
        PrepareCompareViews(frame);
        frame->Notify(Format(L"Comparison refreshed. {0}", RunComparison(*comparison)), 10000);
        return;
    }
    // In a split window the document in the other pane is the partner without a menu, unless both
    // panes show the same document; then the user has to choose.
    Document* shownAside = frame->Split() ? frame->View(1 - frame->ActivePane()).doc : nullptr;
    Document* partner = shownAside && shownAside != active ? shownAside : ChoosePartner(frame, active);
    if (!partner) return;
    Document* left = active;
    Document* right = partner;
    // Keeps each document on the side where it is already seen. With A in pane 0 and B active in
    // pane 1, left starts as B and right as A, and the swap makes it A against B.
    if (frame->Split() && frame->ActivePane() == 1 && partner == frame->View(0).doc) std::swap(left, right);
    CompareProposal(frame, left, right, nullptr, active, true);
}

void CompareWithSaved(WindowHost* frame) {
    const int pane = frame->ActivePane();
    Document* doc = frame->TabDoc(pane, frame->ActiveTab(pane));
    if (!doc) return;
    if (doc->path.empty()) {
        frame->Notify(Tr(L"The document has not been saved yet, so there is no saved version to compare with."), 5000);
        return;
    }
    // The copy is opened with the document's own encoding and language, so both sides are read
    // alike and not by a fresh guess for the file.
    OpenOptions options;
    options.encoding = doc->encoding;
    options.language = doc->language;
    options.readOnly = true;
    // A document edited whole is above the large-file limit; its copy must be whole too, not a paged
    // window of the file.
    options.noLargeFile = true;
    std::wstring error;
    std::unique_ptr<Document> copy = Document::Open(doc->path, options, error);
    if (!copy) {
        dialogs::ShowError(frame->Window(), Tr(L"Could not read the saved file."), error);
        return;
    }
    // Without this, two documents would carry the same path. The copy stands for the file's
    // contents only, so it is also marked virtual and read-only.
    copy->path.clear();
    copy->isVirtual = true;
    copy->readOnly = true;
    copy->title = Format(L"{0} (saved)", doc->DisplayName());
    // Ownership passes to the application here; only the raw pointer is used from now on. The
    // saved text goes in as the left side and the edited document as the right.
    Document* saved = TheApp.AddDoc(std::move(copy));
    CompareProposal(frame, saved, doc, saved, doc, true);
}

void CompareWithHead(WindowHost* frame, Document* doc, std::string_view committed) {
    const auto& docs = OpenDocuments();
    // The caller's pointer may belong to a document closed in the meantime, so it is only compared
    // by address with the open documents and not followed until it is found among them.
    if (!frame || std::none_of(docs.begin(), docs.end(), [&](const auto& open) { return open.get() == doc; })) return;
    CloseComparison(frame, 0);
    std::unique_ptr<Document> copy = Document::FromBytes(committed, doc->language);
    if (!copy || !copy->sciDoc) {
        frame->Notify(Tr(L"There is not enough memory to show the result."), 5000);
        return;
    }
    copy->encoding = doc->encoding;
    copy->eolMode = doc->eolMode;
    copy->title = Format(L"{0} (HEAD)", doc->DisplayName());
    copy->isVirtual = true;
    copy->readOnly = true;
    Document* head = TheApp.AddDoc(std::move(copy));

    // The state is captured before CompareProposal rearranges the panes. The right tab is marked
    // for closing only if the document has no tab in pane 1 yet, a question that can't be answered
    // once the comparison has been set up.
    std::shared_ptr<Before> before = CaptureBefore(frame, head);
    before->closeLeftTab = false;
    before->closeRightTab = frame->TabIndexOf(1, doc) < 0;
    CompareProposal(frame, head, doc, head, doc, true);
    // CompareProposal need not leave a comparison behind, hence the lookup. If there is one, its
    // record is replaced by the state captured above, with the two tab flags chosen here.
    if (auto found = Comparisons().find(frame); found != Comparisons().end()) found->second.before = std::move(before);
    if (Preview* preview = preview::For(frame, false)) preview->Update();
}
