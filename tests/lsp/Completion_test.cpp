// Completion from the scripted fakels.exe through real windows on the test's clock: when typing asks,
// how the list is filtered, the deadline giving way to word completion, and how a chosen item edits.
#include <gtest/gtest.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "lsp/Commands.h"
#include "lsp/Completion.h"
#include "lsp/FeatureSupport.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

namespace {

std::string RangeJson(int l1, int c1, int l2, int c2) {
    return "{\"start\":{\"line\":" + std::to_string(l1) + ",\"character\":" + std::to_string(c1) +
           "},\"end\":{\"line\":" + std::to_string(l2) + ",\"character\":" + std::to_string(c2) + "}}";
}
std::string EditJson(int l1, int c1, int l2, int c2, const std::string& text) {
    return "{\"range\":" + RangeJson(l1, c1, l2, c2) + ",\"newText\":\"" + text + "\"}";
}
const char kCapabilities[] =
    "reply initialize {\"capabilities\":{\"completionProvider\":{\"triggerCharacters\":[\".\"]}}}\n";

class LspCompletion : public lsptest::FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        TheSettings.Layouts[UiMode::Advanced].AutoComplete = true;
    }
    static EditorView& View(Frame* frame) { return frame->panes[frame->activePane].view; }
    void Type(Frame* frame, const std::string& text) {
        for (const char ch : text) SendMessageW(View(frame).hwnd, WM_CHAR, static_cast<WPARAM>(ch), 0);
    }
    size_t Asked(size_t fake = 0) { return ReceivedOf("textDocument/completion", fake).size(); }
    // What a wait that gave up saw: the requests, the completion's state and where the focus was.
    std::string Seen(EditorView& view, size_t fake = 0) {
        const lsp::CompletionState& s = lsp::Completion();
        const HWND focus = GetFocus();
        const std::string server = view.doc && view.doc->lsp && view.doc->lsp->server
                                       ? "server " + lsptest::ServerStateText(*view.doc->lsp->server)
                                       : "no server";
        return "asked " + std::to_string(Asked(fake)) + ", pending " + std::to_string(s.pending) + ", shown " +
               std::to_string(s.listShown) + ", items " + std::to_string(s.items.size()) + ", list active " +
               std::to_string(view.Call(SCI_AUTOCACTIVE)) + ", focus " +
               (focus == view.hwnd ? "on the view" : focus ? "elsewhere in the program" : "not here") + ", text \"" +
               view.Text() + "\", " + server;
    }
    static std::vector<std::string> Listed() {
        std::vector<std::string> labels;
        for (const lsp::CompletionItem& item : lsp::Completion().items) labels.push_back(item.label);
        return labels;
    }
    // Puts the text in the document with the caret at the offset.
    static void Reset(Frame* frame, const std::string& text, int64_t caret) {
        EditorView& view = View(frame);
        view.Call(SCI_AUTOCCANCEL);
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        view.Call(SCI_GOTOPOS, static_cast<uptr_t>(caret));
        view.Call(SCI_EMPTYUNDOBUFFER);
    }
};

}  // namespace

TEST_F(LspCompletion, TypingAsksAndTheListFiltersItself) {
    WriteTable({{L"Fake", L"python",
                 std::string(kCapabilities) +
                     "reply textDocument/completion {\"isIncomplete\":false,\"items\":[{\"label\":\"  apple\"},"
                     "{\"label\":\"applet\"},{\"label\":\"app\\nle\"},{\"label\":\"banana\"},{\"label\":\"APPle2\"}]}\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Serve(frame, L"p\\a.py", "x = 1\n");
    ASSERT_TRUE(doc);
    EditorView& view = View(frame);
    view.Call(SCI_DOCUMENTEND);

    // Two letters ask nothing and offer nothing; the third asks.
    Type(frame, "ap");
    EXPECT_FALSE(view.Call(SCI_AUTOCACTIVE));
    Type(frame, "p");
    ASSERT_TRUE(time_.Until([&] { return view.Call(SCI_AUTOCACTIVE) != 0; })) << Seen(view);
    ASSERT_EQ(Asked(), 1u);  // the request after the third letter is the first one
    const json::Value first = ReceivedOf("textDocument/completion")[0].Get("params");
    EXPECT_EQ(first.Get("context").Get("triggerKind"), json::Value(int64_t{1}));
    EXPECT_FALSE(first.Get("context").Has("triggerCharacter"));
    EXPECT_EQ(first.Get("position").Get("character"), json::Value(int64_t{3}));
    // Leading blanks go, a label with a line feed never shows, the prefix matches in any case.
    std::vector<std::string> listed = Listed();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"APPle2", "apple", "applet"}));

    // A complete list filters itself: a further letter asks nothing.
    Type(frame, "l");
    time_.Advance(lsp::kCompletionDeadlineMs);
    EXPECT_TRUE(view.Call(SCI_AUTOCACTIVE));
    EXPECT_EQ(Asked(), 1u);
    view.Call(SCI_AUTOCSELECT, 0, reinterpret_cast<sptr_t>("applet"));
    view.Call(SCI_AUTOCCOMPLETE);
    EXPECT_EQ(view.Text(), "x = 1\napplet");
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), view.Call(SCI_GETLENGTH));

    // A trigger character asks at once, after a single letter; typed while a list is shown it asks nothing.
    Type(frame, " b.");
    ASSERT_TRUE(time_.Until([&] { return Asked() == 2; })) << Seen(view);
    const json::Value triggered = ReceivedOf("textDocument/completion")[1].Get("params").Get("context");
    EXPECT_EQ(triggered.Get("triggerKind"), json::Value(int64_t{2}));
    EXPECT_EQ(triggered.Get("triggerCharacter"), json::Value("."));
    ASSERT_TRUE(time_.Until([&] { return view.Call(SCI_AUTOCACTIVE) != 0; })) << Seen(view);
    Type(frame, ".");
    time_.Advance(lsp::kCompletionDeadlineMs);
    EXPECT_EQ(Asked(), 2u);
}

TEST_F(LspCompletion, SlowAnswersGiveWayAndIncompleteListsAskAgain) {
    std::string many = "{\"isIncomplete\":false,\"items\":[";
    for (int i = 0; i < 700; ++i) {
        if (i) many += ',';
        many += "{\"label\":\"item" + std::to_string(700 - i) + "\"}";
    }
    many += "]}";
    WriteTable({
        {L"Silent", L"python", std::string(kCapabilities) + "ignore textDocument/completion\n"},
        {L"Late", L"lua", std::string(kCapabilities) + "reply textDocument/completion [{\"label\":\"alphabetic\"}]\n"
                                                        "delay textDocument/completion 300\n"},
        {L"Many", L"ruby", std::string(kCapabilities) + "reply textDocument/completion " + many + "\n"},
    });
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    EditorView& view = View(frame);

    // No answer within 400 ms: the request is cancelled and the document's words are offered.
    ASSERT_TRUE(Serve(frame, L"p\\a.py", "alphabet alpha\n"));
    view.Call(SCI_DOCUMENTEND);
    Type(frame, "alp");
    ASSERT_TRUE(Received("textDocument/completion"));
    EXPECT_FALSE(view.Call(SCI_AUTOCACTIVE));
    EXPECT_EQ(time_.DelayOf(lsp::kTimerCompletion), 400);
    time_.Advance(lsp::kCompletionDeadlineMs);
    EXPECT_TRUE(view.Call(SCI_AUTOCACTIVE));
    EXPECT_FALSE(lsp::Completion().listShown);
    EXPECT_TRUE(Received("$/cancelRequest"));

    // An answer after the caret went to another word is dropped.
    ASSERT_TRUE(Serve(frame, L"p\\b.lua", "alphabet beta\n"));
    view.Call(SCI_DOCUMENTEND);
    Type(frame, "alp");
    ASSERT_TRUE(Received("textDocument/completion", 1));
    view.Call(SCI_GOTOPOS, 2);
    const uint64_t generation = lsp::Completion().generation;
    ASSERT_TRUE(time_.Until([&] { return !lsp::Completion().pending; })) << Seen(view, 1);
    EXPECT_EQ(lsp::Completion().generation, generation);
    EXPECT_FALSE(view.Call(SCI_AUTOCACTIVE));
    EXPECT_FALSE(time_.IsArmed(lsp::kTimerCompletion));

    // 700 items: the first 500 by sort text, counted incomplete, so every letter asks again.
    ASSERT_TRUE(Serve(frame, L"p\\c.rb", "\n"));
    view.Call(SCI_DOCUMENTEND);
    Type(frame, "ite");
    ASSERT_TRUE(time_.Until([&] { return view.Call(SCI_AUTOCACTIVE) != 0; })) << Seen(view, 2);
    EXPECT_EQ(lsp::Completion().items.size(), 500u);
    EXPECT_EQ(lsp::Completion().items.front().label, "item1");
    EXPECT_TRUE(lsp::Completion().listIncomplete);
    Type(frame, "m");
    ASSERT_TRUE(time_.Until([&] { return ReceivedOf("textDocument/completion", 2).size() == 2; }))
        << Seen(view, 2);
    ASSERT_TRUE(time_.Until([&] { return view.Call(SCI_AUTOCACTIVE) != 0 && !lsp::Completion().pending; }))
        << Seen(view, 2);
    EXPECT_EQ(lsp::Completion().items.size(), 500u);
}

TEST_F(LspCompletion, ChosenItemsReplaceTheirRangeAndApplyTheirEdits) {
    const std::string items =
        "[{\"label\":\"value\",\"textEdit\":" + EditJson(1, 0, 1, 7, "self.value") + "},"
        "{\"label\":\"valid\",\"textEdit\":" + EditJson(0, 0, 1, 7, "valid") + "},"
        "{\"label\":\"values\",\"textEdit\":" + EditJson(1, 4, 1, 7, "values") +
        ",\"additionalTextEdits\":[" + EditJson(0, 0, 0, 0, "import x\\n") + "]},"
        "{\"label\":\"valfoo\",\"textEdit\":" + EditJson(1, 4, 1, 10, "valfoo") + "},"
        "{\"label\":\"valve\",\"textEdit\":" + EditJson(1, 4, 1, 20, "valve") + "},"
        "{\"label\":\"valueless\",\"textEdit\":" + EditJson(1, 4, 1, 7, "valueless") +
        ",\"additionalTextEdits\":[" + EditJson(0, 0, 0, 0, "import y\\n") +
        ",{\"range\":{\"start\":{\"line\":0,\"character\":0.5},\"end\":{\"line\":0,\"character\":1}},\"newText\":\"\"}]}]";
    WriteTable({{L"Fake", L"python", std::string(kCapabilities) + "reply textDocument/completion " + items + "\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(Serve(frame, L"p\\a.py", "import os\nobj.val\n"));
    EditorView& view = View(frame);
    struct Case {
        const char* name;
        const char* text;
        int64_t caret;
        const char* chosen;
        const char* after;
        int64_t caretAfter;
    };
    const Case cases[] = {
        {"range before the anchor", "import os\nobj.val\n", 17, "value", "import os\nself.value\n", 20},
        {"range from an earlier line: the plain label", "import os\nobj.val\n", 17, "valid", "import os\nobj.valid\n", 19},
        {"an import added above", "import os\nobj.val\n", 17, "values", "import x\nimport os\nobj.values\n", 29},
        {"range past the caret replaces the word's tail", "import os\nobj.valXYZ\n", 17, "valfoo",
         "import os\nobj.valfoo\n", 20},
        {"range past the line's end stops at the caret", "import os\nobj.val\n", 17, "valve", "import os\nobj.valve\n", 19},
        {"extra edits with one that can't be read: none of them", "import os\nobj.val\n", 17, "valueless",
         "import os\nobj.valueless\n", 23},
    };
    // The editing control closes its list when it loses the focus, and the test programs share one
    // display: each case starts with the window in front and the view focused, and a case whose list
    // went while another program had the activation is tried again.
    for (const Case& c : cases) {
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            ASSERT_TRUE(testsupport::BringForward(frame->hwnd)) << c.name;
            ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, view.hwnd), view.hwnd) << c.name;
            Reset(frame, c.text, c.caret);
            const size_t before = ReceivedOf("textDocument/completion").size();
            ASSERT_TRUE(ext::LspCommand(frame, cmd::EditComplete)) << c.name;
            ASSERT_TRUE(time_.Until([&] {
                return ReceivedOf("textDocument/completion").size() > before && view.Call(SCI_AUTOCACTIVE) != 0;
            })) << c.name << ": " << Seen(view);
            view.Call(SCI_AUTOCSELECT, 0, reinterpret_cast<sptr_t>(c.chosen));
            view.Call(SCI_AUTOCCOMPLETE);
            EXPECT_EQ(view.Text(), c.after) << c.name;
            EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), c.caretAfter) << c.name;
            EXPECT_FALSE(view.Call(SCI_AUTOCACTIVE)) << c.name;
            // The item is one undo step.
            view.Call(SCI_UNDO);
            EXPECT_EQ(view.Text(), c.text) << c.name;
        });
    }
}
