// Workspace edits over real documents in a window: all or nothing, one undo step per document, files
// that were not open shown as changed tabs and released again on a refusal.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include "lsp/Edits.h"
#include "lsp/FeatureSupport.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {

lsp::TextEdit Edit(int line, int from, int toLine, int to, const char* text) {
    return lsp::TextEdit{lsp::Range{{line, from}, {toLine, to}}, text};
}

class LspEdits : public lsptest::FeatureTest {
public:
    lsp::FileEdits For(const std::wstring& relative, std::vector<lsp::TextEdit> edits) const {
        return lsp::FileEdits{Uri(relative), std::nullopt, std::move(edits)};
    }
protected:
    static std::string TextOf(Document* doc) { return doc->Utf8Text(); }
};

}  // namespace

TEST_F(LspEdits, AllOrNothing) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    struct Case {
        const char* name;
        std::function<lsp::WorkspaceEdit(LspEdits&, Document* open)> edit;
        std::string error;        // empty: accepted
        std::string openText;     // a.txt afterwards
        bool bShown = false;      // b.txt, not open before, is a tab afterwards
    };
    using W = lsp::WorkspaceEdit;
    const Case cases[] = {
        {"two insertions at one offset keep the server's order",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x"), Edit(0, 0, 0, 0, "y")})}}; },
         "", "xyalpha\nbeta\n"},
        {"touching edits are accepted",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 2, "AL"), Edit(0, 2, 0, 5, "PHA")})}}; },
         "", "ALPHA\nbeta\n"},
        {"edits overlapping by one byte don't fit",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 3, "A"), Edit(0, 2, 0, 5, "B")})}}; },
         "The changes don't fit a.txt, so nothing was changed.", "alpha\nbeta\n"},
        {"a place past the text doesn't fit",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(9, 0, 9, 0, "z")})}}; },
         "The changes don't fit a.txt, so nothing was changed.", "alpha\nbeta\n"},
        {"an unopened file becomes a changed tab",
         [](LspEdits& t, Document*) {
             return W{{t.For(L"p\\a.txt", {Edit(1, 0, 1, 4, "BETA")}), t.For(L"p\\b.txt", {Edit(0, 0, 0, 3, "ONE")})}};
         },
         "", "alpha\nBETA\n", true},
        {"a later refusal releases the file opened for the edit",
         [](LspEdits& t, Document*) {
             return W{{t.For(L"p\\b.txt", {Edit(0, 0, 0, 3, "ONE")}), t.For(L"p\\ro.txt", {Edit(0, 0, 0, 0, "z")})}};
         },
         "ro.txt can't be changed, so nothing was.", "alpha\nbeta\n"},
        {"creating a file is refused before anything opens",
         [](LspEdits& t, Document*) {
             W w{{t.For(L"p\\b.txt", {Edit(0, 0, 0, 3, "ONE")})}};
             w.skipped = true;
             return w;
         },
         "The language server wanted to create, rename or delete a file, so nothing was changed.", "alpha\nbeta\n"},
        {"a file that isn't there",
         [](LspEdits& t, Document*) {
             return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x")}), t.For(L"p\\gone.txt", {Edit(0, 0, 0, 0, "x")})}};
         },
         "Could not open gone.txt, so nothing was changed.", "alpha\nbeta\n"},
        {"a URI that names no local file",
         [](LspEdits&, Document*) { return W{{lsp::FileEdits{"https://example.com/a.txt", std::nullopt, {}}}}; },
         "The language server named a file Orvane can't open, so nothing was changed.", "alpha\nbeta\n"},
        {"an open modified document the server never saw",
         [](LspEdits& t, Document* open) {
             open->modified = true;
             return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x")})}};
         },
         "a.txt has changed since the language server looked at it, so nothing was changed.", "alpha\nbeta\n"},
        {"a version the document no longer has",
         [](LspEdits& t, Document* open) {
             open->lsp = std::make_shared<LspDoc>();
             open->lsp->version = 4;
             lsp::FileEdits f = t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x")});
             f.version = 3;
             return W{{f}};
         },
         "a.txt has changed since the language server looked at it, so nothing was changed.", "alpha\nbeta\n"},
        {"an empty edit changes nothing and succeeds", [](LspEdits&, Document*) { return W{}; }, "", "alpha\nbeta\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File(L"p\\b.txt", "one\ntwo\n");
        File(L"p\\ro.txt", "fixed\n");
        Document* ro = WriteAndShow(frame, Path(L"p\\ro.txt"), "fixed\n");
        ro->readOnly = true;
        Document* a = WriteAndShow(frame, Path(L"p\\a.txt"), "alpha\nbeta\n");
        EditorView& view = frame->panes[0].view;
        view.Call(SCI_EMPTYUNDOBUFFER);
        const lsp::WorkspaceEdit edit = c.edit(*this, a);
        std::wstring error;
        const bool applied = lsp::ApplyWorkspaceEdit(frame, edit, lsp::Units::Utf16, nullptr, error);
        EXPECT_EQ(applied, c.error.empty());
        EXPECT_EQ(ToUtf8(error), c.error);
        EXPECT_EQ(TextOf(a), c.openText);
        EXPECT_EQ(frame->panes[0].CurrentTab()->doc, a) << "the current tab stays";
        Document* b = TheApp.FindDoc(Path(L"p\\b.txt"));
        EXPECT_EQ(b != nullptr, c.bShown);
        if (b) {
            EXPECT_TRUE(frame->HasDoc(b));
            EXPECT_TRUE(b->modified);
            EXPECT_EQ(TextOf(b), "ONE\ntwo\n");
        }
        EXPECT_EQ(Disk(L"p\\b.txt"), "one\ntwo\n") << "nothing is saved";
        EXPECT_EQ(Disk(L"p\\a.txt"), "alpha\nbeta\n");
        if (applied && c.openText != "alpha\nbeta\n") {
            // One Undo takes the whole change back.
            view.Call(SCI_UNDO);
            EXPECT_EQ(TextOf(a), "alpha\nbeta\n");
            EXPECT_FALSE(view.Call(SCI_CANUNDO));
        }
        a->modified = false;
        a->lsp.reset();
        for (Document* doc : {a, ro, b})
            if (doc) frame->CloseDoc(doc, false);
    }
}

TEST_F(LspEdits, SavedDocumentIsAcceptedAgain) {
    File(L"p\\a.txt", "");
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = WriteAndShow(frame, Path(L"p\\a.txt"), "alpha\n");
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("alpha2\n"));
    ASSERT_TRUE(a->modified);
    const lsp::WorkspaceEdit edit{{For(L"p\\a.txt", {Edit(0, 0, 0, 5, "omega")})}};
    std::wstring error;
    EXPECT_FALSE(lsp::ApplyWorkspaceEdit(frame, edit, lsp::Units::Utf8, nullptr, error));
    EXPECT_EQ(ToUtf8(error), "a.txt has changed since the language server looked at it, so nothing was changed.");
    ASSERT_TRUE(frame->SaveDoc(a, false, false, false));
    EXPECT_TRUE(lsp::ApplyWorkspaceEdit(frame, edit, lsp::Units::Utf8, nullptr, error));
    EXPECT_EQ(TextOf(a), "omega2\n");
}
