// Positions between the editing control and a server, the texts shown for servers' messages, and the
// checks every feature makes around a request: why no server can answer, whether an answer still
// belongs to its window and text, and the report of a failed one.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "lsp/Lsp.h"
#include "lsp/Requests.h"
#include "lsp/Server.h"
#include "lsp/WorkerSupport.h"
#include "support/WindowTest.h"

using lsptest::Notices;

namespace {

// GoogleTest builds a new fixture object for each test, so the directory, the parent window and
// the view start fresh every time, while TheSettings and lsp::Servers are globals that SetUp has
// to put into a known state.
class LspRequests : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.LspEnabled = true;
        // The path is set before any server lookup, and no lsp.ini is there until a test saves
        // one. WhyNoServerCanAnswer writes its file to this same place.
        lsp::SetServersPathForTests(dir_ / L"lsp.ini");
        lsp::Servers = lsp::ServerTable();
    }
    // The server table is global and would carry into the next test, so it is replaced here as
    // well as in SetUp. Windows go before the documents they show.
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        // Only tests that called HiddenView have a parent; for the others the handle is still
        // null.
        if (parent_) DestroyWindow(parent_);
        lsp::SetServersPathForTests(L"");
        lsp::Servers = lsp::ServerTable();
    }

    // A hidden editing control holding the text.
    EditorView& HiddenView(const std::string& text) {
        // The control is created on the first call and reused after that, so a loop over cases
        // only swaps the text. Every call returns the same view: a reference kept from an earlier
        // call sees the new text too.
        if (!parent_) {
            parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
            EXPECT_TRUE(view_.Create(parent_, 1, false));
        }
        // SCI_SETTEXT replaces the whole text and reads up to the first zero byte, so a case can't
        // hold a zero inside its text.
        view_.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        return view_;
    }

    testsupport::TempDir dir_;
    HWND parent_ = nullptr;
    EditorView view_;
};

}  // namespace

TEST_F(LspRequests, PositionsInBothUnits) {
    struct Case {
        const char* name;
        std::string text;
        // A byte offset from the start of the document, whereas a Position is a zero-based line
        // and a count of units within that line.
        int64_t pos;
        lsp::Position utf16;
        lsp::Position utf8;
    };
    const Case cases[] = {
        {"after an accented letter at a line start", "\xC3\xA9x\n", 2, {0, 1}, {0, 2}},
        {"after an emoji at a line start", "\xF0\x9F\x98\x80x\n", 4, {0, 2}, {0, 4}},
        {"on a later line", "ab\r\n\xF0\x9F\x98\x80" "c\n", 8, {1, 2}, {1, 4}},
        {"at the end of the text", "ab\ncd", 5, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorView& view = HiddenView(c.text);
        EXPECT_EQ(lsp::ToPosition(view, c.pos, lsp::Units::Utf16), c.utf16);
        EXPECT_EQ(lsp::ToPosition(view, c.pos, lsp::Units::Utf8), c.utf8);
        // And back again.
        EXPECT_EQ(lsp::ToOffset(view, c.utf16, lsp::Units::Utf16), c.pos);
        EXPECT_EQ(lsp::ToOffset(view, c.utf8, lsp::Units::Utf8), c.pos);
    }
}

// A position that lies outside the text gives the nearest sensible end instead of an error: the
// end of its line, before the line break, or the end of the text when the line doesn't exist.
TEST_F(LspRequests, OffsetsStayInsideTheText) {
    struct Case {
        const char* name;
        std::string text;
        lsp::Position position;
        int64_t utf16;
        int64_t utf8;
    };
    const Case cases[] = {
        {"a huge character on a CR LF line stops before the CR", "ab\r\ncd\r\n", {0, 1000000}, 2, 2},
        {"the character of the line end itself", "ab\r\ncd", {0, 2}, 2, 2},
        {"a huge character on the last line", "ab\ncd", {1, 99}, 5, 5},
        {"a line equal to the line count", "ab\ncd", {2, 0}, 5, 5},
        {"a line far past the end", "ab\ncd", {1 << 30, 1 << 30}, 5, 5},
        {"an empty line", "ab\n\ncd", {1, 3}, 3, 3},
        {"UTF-16 units past the emoji's end on its line", "\xF0\x9F\x98\x80\n", {0, 3}, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorView& view = HiddenView(c.text);
        EXPECT_EQ(lsp::ToOffset(view, c.position, lsp::Units::Utf16), c.utf16);
        EXPECT_EQ(lsp::ToOffset(view, c.position, lsp::Units::Utf8), c.utf8);
    }
}

TEST(LspMessageText, LinesAreMadeSafeAndCounted) {
    // There is no line feed after the last line, so the text has exactly n lines. One more would
    // count as an empty last line, as the "one\n" case shows.
    auto lines = [](int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
        return text;
    };
    // The wide text expected for the first n lines; the dots stand on a line of their own, unlike
    // those of a single long line, which follow its 160th character directly.
    auto shown = [](int n, bool more) {
        std::wstring text;
        for (int i = 1; i <= n; ++i) text += (i > 1 ? L"\n" : L"") + std::wstring(L"line ") + std::to_wstring(i);
        return more ? text + L"\n..." : text;
    };
    struct Case {
        const char* name;
        std::string message;
        std::wstring expected;
    };
    // In the tab case the tab becomes a space, \x01 and the three bytes of U+202E disappear, and
    // the two blanks at the end are dropped, which leaves "a bc".
    const Case cases[] = {
        {"30 lines: all of them", lines(30), shown(30, false)},
        {"31 lines: 30 and dots", lines(31), shown(30, true)},
        {"a last line feed gives an empty last line", "one\n", L"one\n"},
        {"a long line is cut at 160", std::string(200, 'w'), std::wstring(160, L'w') + L"..."},
        {"tabs become spaces, controls and direction marks go", "a\tb\x01\xE2\x80\xAE" "c  ", L"a bc"},
        {"empty", "", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(lsp::MessageText(c.message), c.expected) << c.name;

    // The text before the first line feed, the whole text when there is none, and nothing when the
    // line feed comes first.
    EXPECT_EQ(lsp::FirstLine(L"first\nsecond"), L"first");
    EXPECT_EQ(lsp::FirstLine(L"only"), L"only");
    EXPECT_EQ(lsp::FirstLine(L"\nafter"), L"");
}

TEST_F(LspRequests, WhyNoServerCanAnswer) {
    // The file is written before the first document is opened, so its python row is there whenever
    // the server table is looked up.
    IniFile ini;
    ini.SetString(L"Server0", L"Name", L"pylsp");
    ini.SetString(L"Server0", L"Program", L"pylsp");
    ini.SetString(L"Server0", L"Languages", L"python");
    ASSERT_TRUE(ini.Save(dir_ / L"lsp.ini"));
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* text = WriteAndShow(frame, dir_ / L"notes.txt", "notes\n");
    Document* ruby = WriteAndShow(frame, dir_ / L"tool.rb", "puts 1\n");
    Document* python = WriteAndShow(frame, dir_ / L"tool.py", "print(1)\n");
    // Untitled even though its language has a server.
    Document* untitled = ShowMarked(frame, "python", "print(2)\n");

    // A document's state, as an attachment with or without a server in that state.
    auto attach = [&](lsp::State state, bool withServer) {
        // Each call makes a new attachment and replaces the document's old one, so no state is
        // left over from an earlier call.
        auto lsp = std::make_shared<LspDoc>();
        lsp->docId = python->id;
        lsp->path = python->path;
        lsp->languageId = "python";
        lsp->serverName = L"pylsp";
        // The state lives in one of two places: in the server once there is one, otherwise in the
        // attachment's own status.
        if (withServer) {
            lsp::ServerSpec spec;
            spec.name = L"pylsp";
            lsp->server = std::make_shared<lsp::Server>(spec, L"pylsp.exe", lsp::Workspace{});
            lsp->server->state = state;
        } else {
            lsp->status = state;
        }
        python->lsp = lsp;
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Document* doc;
        const char* sentence;
    };
    // The "no document" case passes null although an untitled document is active. WhyUnavailable
    // isn't told which feature is wanted, so for a running server it gives the one reason left,
    // that the server can't do it.
    const Case cases[] = {
        {"the client off", [&] { TheSettings.LspEnabled = false; }, python,
         "Language servers are turned off in Preferences > Language Servers."},
        {"no document", [&] { frame->ActivateDoc(untitled); }, nullptr,
         "Language servers don't work with an Untitled, binary or large document, or in the hex view."},
        {"untitled", [&] { frame->ActivateDoc(untitled); }, untitled,
         "Language servers don't work with an Untitled, binary or large document, or in the hex view."},
        {"binary", [&] { python->binary = true; }, python,
         "Language servers don't work with an Untitled, binary or large document, or in the hex view."},
        {"no row for Normal Text", [&] { frame->ActivateDoc(text); }, text,
         "No language server is set up for Normal Text."},
        {"no row for Ruby", [&] { frame->ActivateDoc(ruby); }, ruby, "No language server is set up for Ruby."},
        // Not attached yet: the row's own name, not clangd's.
        {"not attached yet", [] {}, python,
         "pylsp isn't installed, or Orvane can't find it. Preferences > Language Servers can say where it is."},
        {"attaching", [&] { attach(lsp::State::None, false); }, python, "pylsp is still starting."},
        {"starting", [&] { attach(lsp::State::Starting, true); }, python, "pylsp is still starting."},
        {"not installed", [&] { attach(lsp::State::NotInstalled, false); }, python,
         "pylsp isn't installed, or Orvane can't find it. Preferences > Language Servers can say where it is."},
        {"off here", [&] { attach(lsp::State::OffHere, false); }, python,
         "pylsp is off in this folder. Tools > Language Server > Start Here turns it on."},
        {"restarting", [&] { attach(lsp::State::Restarting, true); }, python, "pylsp stopped, and is starting again."},
        {"stopped", [&] { attach(lsp::State::Stopped, true); }, python,
         "pylsp stopped working. Tools > Language Server > Restart tries again."},
        {"running without the feature", [&] { attach(lsp::State::Running, true); }, python, "pylsp can't do that."},
    };
    Notices notices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a case may have changed is put back before the next one arranges its own
        // state. Without this, the client turned off by the first case would still be off in the
        // second.
        TheSettings.LspEnabled = true;
        python->binary = false;
        python->lsp.reset();
        frame->ActivateDoc(python);
        c.arrange();
        EXPECT_EQ(ToUtf8(lsp::WhyUnavailable(frame, c.doc)), c.sentence);
        // The feature gate shows the same sentence and makes no request.
        Notices::Shown().clear();
        EXPECT_EQ(lsp::ServerFor(frame, c.doc, &lsp::ServerCaps::definition), nullptr);
        // The list was cleared just before the call, so one entry means that ServerFor itself told
        // the reason, and told it once. The assertion stops the test before the entry is read from
        // an empty list.
        ASSERT_EQ(Notices::Shown().size(), 1u);
        EXPECT_EQ(ToUtf8(Notices::Shown()[0].text), c.sentence);
        EXPECT_EQ(Notices::Shown()[0].ms, 15000u);
    }
    // The document lets go of its handmade server before TearDown destroys the windows.
    python->lsp.reset();
}

TEST_F(LspRequests, AnswersBelongToTheirOrigin) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* first = WriteAndShow(frame, dir_ / L"a.py", "a\n");
    Document* second = WriteAndShow(frame, dir_ / L"b.py", "b\n");
    frame->ActivateDoc(first);
    // Remembers the window, the document and the state of its text at this moment; Current
    // compares them with what is there when an answer arrives.
    const lsp::Origin origin = lsp::Origin::Of(frame, first);
    WindowHost* f = nullptr;
    Document* d = nullptr;
    EXPECT_TRUE(origin.Current(f, d));
    EXPECT_EQ(f, frame);
    EXPECT_EQ(d, first);

    frame->ActivateDoc(second);
    EXPECT_FALSE(origin.Current(f, d)) << "another document is active";
    frame->ActivateDoc(first);
    // Going back to the document makes the origin current again, since its text is still the same.
    // A failed check isn't remembered.
    EXPECT_TRUE(origin.Current(f, d));
    frame->panes[frame->activePane].view.InsertText(0, "x");
    EXPECT_FALSE(origin.Current(f, d)) << "the text changed";
    // The edit leaves the earlier origin out of date, so a new one is taken from the changed text.
    const lsp::Origin later = lsp::Origin::Of(frame, first);
    EXPECT_TRUE(later.Current(f, d));
    DestroyWindows();
    // f and d still hold the pointers from the successful check above, so the null checks below
    // show that Current clears them when the window is gone. The old frame and documents must not
    // be used from here on.
    EXPECT_FALSE(later.Current(f, d)) << "the window is gone";
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(d, nullptr);

    // A failed answer is told once as the server's name and its text; an empty text says nothing.
    Frame* shown = NewFrameWithUntitled(UiMode::Advanced);
    lsp::ServerSpec spec;
    spec.name = L"pylsp";
    lsp::Server server(spec, L"pylsp.exe", lsp::Workspace{});
    Notices notices;
    struct Case {
        bool failed;
        std::string error;
        Frame* frame;
        bool result;
        std::vector<std::wstring> told;
    };
    // The line feed and tab in the error become one space in the notice. Failed returns the same
    // result whether or not anything can be told: with an empty error or a null frame it is still
    // true, only silent.
    const Case cases[] = {
        {false, "", shown, false, {}},
        {true, "no such symbol\n\tat line 3", shown, true, {L"pylsp: no such symbol at line 3"}},
        {true, "", shown, true, {}},
        {true, "gone", nullptr, true, {}},  // the window closed meanwhile
    };
    for (const Case& c : cases) {
        Notices::Shown().clear();
        const lsp::Answer answer{json::NullValue(), c.failed, c.error};
        EXPECT_EQ(answer.Failed(c.frame, server), c.result) << c.error;
        std::vector<std::wstring> told;
        for (const Notices::Notice& n : Notices::Shown()) told.push_back(n.text);
        // Comparing the whole list also catches a second notice, or one shown where none is
        // expected.
        EXPECT_EQ(told, c.told) << c.error;
    }
}
