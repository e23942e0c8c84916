// Problems as a server publishes them: what is kept, what is drawn on the document, the caret line's
// note, the status text, the commands' enabled states and stepping from problem to problem. The server
// is a record in the Running state; the messages are handed over as its dispatcher would.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "document/Styling.h"
#include "lsp/Commands.h"
#include "lsp/Diagnostics.h"
#include "lsp/Lsp.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "shell/CommandTable.h"
#include "support/WindowTest.h"

namespace {

// Builds a document record tied to a running server record, hands it published problems and reads
// back what the editor and the document hold. Served makes the record, Publish hands over and
// applies a message in one go, and Drawn, Markers and Lines turn the result into plain values that
// a test can compare. The tests share server_ with the document, so changing its state or progress
// text changes what the status and the commands report. Whether a message is taken depends on the
// version and the change count that Served sets, so tests that edit the text bring that count up
// to date first.
class LspDiagnostics : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.LspEnabled = true;
    }
    void TearDown() override {
        // The order runs from the users to the used: frame states, then the windows, then the
        // documents those windows show.
        lsp::ForgetFrameStates();
        DestroyWindows();
        ForgetDocuments();
    }

    // The file, opened (and shown when a window is given), attached to a running server record.
    Document* Served(const std::wstring& name, const std::string& text, Frame* frame = nullptr) {
        // Without a frame the document is opened but no window shows it, which is enough for tests
        // that look through a HostLease.
        Document* doc = frame ? WriteAndShow(frame, dir_ / name, text) : WriteAndOpen(dir_ / name, text);
        if (!doc) return nullptr;
        auto state = std::make_shared<LspDoc>();
        state->docId = doc->id;
        state->path = doc->path;
        state->uri = lsp::PathToUri(doc->path);
        state->serverName = L"pyls";
        // The record is shared, not copied: a test that changes server_ afterwards changes what
        // this document sees.
        state->server = server_;
        state->opened = true;
        // The version that published messages are measured against: Publish with 2 is dropped as
        // stale, with 3 it is taken.
        state->version = 3;
        // Equal counts mean the server has the current text. An edit raises changeCount alone, and
        // from then on a message without a version counts as late.
        state->syncedChange = doc->changeCount;
        doc->lsp = state;
        return doc;
    }

    struct Raw {
        // Lines and characters count from 0, and severity follows the protocol: 1 error, 2
        // warning, 3 information, 4 hint.
        int line, character, endLine, endCharacter, severity;
        const char* message = "problem";
    };
    // Publishes the problems for the document and applies them.
    void Publish(Document* doc, const std::vector<Raw>& raws, std::optional<int64_t> version = std::nullopt) {
        lsp::PublishedDiagnostics published;
        published.uri = lsp::PathToUri(doc->path);
        // Left empty by default, as the protocol allows; the message is then judged by the change
        // count alone.
        published.version = version;
        for (const Raw& r : raws) {
            lsp::Diagnostic d;
            d.range = {{r.line, r.character}, {r.endLine, r.endCharacter}};
            d.severity = r.severity;
            d.message = r.message;
            published.diagnostics.push_back(d);
        }
        // Taking matches the message to a document by its URI and applying puts it on the text.
        // Both run here directly, so a test can look at the result as soon as Publish returns.
        lsp::TakeDiagnostics(*server_, std::move(published));
        lsp::ApplyDiagnostics(doc);
    }

    // The text with each run of the indicator in brackets.
    static std::string Drawn(Document* doc, int indicator) {
        // The lease lends a view on the document, so this also works for documents that no window
        // shows.
        HostLease lease(*doc);
        EditorView& view = lease.View();
        const std::string text = view.Text();
        std::string out;
        bool in = false;
        // Runs one step past the last byte, where the indicator counts as off, so a run that
        // reaches the end of the text still gets its closing bracket: "ab\nc[d]".
        for (size_t i = 0; i <= text.size(); ++i) {
            const bool on = i < text.size() && view.Call(SCI_INDICATORVALUEAT, indicator, static_cast<sptr_t>(i)) != 0;
            if (on != in) out += on ? '[' : ']';
            in = on;
            if (i < text.size()) out += text[i];
        }
        return out;
    }
    // The diagnostic markers of each line, as "line:marker" pairs.
    static std::vector<std::string> Markers(Document* doc) {
        HostLease lease(*doc);
        EditorView& view = lease.View();
        std::vector<std::string> out;
        for (sptr_t line = 0; line < view.Call(SCI_GETLINECOUNT); ++line) {
            // The mask holds one bit per marker number; markers that aren't for diagnostics are
            // cut away before the comparison.
            const sptr_t mask = view.Call(SCI_MARKERGET, static_cast<uptr_t>(line)) & lsp::kMarkerMaskDiagnostics;
            // In the cases below 9 goes with an error, 8 with a warning and 7 with information.
            for (int marker = 7; marker <= 9; ++marker)
                if (mask & (1 << marker)) out.push_back(std::to_string(line) + ":" + std::to_string(marker));
        }
        return out;
    }
    // Reads the line kept with each problem, which edits move, and not the range that was
    // published.
    static std::vector<int> Lines(const Document* doc) {
        std::vector<int> lines;
        for (const lsp::DocDiagnostic& d : doc->lsp->diagnostics) lines.push_back(d.line);
        return lines;
    }

    testsupport::TempDir dir_;
    // gtest builds a new fixture for each test, so a state changed by one test doesn't reach the
    // next.
    std::shared_ptr<lsp::Server> server_ = [] {
        lsp::ServerSpec spec;
        spec.name = L"pyls";
        auto server = std::make_shared<lsp::Server>(spec, L"pyls.exe", lsp::Workspace{});
        server->state = lsp::State::Running;
        // Characters in ranges count UTF-16 units. The emoji case rests on this: the emoji takes
        // units 0 and 1, so character 2 is the x, though it is byte 4 of the text.
        server->capabilities.units = lsp::Units::Utf16;
        return server;
    }();
};

}  // namespace

TEST_F(LspDiagnostics, WhatIsDrawnAndKept) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Raw> raws;
        std::vector<std::pair<int, std::string>> drawn;  // indicator, text with its runs bracketed
        std::vector<std::string> markers;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"past the last line: its last character", "ab\ncd", {{9, 0, 9, 4, 1}}, {{20, "ab\nc[d]"}}, {"1:9"}, {1}},
        {"past the last line, which is empty: nothing", "ab\ncd\n", {{9, 0, 9, 4, 1}}, {{20, "ab\ncd\n"}}, {"2:9"}, {2}},
        {"empty in a word: the character after", "hello\n", {{0, 2, 0, 2, 2}}, {{21, "he[l]lo\n"}}, {"0:8"}, {0}},
        {"empty at a line end: the last character", "ab\nc\n", {{0, 2, 0, 2, 1}}, {{20, "a[b]\nc\n"}}, {"0:9"}, {0}},
        {"empty on an empty line: only the marker", "a\n\nb", {{1, 0, 1, 0, 1}}, {{20, "a\n\nb"}}, {"1:9"}, {1}},
        {"a warning and an error on one line: the error's marker", "x = y\n",
         {{0, 4, 0, 5, 2}, {0, 0, 0, 1, 1}}, {{20, "[x] = y\n"}, {21, "x = [y]\n"}}, {"0:9"}, {0, 0}},
        {"information and a hint: the hint gets no marker", "a\nb\n",
         {{0, 0, 0, 1, 4}, {1, 0, 1, 1, 3}}, {{22, "[a]\n[b]\n"}}, {"1:7"}, {0, 1}},
        {"UTF-16 ranges after an emoji", "\xF0\x9F\x98\x80x\n", {{0, 2, 0, 3, 1}}, {{20, "\xF0\x9F\x98\x80[x]\n"}},
         {"0:9"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = Served(L"case.py", c.text);
        ASSERT_TRUE(doc);
        Publish(doc, c.raws);
        for (const auto& [indicator, drawn] : c.drawn) EXPECT_EQ(Drawn(doc, indicator), drawn) << indicator;
        EXPECT_EQ(Markers(doc), c.markers);
        EXPECT_EQ(Lines(doc), c.lines);
        // An empty message removes every mark.
        Publish(doc, {});
        for (int indicator : {20, 21, 22}) EXPECT_EQ(Drawn(doc, indicator), c.text);
        EXPECT_TRUE(Markers(doc).empty());
        // Every case uses the name case.py, so the document is dropped before the next one is
        // opened with other text.
        ForgetDocuments();
    }
}

TEST_F(LspDiagnostics, WhichLineProblemIsShownAndCounted) {
    Document* doc = Served(L"a.py", "a b c\nd\n");
    // The warning comes first in the message and in the table, yet the errors are expected ahead
    // of it: severity decides before the order of arrival.
    Publish(doc, {{0, 4, 0, 5, 2, "warning first"},
                  {0, 0, 0, 1, 1, "first error\nsecond line"},
                  {0, 2, 0, 3, 1, "second error"},
                  {1, 0, 1, 1, 4, "only a hint"}});
    ASSERT_TRUE(doc->lsp->DiagnosticAt(0));
    EXPECT_EQ(doc->lsp->DiagnosticAt(0)->message, L"first error\nsecond line");
    // A hint isn't offered as the line's problem, but MessagesAt still lists its text.
    EXPECT_EQ(doc->lsp->DiagnosticAt(1), nullptr);
    EXPECT_EQ(doc->lsp->MessagesAt(1), L"only a hint");
    EXPECT_EQ(doc->lsp->MessagesAt(0), L"first error\nsecond line\n\nsecond error\n\nwarning first");
    EXPECT_EQ(doc->lsp->errors, 2);
    EXPECT_EQ(doc->lsp->warnings, 1);

    // A message for another version than the one sent is stale; one without a version is taken.
    Publish(doc, {{1, 0, 1, 1, 1}}, 2);
    // Still the two errors of the first message: the one for version 2 changed nothing.
    EXPECT_EQ(doc->lsp->errors, 2);
    Publish(doc, {{1, 0, 1, 1, 1}}, 3);
    EXPECT_EQ(doc->lsp->errors, 1);
    Publish(doc, {});
    EXPECT_EQ(doc->lsp->errors, 0);

    // A message of another server, or for another file, is not this document's.
    lsp::PublishedDiagnostics other;
    other.uri = lsp::PathToUri(dir_ / L"elsewhere.py");
    other.diagnostics.push_back({});
    lsp::TakeDiagnostics(*server_, std::move(other));
    // Nothing waits to be applied to this document, since the URI names another file.
    EXPECT_FALSE(doc->lsp->pending);

    lsp::ClearDiagnostics(doc);
    EXPECT_TRUE(doc->lsp->diagnostics.empty());
}

TEST_F(LspDiagnostics, LinesFollowEditsAndLateMessagesAreDropped) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    const std::string text = "l0\nl1\nl2\nl3\nl4\nl5\n";
    Document* doc = Served(L"edit.py", text, frame);
    EditorView& view = ActiveView(frame);
    auto reset = [&] {
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        // Replacing the text raises the change count. Without this line the problems published
        // next would count as late and be dropped.
        doc->lsp->syncedChange = doc->changeCount;
        Publish(doc, {{1, 0, 1, 1, 1}, {2, 1, 2, 2, 1}, {3, 0, 3, 1, 2}, {5, 0, 5, 1, 1}});
        ASSERT_EQ(Lines(doc), (std::vector<int>{1, 2, 3, 5}));
    };
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"Enter at the start of line 2", [&] { view.InsertText(view.Call(SCI_POSITIONFROMLINE, 2), "\n"); },
         {1, 3, 4, 6}},
        {"Enter in the middle of line 2", [&] { view.InsertText(view.Call(SCI_POSITIONFROMLINE, 2) + 1, "\n"); },
         {1, 2, 4, 6}},
        {"deleting lines 1 to 3", [&] { view.ReplaceRange(view.Call(SCI_POSITIONFROMLINE, 1), view.Call(SCI_POSITIONFROMLINE, 4), ""); },
         {1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The edit leaves syncedChange behind changeCount, which is what makes the Publish below a
        // late one.
        c.edit();
        EXPECT_EQ(Lines(doc), c.lines);
        // A message for the text before the edit comes late: the moved problems stay.
        Publish(doc, {{0, 0, 0, 1, 1}});
        EXPECT_EQ(Lines(doc), c.lines);
    }

    // A second window on the same document moves them once per edit.
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    second->ShowDoc(doc, true, -1, false);
    reset();
    // Two line feeds move 2, 3 and 5 to 4, 5 and 7. Counted once per window they would land on 6,
    // 7 and 9.
    view.InsertText(view.Call(SCI_POSITIONFROMLINE, 2), "\n\n");
    EXPECT_EQ(Lines(doc), (std::vector<int>{1, 4, 5, 7}));
}

TEST_F(LspDiagnostics, CaretNoteAndStepping) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced, 1200, 600);
    Document* doc = Served(L"step.py", "alpha\nbeta\ngamma\ndelta\n", frame);
    EditorView& view = ActiveView(frame);
    Publish(doc, {{2, 1, 2, 2, 2, "warning on gamma"},
                  {0, 2, 0, 3, 1, "error on alpha\nmore"},
                  {0, 2, 0, 3, 1, "same place"},
                  {3, 0, 3, 1, 4, "hint on delta"}});

    // The caret line's note: the first line of its most severe problem, and a notice once.
    view.SetSel(1, 1);
    lsp::UpdateCaretNote(frame);
    // The first call passes no buffer and returns the length; the second fills the string sized by
    // it. A line without a note gives an empty string.
    auto note = [&](int line) {
        std::string text(static_cast<size_t>(view.Call(SCI_EOLANNOTATIONGETTEXT, line)), '\0');
        view.Call(SCI_EOLANNOTATIONGETTEXT, line, reinterpret_cast<sptr_t>(text.data()));
        return text;
    };
    EXPECT_EQ(note(0), "error on alpha");
    EXPECT_EQ(view.Call(SCI_EOLANNOTATIONGETSTYLE, 0), kNoteStyle);
    EXPECT_EQ(frame->noticeText, L"error on alpha");
    view.SetSel(view.Call(SCI_POSITIONFROMLINE, 3), view.Call(SCI_POSITIONFROMLINE, 3));
    lsp::UpdateCaretNote(frame);
    EXPECT_EQ(note(0), "");
    EXPECT_EQ(note(3), "") << "a hint is never the note";

    // No note where the window shows no marks.
    struct Mode {
        const char* name;
        std::function<void(bool)> set;
    };
    const Mode modes[] = {
        {"Simple", [&](bool on) { frame->mode = on ? UiMode::Simple : UiMode::Advanced; }},
        {"distraction-free", [&](bool on) { frame->distractionFree = on; }},
    };
    for (const Mode& m : modes) {
        m.set(true);
        view.SetSel(1, 1);
        lsp::UpdateCaretNote(frame);
        EXPECT_EQ(note(0), "") << m.name;
        m.set(false);
        lsp::UpdateCaretNote(frame);
        EXPECT_EQ(note(0), "error on alpha") << m.name;
    }

    // Next and Previous Problem: hints skipped, two problems at one place counted twice, wrapping said.
    struct Step {
        bool backwards;
        int64_t caret;
        const wchar_t* notice;
    };
    // By position the problems are two at offset 2 and one at 12 (gamma starts at 11, plus 1); the
    // hint isn't counted. Each step starts where the last one left the caret. Going forward from 2
    // passes both problems there and reaches number 3, while going back from 12 stops at the later
    // of the two, number 2.
    const Step steps[] = {
        {false, 2, L"Problem 1 of 3: error on alpha"},
        {false, 12, L"Problem 3 of 3: warning on gamma"},
        {false, 2, L"Problem 1 of 3  (wrapped around): error on alpha"},
        {true, 12, L"Problem 3 of 3  (wrapped around): warning on gamma"},
        {true, 2, L"Problem 2 of 3: same place"},
    };
    view.SetSel(0, 0);
    for (const Step& s : steps) {
        ext::LspCommand(frame, s.backwards ? cmd::CodePreviousProblem : cmd::CodeNextProblem);
        EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), s.caret) << ToUtf8(s.notice);
        EXPECT_EQ(frame->noticeText, s.notice);
    }
    // Severity 4 alone leaves nothing to step to, so the command only gives a notice.
    Publish(doc, {{3, 0, 3, 1, 4}});
    ext::LspCommand(frame, cmd::CodeNextProblem);
    EXPECT_EQ(frame->noticeText, L"No problems in this document.");
}

TEST_F(LspDiagnostics, StatusTextAndCommandStates) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Served(L"status.py", "a\nb\nc\nd\n", frame);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const wchar_t* status;
    };
    // The cases build on each other and must keep this order. The restarting text wins although
    // notAnswering is still set, and once the server is gone the text comes from the document's
    // own status and server name. Simple mode then hides even that.
    const Case cases[] = {
        {"no problems", [] {}, L"pyls: no problems"},
        {"one error, three warnings and progress",
         [&] {
             Publish(doc, {{0, 0, 0, 1, 2}, {1, 0, 1, 1, 1}, {2, 0, 2, 1, 2}, {3, 0, 3, 1, 2}});
             server_->progressText = L"indexing 40%";
         },
         L"pyls: 1 error, 3 warnings, indexing 40%"},
        {"two errors",
         [&] {
             Publish(doc, {{0, 0, 0, 1, 1}, {1, 0, 1, 1, 1}});
             server_->progressText.clear();
         },
         L"pyls: 2 errors"},
        {"not answering", [&] { server_->notAnswering = true; }, L"pyls isn't answering"},
        {"restarting", [&] { server_->state = lsp::State::Restarting; }, L"pyls: restarting"},
        {"off here", [&] { doc->lsp->server.reset(); doc->lsp->status = lsp::State::OffHere; }, L"pyls is off in this folder"},
        {"Simple mode", [&] { frame->mode = UiMode::Simple; }, L""},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(ext::LspStatus(frame), c.status) << c.name;
    }

    // The commands' enabled states follow the document's state.
    frame->mode = UiMode::Advanced;
    // Puts back what the last cases changed, and publishes an error so that Next Problem has
    // somewhere to go.
    doc->lsp->status = lsp::State::None;
    doc->lsp->server = server_;
    server_->state = lsp::State::Running;
    Publish(doc, {{0, 0, 0, 1, 1}});
    struct State {
        int id;
        bool served, offHere, none;
    };
    // The three columns are the expected states with a running server, with the server off in this
    // folder, and with no server record on the document at all.
    const State states[] = {
        {cmd::CodeGoToDefinition, true, false, false}, {cmd::CodeShowInformation, true, false, false},
        {cmd::CodeNextProblem, true, false, false},    {cmd::CodeStartServerHere, false, true, false},
        {cmd::CodeRestartServer, true, true, false},   {cmd::CodeShowServerLog, true, false, false},
        {cmd::CodeConfigureServers, true, true, true},
    };
    for (const State& s : states) EXPECT_EQ(ext::LspCommandState(frame, s.id), s.served) << s.id;
    lsp::ClearDiagnostics(doc);
    doc->lsp->server.reset();
    doc->lsp->status = lsp::State::OffHere;
    for (const State& s : states) EXPECT_EQ(ext::LspCommandState(frame, s.id), s.offHere) << s.id;
    doc->lsp.reset();
    for (const State& s : states) EXPECT_EQ(ext::LspCommandState(frame, s.id), s.none) << s.id;
    // No value differs from false: false disables a command, while an empty result leaves the
    // question open. LspCommand likewise reports that it didn't take the command; in the
    // completion tests, with a server attached, it does.
    EXPECT_EQ(ext::LspCommandState(frame, cmd::EditComplete), std::nullopt);
    EXPECT_FALSE(ext::LspCommand(frame, cmd::EditComplete));

    // The edit delay: 120 ms for a small text, up to a second for a large one.
    const std::pair<int64_t, int> delays[] = {{0, 120}, {3999, 120}, {400000, 220}, {3520000, 1000}, {4000000, 1000}};
    for (const auto& [length, delay] : delays) EXPECT_EQ(lsp::SendDelayMs(length), delay) << length;
}

TEST_F(LspDiagnostics, EachShowLogIsANewSnapshot) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Served(L"log.py", "a\n", frame);
    std::vector<Document*> logs;
    for (int i = 0; i < 2; ++i) {
        // The command leaves the log in the active view, so the served document has to come back
        // to the front before the second round.
        frame->ActivateDoc(doc);
        ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeShowServerLog));
        logs.push_back(ActiveView(frame).doc);
    }
    ASSERT_NE(logs[0], logs[1]);
    for (Document* log : logs) {
        EXPECT_NE(log, doc);
        EXPECT_TRUE(log->isVirtual);
        EXPECT_TRUE(log->readOnly);
        EXPECT_EQ(log->title, L"pyls log");
        // The server is only a record with no output, so the log holds this fallback sentence.
        EXPECT_EQ(log->Utf8Text(), "The server hasn't written anything.");
    }
}
