// A server's edits and locations on a folder with links and a short name: a file that a link in the
// server's folder leads out to is outside that folder, as ".." is; one file under two spellings is one
// document; the rename question names each file with its folder below the workspace.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <optional>
#include <utility>

#include "base/FileIdentity.h"
#include "lsp/Edits.h"
#include "lsp/FeatureSupport.h"
#include "lsp/Locations.h"
#include "lsp/Server.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

namespace {

// An insertion: the range starts and ends at the same place, so no text is replaced. The edit
// carries no document version.
lsp::FileEdits EditOf(const std::wstring& path, int line, int column, const char* text) {
    return lsp::FileEdits{lsp::PathToUri(path), std::nullopt, {lsp::TextEdit{lsp::Range{{line, column}, {line, column}}, text}}};
}

// Reads the file itself, not the open document, so comparing its result before and after an edit
// shows whether anything was saved.
std::string OnDisk(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Turns the callback of ApplyWorkspaceEdit into a plain return value, so that each test can state
// the outcome of an edit in one line.
class LspEditLinks : public lsptest::FeatureTest {
protected:
    // Applies the edit as the client does and waits for its outcome: whether it was applied, and why not.
    bool Apply(Frame* frame, lsp::WorkspaceEdit edit, lsp::Server* server, std::wstring& error) {
        // Empty until the callback runs, which keeps "no answer yet" apart from a refusal. The
        // callback writes to this local by reference, so Apply has to wait for it before
        // returning.
        std::optional<std::pair<bool, std::wstring>> outcome;
        lsp::ApplyWorkspaceEdit(frame, std::move(edit), lsp::Units::Utf16, server, false,
                                [&](bool applied, const std::wstring& why) { outcome.emplace(applied, why); });
        EXPECT_TRUE(time_.Until([&] { return outcome.has_value(); }));
        error = outcome ? outcome->second : L"(no outcome)";
        // If the wait runs out, this returns false with a text that matches no expected error, so
        // a refusal test can't pass by timing out.
        return outcome && outcome->first;
    }
};

TEST_F(LspEditLinks, ALinkThatLeadsOutOfTheFolderIsOutside) {
    const std::wstring root = testsupport::LinkFolder(L"LspLeadsOut");
    const std::wstring proj = root + L"\\proj";
    lsp::ServerSpec spec;
    spec.name = L"Fake";
    // The server only lends its name and its folder here: the name opens the expected refusal, and
    // `proj` is the boundary the paths are held against.
    auto server = std::make_shared<lsp::Server>(spec, L"C:\\nowhere\\fake.exe", lsp::Workspace{proj, L""});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    const std::string outside = "Fake asked to change files outside its folder, so nothing was changed.";
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring real;   // the file the path leads to
        std::string error;   // empty: applied
    };
    // Each path is spelled as lying below `proj`, so comparing spellings would accept all three.
    // Only where the link leads tells them apart: `out\victim.txt` ends in `elsewhere`, beside
    // `proj`, while `alias\inner.txt` ends in `proj\sub`.
    const Case cases[] = {
        {"through a folder link that leads out", proj + L"\\out\\victim.txt", root + L"\\elsewhere\\victim.txt", outside},
        {"a file link that leads out", proj + L"\\flink.txt", root + L"\\outside\\flink.txt", outside},
        {"through a folder link that stays inside", proj + L"\\alias\\inner.txt", proj + L"\\sub\\inner.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the edit, since both the expected document text and the check that nothing
        // was saved are built on it.
        const std::string before = OnDisk(c.real);
        std::wstring error;
        const bool applied = Apply(frame, lsp::WorkspaceEdit{{EditOf(c.path, 0, 0, "x")}}, server.get(), error);
        EXPECT_EQ(applied, c.error.empty());
        EXPECT_EQ(ToUtf8(error), c.error);
        // Looked up by the file the link leads to, not by the path in the edit, so the accepted
        // case also shows that the document is found under its real path.
        Document* doc = TheApp.FindDoc(c.real);
        if (c.error.empty()) {
            ASSERT_TRUE(doc);
            EXPECT_EQ(doc->Utf8Text(), "x" + before);
        } else {
            EXPECT_EQ(doc, nullptr) << "nothing opened for a refused edit";
        }
        EXPECT_EQ(OnDisk(c.real), before) << "nothing saved";
    }
}

TEST_F(LspEditLinks, TwoSpellingsOfOneFileAreOneDocument) {
    const std::wstring root = testsupport::LinkFolder(L"LspSpellings");
    const std::wstring proj = root + L"\\proj";
    const std::wstring module = proj + L"\\longfoldername\\module.py";
    const std::wstring shortModule = testsupport::ShortPath(module);
    // Without a distinct short name both edits would use one spelling and the test would prove
    // nothing.
    ASSERT_NE(shortModule, module);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(frame, module, "x = 1\n");
    ASSERT_TRUE(doc);
    // Counted once the file is open, so a second tab or document made for the other spelling would
    // show.
    const int tabs = frame->TabCount();
    const size_t docs = OpenDocuments().size();

    // A workspace edit under the short name and under the long one changes the open document once.
    std::wstring error;
    ASSERT_TRUE(Apply(frame, lsp::WorkspaceEdit{{EditOf(shortModule, 0, 0, "a"), EditOf(module, 0, 5, "b")}}, nullptr,
                      error))
        << ToUtf8(error);
    // Both places refer to the text before the edit: column 5 is the end of "x = 1". Were "b"
    // placed after "a" had shifted the line, the result would be "ax = b1".
    EXPECT_EQ(doc->Utf8Text(), "ax = 1b\n");
    EXPECT_EQ(frame->TabCount(), tabs);
    EXPECT_EQ(OpenDocuments().size(), docs);

    // Edits under both spellings that overlap are found to overlap.
    EXPECT_FALSE(Apply(frame,
                       lsp::WorkspaceEdit{{EditOf(shortModule, 0, 1, "c"),
                                           lsp::FileEdits{lsp::PathToUri(module), std::nullopt,
                                                          {lsp::TextEdit{lsp::Range{{0, 0}, {0, 3}}, ""}}}}},
                       nullptr, error));
    // The insertion at column 1 falls inside the deleted columns 0 to 3. The refusal covers both
    // entries, so the one listed first leaves no trace either.
    EXPECT_EQ(doc->Utf8Text(), "ax = 1b\n");

    // Go to Definition under the short name goes to the open tab.
    frame->ActivateDoc(doc);
    lsp::OpenLocation(frame, lsp::Location{lsp::PathToUri(shortModule), lsp::Range{{0, 2}, {0, 3}}}, lsp::Units::Utf16,
                      proj);
    EXPECT_EQ(frame->TabCount(), tabs);
    EXPECT_EQ(frame->ActiveDoc(), doc);
    // The line is the first and plain ASCII, so UTF-16 column 2 is also byte position 2.
    EXPECT_EQ(frame->panes[frame->activePane].view.Call(SCI_GETCURRENTPOS), 2);
}

// The rename question, recorded; Cancel is its answer.
std::wstring g_question;
int g_asks = 0;
const dialogs::Hooks kRenameHooks = [] {
    dialogs::Hooks hooks;
    // Stands in for the user typing the new name and accepting it.
    hooks.prompt = [](HWND, const std::wstring&, const std::wstring&, std::wstring& value) {
        value = L"Beta";
        return true;
    };
    hooks.ask = [](HWND, const std::wstring&, const std::wstring& content, const std::vector<std::wstring>&) {
        ++g_asks;
        g_question = content;
        return -1;
    };
    return hooks;
}();

TEST_F(LspEditLinks, TheRenameQuestionNamesTheFolders) {
    File(L"p\\lib\\main.py", "import alpha\n");
    // The ranges cover "alpha" in each file: columns 0 to 5 of "alpha = 1", and 7 to 12 of "import
    // alpha", after the seven characters of "import ". Both files are called main.py, so the bare
    // names could not tell them apart.
    const std::string changes = "{\"changes\":{\"" + Uri(L"p\\main.py") +
                                "\":[{\"range\":{\"start\":{\"line\":0,\"character\":0},\"end\":{\"line\":0,"
                                "\"character\":5}},\"newText\":\"Beta\"}],\"" +
                                Uri(L"p\\lib\\main.py") +
                                "\":[{\"range\":{\"start\":{\"line\":0,\"character\":7},\"end\":{\"line\":0,"
                                "\"character\":12}},\"newText\":\"Beta\"}]}}";
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"renameProvider\":true}}\nreply textDocument/rename " + changes +
                     "\n"}});
    // These globals outlive a test, so they are cleared before the wait for exactly one question.
    g_question.clear();
    g_asks = 0;
    dialogs::SetHooksForTests(&kRenameHooks);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* main = Serve(frame, L"p\\main.py", "alpha = 1\n");
    ASSERT_TRUE(main);
    // Puts the caret inside "alpha", the symbol to rename.
    frame->panes[frame->activePane].view.Call(SCI_GOTOPOS, 2);
    EXPECT_TRUE(ext::LspCommand(frame, cmd::CodeRenameSymbol));
    // The question comes only after the server's reply, so its text can't be compared before this
    // wait ends.
    ASSERT_TRUE(time_.Until([&] { return g_asks == 1; }));
    EXPECT_EQ(g_question, L"2 changes in 2 files:\nmain.py\nlib\\main.py\n\nFiles that aren't open open as changed "
                          L"tabs. Nothing is saved until you save them.");
    EXPECT_EQ(main->Utf8Text(), "alpha = 1\n") << "cancelled";
}

}  // namespace
