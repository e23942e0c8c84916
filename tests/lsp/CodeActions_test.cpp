// Quick Fix and the servers' own edit requests through real windows served by the scripted
// fakels.exe, on the test's clock; the popup menu is answered by the test.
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

using lsptest::Notices;

namespace {

std::string RangeJson(int l1, int c1, int l2, int c2) {
    return "{\"start\":{\"line\":" + std::to_string(l1) + ",\"character\":" + std::to_string(c1) +
           "},\"end\":{\"line\":" + std::to_string(l2) + ",\"character\":" + std::to_string(c2) + "}}";
}
std::string EditOf(const std::string& uri, int line, const std::string& text) {
    return "{\"changes\":{\"" + uri + "\":[{\"range\":" + RangeJson(line, 0, line, 0) + ",\"newText\":\"" + text +
           "\"}]}}";
}

// What the menu was shown with, and what the test picks (-1 dismisses).
std::vector<std::vector<std::wstring>> g_menus;
int g_pick = -1;
int Pick(const std::vector<std::wstring>& items) {
    g_menus.push_back(items);
    return g_pick;
}

class LspCodeActions : public lsptest::FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        g_menus.clear();
        g_pick = -1;
        lsp::SetFixMenuHookForTests(Pick);
    }
    void TearDown() override {
        lsp::SetFixMenuHookForTests(nullptr);
        FeatureTest::TearDown();
    }
    static EditorView& View(Frame* frame) { return frame->panes[frame->activePane].view; }
    // Quick Fix, and the wait until its menu came (or the notice, when one is expected).
    bool QuickFix(Frame* frame) {
        const size_t menus = g_menus.size();
        if (!ext::LspCommand(frame, cmd::CodeQuickFix)) return false;
        return time_.Until([&] { return g_menus.size() > menus; });
    }
};

}  // namespace

TEST_F(LspCodeActions, MenuChoosesAndRunsFixes) {
    const std::string uri = Uri(L"p\\a.py");
    std::string actions = "[";
    for (int i = 0; i < 27; ++i)
        actions += "{\"title\":\"Fix " + std::to_string(i) +
                   "\",\"command\":{\"title\":\"t\",\"command\":\"fix\",\"arguments\":[" + std::to_string(i) + "]}},";
    actions += "{\"title\":\"" + std::string(200, 'w') + "\"},";
    actions += "{\"title\":\"Salt & pepper\\nline two\\u202e\",\"edit\":" + EditOf(uri, 0, "# salted\\n") + "},";
    actions += "{\"title\":\"Needs resolving\",\"data\":7},";
    actions += "{\"title\":\"Best\",\"isPreferred\":true,\"edit\":" + EditOf(uri, 1, "# best\\n") +
               ",\"command\":{\"title\":\"t\",\"command\":\"after\"}}]";
    WriteTable({
        {L"Fake", L"python",
         "reply initialize {\"capabilities\":{\"codeActionProvider\":{\"resolveProvider\":true}}}\n"
         "reply textDocument/codeAction " + actions + "\n"
         "reply codeAction/resolve {\"title\":\"Resolved\",\"edit\":" + EditOf(uri, 0, "# resolved\\n") + "}\n"
         "reply workspace/executeCommand null\n"
         "wait textDocument/didOpen\n"
         "send {\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"" + uri +
             "\",\"diagnostics\":[{\"range\":" + RangeJson(1, 0, 1, 1) + ",\"message\":\"one\",\"code\":11},"
             "{\"range\":" + RangeJson(2, 0, 2, 1) + ",\"message\":\"two\"}]}}\n"},
        {L"Empty", L"lua",
         "reply initialize {\"capabilities\":{\"codeActionProvider\":{\"resolveProvider\":true}}}\n"
         "reply textDocument/codeAction [{\"title\":\"Hollow\"}]\n"
         "reply codeAction/resolve {\"title\":\"Hollow\"}\n"},
    });
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Serve(frame, L"p\\a.py", "a = 1\nb = 2\nc = 3\n");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(time_.Until([&] {
        time_.Advance(50);  // problems are drawn 40 ms after they came
        return doc->lsp->diagnostics.size() == 2;
    }));
    EditorView& view = View(frame);

    // The selection on line 1 sends that line's problem as it came; 30 of 31 actions are offered, the
    // preferred first, titles cleaned with "&" doubled. Dismissing runs nothing.
    view.Call(SCI_SETSEL, static_cast<uptr_t>(view.Call(SCI_POSITIONFROMLINE, 1)), view.Call(SCI_GETLINEENDPOSITION, 1));
    ASSERT_TRUE(QuickFix(frame));
    const json::Value context = ReceivedOf("textDocument/codeAction").at(0).Get("params").Get("context");
    ASSERT_EQ(context.Get("diagnostics").Size(), 1u);
    EXPECT_EQ(context.Get("diagnostics").At(0).Get("code"), json::Value(int64_t{11}));
    const std::vector<std::wstring>& items = g_menus.back();
    ASSERT_EQ(items.size(), 30u);
    EXPECT_EQ(items[0], L"Best");
    EXPECT_EQ(items[1], L"Fix 0");
    EXPECT_EQ(items[28], std::wstring(120, L'w') + L"...");  // the long title, cut
    EXPECT_EQ(items[29].find_first_of(L"\n\r\x202e"), std::wstring::npos) << ToUtf8(items[29]);
    EXPECT_TRUE(items[29].starts_with(L"Salt && pepper")) << ToUtf8(items[29]);
    EXPECT_EQ(view.Text(), "a = 1\nb = 2\nc = 3\n");

    // Choosing applies the edit in one undo step, then runs the command on the server.
    g_pick = 0;
    ASSERT_TRUE(QuickFix(frame));
    ASSERT_TRUE(Received("workspace/executeCommand"));
    EXPECT_EQ(view.Text(), "a = 1\n# best\nb = 2\nc = 3\n");
    EXPECT_EQ(ReceivedOf("workspace/executeCommand").at(0).Get("params").Get("command"), json::Value("after"));
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "a = 1\nb = 2\nc = 3\n");

    // A command alone goes with its arguments unchanged.
    g_pick = 3;
    ASSERT_TRUE(QuickFix(frame));
    ASSERT_TRUE(time_.Until([&] { return ReceivedOf("workspace/executeCommand").size() == 2; }));
    EXPECT_EQ(ReceivedOf("workspace/executeCommand")[1].Get("params").Get("arguments").At(0), json::Value(int64_t{2}));

    // An action with neither asks the server to fill it in, sending it back as it came.
    // (It is the 31st of the list, past the menu: it is run directly.)
    lsp::CodeAction hollow;
    hollow.title = "Needs resolving";
    hollow.raw = json::Value(json::Kind::Object);
    hollow.raw.Set("title", json::Value("Needs resolving"));
    hollow.raw.Set("data", json::Value(int64_t{7}));
    lsp::RunAction(frame, doc, hollow);
    ASSERT_TRUE(Received("codeAction/resolve"));
    EXPECT_EQ(ReceivedOf("codeAction/resolve")[0].Get("params").Get("data"), json::Value(int64_t{7}));
    ASSERT_TRUE(time_.Until([&] { return view.Text() == "# resolved\na = 1\nb = 2\nc = 3\n"; }));

    // A menu whose document changed before it could show is dropped.
    const size_t menus = g_menus.size();
    lsp::ShowFixMenu(frame, doc->id, doc->changeCount - 1, {hollow});
    EXPECT_EQ(g_menus.size(), menus);

    // A resolved action that still does nothing says so.
    ASSERT_TRUE(Serve(frame, L"p\\b.lua", "x\n"));
    g_pick = 0;
    const size_t shown = Notices::Shown().size();
    ASSERT_TRUE(QuickFix(frame));
    EXPECT_EQ(NextNotice(shown), L"That fix has nothing to do.");
}

TEST_F(LspCodeActions, ServersEditOnlyTheirOwnFiles) {
    File(L"q\\other.py", "other\n");
    const std::string inside = Uri(L"p\\a.py");
    const std::string outside = Uri(L"q\\other.py");
    WriteTable({{L"Fake", L"python",
                 std::string("wait textDocument/didOpen\n") +
                 std::string("send {\"jsonrpc\":\"2.0\",\"id\":\"out\",\"method\":\"workspace/applyEdit\",\"params\":{\"edit\":") +
                     "{\"changes\":{\"" + inside + "\":[{\"range\":" + RangeJson(0, 0, 0, 0) + ",\"newText\":\"x\"}],\"" +
                     outside + "\":[{\"range\":" + RangeJson(0, 0, 0, 0) + ",\"newText\":\"y\"}]}}}}\n"
                 "send {\"jsonrpc\":\"2.0\",\"id\":\"in\",\"method\":\"workspace/applyEdit\",\"params\":{\"edit\":" +
                     EditOf(inside, 0, "# in\\n") + "}}\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Serve(frame, L"p\\a.py", "a = 1\n");
    ASSERT_TRUE(doc);
    auto answer = [&](const char* id) {
        for (json::Value& m : fakes_[0]->Received())
            if (m.Get("id") == json::Value(id) && !m.Has("method")) return m.Get("result");
        return json::Value();
    };
    ASSERT_TRUE(time_.Until([&] { return !answer("out").IsNull() && !answer("in").IsNull(); }));
    // A file outside the server's folder refuses the whole edit and says why.
    EXPECT_EQ(answer("out").Get("applied"), json::Value(false));
    EXPECT_EQ(answer("out").Get("failureReason"),
              json::Value("Fake asked to change files outside its folder, so nothing was changed."));
    EXPECT_EQ(Disk(L"q\\other.py"), "other\n");
    const std::vector<std::wstring> texts = NoticeTexts();
    const auto said = std::find(texts.begin(), texts.end(),
                                L"Fake asked to change files outside its folder, so nothing was changed.");
    ASSERT_NE(said, texts.end());
    EXPECT_EQ(Notices::Shown()[static_cast<size_t>(said - texts.begin())].ms, 15000u);
    // Its own document takes the edit.
    EXPECT_EQ(answer("in").Get("applied"), json::Value(true));
    EXPECT_EQ(View(frame).Text(), "# in\na = 1\n");
    EXPECT_EQ(TheApp.FindDoc(Path(L"q\\other.py")), nullptr);
}
