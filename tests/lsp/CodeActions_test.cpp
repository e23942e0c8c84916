// Quick Fix and the servers' own edit requests through real windows served by the scripted
// fakels.exe, on the test's clock; the popup menu is answered by the test.
#include <gtest/gtest.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "lsp/Commands.h"
#include "lsp/Completion.h"
#include "lsp/Edits.h"
#include "lsp/FeatureSupport.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

using lsptest::Notices;

namespace {

// Lines and characters count from 0, as the protocol has it: RangeJson(1, 0, 1, 1) is the first
// character of the second line.
std::string RangeJson(int l1, int c1, int l2, int c2) {
    return "{\"start\":{\"line\":" + std::to_string(l1) + ",\"character\":" + std::to_string(c1) +
           "},\"end\":{\"line\":" + std::to_string(l2) + ",\"character\":" + std::to_string(c2) + "}}";
}
// The range is empty and sits at the start of the line, so the text is inserted before it and
// replaces nothing. The text goes into the JSON unescaped, so callers write a line break as "\\n"
// and can't use plain quotes.
std::string EditOf(const std::string& uri, int line, const std::string& text) {
    return "{\"changes\":{\"" + uri + "\":[{\"range\":" + RangeJson(line, 0, line, 0) + ",\"newText\":\"" + text +
           "\"}]}}";
}

// What the menu was shown with, and what the test picks (-1 dismisses).
std::vector<std::vector<std::wstring>> g_menus;
int g_pick = -1;
// Stands in for the popup menu and returns at once, so g_pick has to be set before the command
// that brings the menu.
int Pick(const std::vector<std::wstring>& items) {
    g_menus.push_back(items);
    return g_pick;
}

class LspCodeActions : public lsptest::FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        // These are globals and outlive a test, so a menu or choice from the one before has to be
        // cleared.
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
        // Counted before the command runs, so a menu from an earlier call can't be taken for this
        // one.
        const size_t menus = g_menus.size();
        if (!ext::LspCommand(frame, cmd::CodeQuickFix)) return false;
        // Returns once the menu was answered; whatever the choice sends to the server may still be
        // under way, and tests wait for that separately.
        return time_.Until([&] { return g_menus.size() > menus; });
    }
};

}  // namespace

TEST_F(LspCodeActions, MenuChoosesAndRunsFixes) {
    const std::string uri = Uri(L"p\\a.py");
    std::string actions = "[";
    // 27 actions with a command alone, numbered 0 to 26. The four appended below bring the list to
    // 31, one more than the menu takes.
    for (int i = 0; i < 27; ++i)
        actions += "{\"title\":\"Fix " + std::to_string(i) +
                   "\",\"command\":{\"title\":\"t\",\"command\":\"fix\",\"arguments\":[" + std::to_string(i) + "]}},";
    actions += "{\"title\":\"" + std::string(200, 'w') + "\"},";
    // The title holds a line break and a right-to-left override character, neither of which may
    // reach the menu.
    actions += "{\"title\":\"Salt & pepper\\nline two\\u202e\",\"edit\":" + EditOf(uri, 0, "# salted\\n") + "},";
    actions += "{\"title\":\"Needs resolving\",\"data\":7},";
    // Comes last in the server's list, so finding it first in the menu proves that the preferred
    // action was moved.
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
    // A reference into g_menus, good until the next menu is pushed and may move the contents.
    const std::vector<std::wstring>& items = g_menus.back();
    // The order is Best, Fix 0 to Fix 26, the long title, then Salt; "Needs resolving" falls off
    // the end.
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
    // A single undo has to bring back the full text, and it also resets the document for the steps
    // that follow.
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "a = 1\nb = 2\nc = 3\n");

    // A command alone goes with its arguments unchanged.
    g_pick = 3;
    // Item 3 is Fix 2, because Best takes place 0 and moves the others down by one; so the
    // argument must be 2.
    ASSERT_TRUE(QuickFix(frame));
    ASSERT_TRUE(time_.Until([&] { return ReceivedOf("workspace/executeCommand").size() == 2; }));
    EXPECT_EQ(ReceivedOf("workspace/executeCommand")[1].Get("params").Get("arguments").At(0), json::Value(int64_t{2}));

    // An action with neither asks the server to fill it in, sending it back as it came.
    // (It is the 31st of the list, past the menu: it is run directly.)
    lsp::CodeAction hollow;
    hollow.title = "Needs resolving";
    // The raw object is what goes back to the server, so "data" is put there and checked in the
    // request below.
    hollow.raw = json::Value(json::Kind::Object);
    hollow.raw.Set("title", json::Value("Needs resolving"));
    hollow.raw.Set("data", json::Value(int64_t{7}));
    lsp::RunAction(frame, doc, hollow);
    ASSERT_TRUE(Received("codeAction/resolve"));
    EXPECT_EQ(ReceivedOf("codeAction/resolve")[0].Get("params").Get("data"), json::Value(int64_t{7}));
    ASSERT_TRUE(time_.Until([&] { return view.Text() == "# resolved\na = 1\nb = 2\nc = 3\n"; }));

    // A menu whose document changed before it could show is dropped.
    const size_t menus = g_menus.size();
    // A change count one behind the document's present one stands for a list that was asked for
    // before an edit.
    lsp::ShowFixMenu(frame, doc->id, doc->changeCount - 1, {hollow});
    EXPECT_EQ(g_menus.size(), menus);

    // A resolved action that still does nothing says so.
    ASSERT_TRUE(Serve(frame, L"p\\b.lua", "x\n"));
    g_pick = 0;
    // Taken before the fix runs, so that NextNotice looks past the notices already shown.
    const size_t shown = Notices::Shown().size();
    ASSERT_TRUE(QuickFix(frame));
    EXPECT_EQ(NextNotice(shown), L"That fix has nothing to do.");
}

TEST_F(LspCodeActions, ServersEditOnlyTheirOwnFiles) {
    // The file exists with known content, so a refusal can't come from its absence, and any change
    // to it would be seen on disk.
    File(L"q\\other.py", "other\n");
    const std::string inside = Uri(L"p\\a.py");
    // The plain path with forward slashes, for the cases that put a device prefix in front of it.
    std::string spelled = ToUtf8(Path(L"p\\a.py"));
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    const std::string outside = "Fake asked to change files outside its folder, so nothing was changed.";
    const std::string unopenable = "The language server named a file Orvane can't open, so nothing was changed.";
    // The served document under many spellings is one document, its edits resolved once.
    constexpr int kSpellings = 400;
    std::string spellings = "{\"changes\":{";
    // Each key is a different string, p/d0/../a.py, p/d1/../a.py and so on, but all 400 lead to
    // p\a.py. Every one inserts an "x" at the start.
    for (int i = 0; i < kSpellings; ++i)
        spellings += (i ? ",\"" : "\"") + Uri(L"p") + "/d" + std::to_string(i) + "/../a.py\":[{\"range\":" +
                     RangeJson(0, 0, 0, 0) + ",\"newText\":\"x\"}]";
    spellings += "}}";
    // One message may not make the window open and check more than its share of files.
    std::string tooMany = "{\"changes\":{";
    // The <= makes one file more than the limit. The edit lists are empty, so it is the number of
    // files that counts and not the number of edits.
    for (size_t i = 0; i <= lsp::kMaxEditFiles; ++i)
        tooMany += (i ? ",\"" : "\"") + Uri(L"p\\g" + std::to_wstring(i) + L".py") + "\":[]";
    tooMany += "}}";
    struct Case {
        const char* name;
        std::string edit;    // the "edit" of the server's request
        std::string reason;  // empty: applied
    };
    // The place in the table is also the request's id. The two applied cases come last, and their
    // order shapes the final text: the comment line goes in first, then the x's in front of it.
    const Case cases[] = {
        {"a file outside its folder", EditOf(Uri(L"q\\other.py"), 0, "y"), outside},
        {"out through ..", EditOf(Uri(L"p\\..\\q\\other.py"), 0, "y"), outside},
        {"out through %2E%2E", EditOf(Uri(L"p") + "/%2E%2E/q/other.py", 0, "y"), outside},
        {"out through %2e%2e and %2F", EditOf(Uri(L"p") + "/sub%2F%2e%2e%2F%2e%2e%2Fq/other.py", 0, "y"), outside},
        {"one good file and one outside",
         "{\"changes\":{\"" + inside + "\":[{\"range\":" + RangeJson(0, 0, 0, 0) + ",\"newText\":\"x\"}],\"" +
             Uri(L"q\\other.py") + "\":[{\"range\":" + RangeJson(0, 0, 0, 0) + ",\"newText\":\"y\"}]}}",
         outside},
        {"nul", EditOf(Uri(L"p\\nul"), 0, "y"), unopenable},
        {"COM1 with an extension", EditOf(Uri(L"p\\com1.py"), 0, "y"), unopenable},
        {"nul with dots and spaces", EditOf(Uri(L"p\\NUL. .txt"), 0, "y"), unopenable},
        {"a \\\\?\\ path", EditOf("file://?/" + spelled, 0, "y"), unopenable},
        {"a \\\\.\\ path", EditOf("file://./" + spelled, 0, "y"), unopenable},
        {"a share", EditOf("file://server/share/a.py", 0, "y"), unopenable},
        {"a stream", EditOf(inside + ":evil", 0, "y"), unopenable},
        {"too many files", tooMany,
         "The language server wanted to change more than 500 files at once, so nothing was changed."},
        {"its own document", EditOf(inside, 0, "# in\\n"), ""},
        {"its own document spelled many ways", spellings, ""},
    };
    // Holds the requests back until p\a.py is open, since the applied cases expect to change the
    // document on screen.
    std::string script = "wait textDocument/didOpen\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "send {\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(i) +
                  ",\"method\":\"workspace/applyEdit\",\"params\":{\"edit\":" + cases[i].edit + "}}\n";
    WriteTable({{L"Fake", L"python", script}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Serve(frame, L"p\\a.py", "a = 1\n");
    ASSERT_TRUE(doc);
    // Starts the count from zero here, so the limit checked below covers these requests alone.
    lsp::EditWorkCounts() = lsp::EditWork{};
    // Finds the client's reply to a request. The client numbers its own requests too, so a message
    // with a method isn't taken for a reply. Null means no answer yet.
    auto answer = [&](size_t id) {
        for (json::Value& m : fakes_[0]->Received())
            if (m.Get("id") == json::Value(id) && !m.Has("method")) return m.Get("result");
        return json::Value();
    };
    // The requests go out in the order of the table, so the last one's answer marks the end of the
    // run.
    ASSERT_TRUE(time_.Until([&] { return !answer(std::size(cases) - 1).IsNull(); }));
    const std::vector<std::wstring> texts = NoticeTexts();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const json::Value result = answer(i);
        EXPECT_EQ(result.Get("applied"), json::Value(cases[i].reason.empty())) << json::ToText(result);
        if (cases[i].reason.empty()) continue;
        EXPECT_EQ(result.Get("failureReason").text, cases[i].reason);
        // Said in the window too, as refusals are.
        const auto said = std::find(texts.begin(), texts.end(), ToWide(cases[i].reason));
        ASSERT_NE(said, texts.end());
        // The texts were copied in the order shown, so the position found in them also finds the
        // notice.
        EXPECT_EQ(Notices::Shown()[static_cast<size_t>(said - texts.begin())].ms, 15000u);
    }
    EXPECT_EQ(Disk(L"q\\other.py"), "other\n");
    // Refused before opening: the file outside never became a document.
    EXPECT_EQ(TheApp.FindDoc(Path(L"q\\other.py")), nullptr);
    EXPECT_EQ(View(frame).Text(), std::string(kSpellings, 'x') + "# in\na = 1\n");
    // Resolving everything gathered so far again for each spelling would take 1 + 2 + ... + 400 =
    // 80,200 steps; the limit here is 800.
    EXPECT_LE(lsp::EditWorkCounts().editsResolved, static_cast<uint64_t>(2 * kSpellings));

    // A fix whose edit leaves the server's folder is refused the same way, before anything changes.
    lsp::CodeAction escape;
    escape.title = "Escape";
    escape.edit = lsptest::Parsed(EditOf(Uri(L"p\\..\\q\\other.py"), 0, "y"));
    const size_t shown = Notices::Shown().size();
    // This time the edit comes from a fix the user would choose and not from a server's request,
    // so the refusal is seen as a notice alone.
    lsp::RunAction(frame, doc, escape);
    EXPECT_EQ(ToUtf8(NextNotice(shown)), outside);
    EXPECT_EQ(TheApp.FindDoc(Path(L"q\\other.py")), nullptr);
}

namespace {

std::vector<std::pair<std::wstring, std::wstring>> g_asked;  // instruction, content
int g_askAnswer = -1;
// Built once by a lambda that is called on the spot. It lives as long as the program, so the
// pointer given to SetHooksForTests stays valid.
const dialogs::Hooks kAskHooks = [] {
    dialogs::Hooks hooks;
    hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring& content, const std::vector<std::wstring>&) {
        g_asked.emplace_back(instruction, content);
        return g_askAnswer;
    };
    return hooks;
}();

}  // namespace

TEST_F(LspCodeActions, AServersEditOfManyFilesIsAskedAboutAndAnsweredAfterwards) {
    // Four files that aren't open, named in the question by their place in the server's folder.
    std::string changes = "{\"changes\":{";
    for (int i = 0; i < 4; ++i) {
        const std::wstring name = L"p\\sub\\m" + std::to_wstring(i) + L".py";
        File(name, "m\n");
        changes += (i ? ",\"" : "\"") + Uri(name) + "\":[{\"range\":" + RangeJson(0, 0, 0, 0) + ",\"newText\":\"#\"}]";
    }
    changes += "}}";
    std::string script = "wait textDocument/didOpen\n";
    // Each request is followed by "wait ask", so the second one stays back until the test has
    // changed its answer and sends that word.
    for (int id = 1; id <= 2; ++id)
        script += "send {\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) +
                  ",\"method\":\"workspace/applyEdit\",\"params\":{\"edit\":" + changes + "}}\nwait ask\n";
    WriteTable({{L"Fake", L"python", script}});
    g_asked.clear();
    g_askAnswer = -1;
    // Set before the document is served, because the first request follows right after didOpen.
    dialogs::SetHooksForTests(&kAskHooks);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(Serve(frame, L"p\\a.py", "a = 1\n"));
    auto answer = [&](int64_t id) {
        for (json::Value& m : fakes_[0]->Received())
            if (m.Get("id") == json::Value(id) && !m.Has("method")) return m.Get("result");
        return json::Value();
    };
    // Declined: the server hears so, and nothing opened.
    ASSERT_TRUE(time_.Until([&] { return !answer(1).IsNull(); }));
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].first, L"The server wants to change 4 files. Apply?");
    // The names start at sub\, below the server's folder p, and a blank line divides them from the
    // rest of the text.
    EXPECT_TRUE(g_asked[0].second.starts_with(L"sub\\m0.py\nsub\\m1.py\nsub\\m2.py\nsub\\m3.py\n\n")) << ToUtf8(g_asked[0].second);
    EXPECT_EQ(answer(1), lsptest::Parsed(R"({"applied":false,"failureReason":"The change was declined."})"));
    EXPECT_EQ(TheApp.FindDoc(Path(L"p\\sub\\m0.py")), nullptr);
    // Applied: answered once every file changed.
    g_askAnswer = 0;
    // Not a protocol method; it merely releases the script's wait, so the second request meets the
    // new answer 0.
    lsp::ServerList.front()->Notify("ask");
    ASSERT_TRUE(time_.Until([&] { return !answer(2).IsNull(); }));
    EXPECT_EQ(answer(2), lsptest::Parsed(R"({"applied":true})"));
    for (int i = 0; i < 4; ++i) {
        Document* doc = TheApp.FindDoc(Path(L"p\\sub\\m" + std::to_wstring(i) + L".py"));
        ASSERT_TRUE(doc);
        // "#" was inserted in front of "m". The check reads the open document's text, not the file
        // on disk.
        EXPECT_EQ(doc->Utf8Text(), "#m\n");
    }
    dialogs::SetHooksForTests(nullptr);
}
