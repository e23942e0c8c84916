// Hover tips, Show Information and the server's outline through real windows served by the scripted
// fakels.exe, on the test's clock.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include "document/Marks.h"
#include "languages/FunctionList.h"
#include "languages/Symbols.h"
#include "lsp/Commands.h"
#include "lsp/Completion.h"
#include "lsp/FeatureSupport.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

using lsptest::Notices;
using testsupport::Pump;

namespace {

std::string RangeJson(int l1, int c1, int l2, int c2) {
    return "{\"start\":{\"line\":" + std::to_string(l1) + ",\"character\":" + std::to_string(c1) +
           "},\"end\":{\"line\":" + std::to_string(l2) + ",\"character\":" + std::to_string(c2) + "}}";
}

class LspHover : public lsptest::FeatureTest {
protected:
    static EditorView& View(Frame* frame) { return frame->panes[frame->activePane].view; }
    static marks::Hover At(Frame* frame, Document* doc, int64_t position, int margin = -1) {
        marks::Hover h;
        h.frame = frame;
        h.pane = frame->activePane;
        h.doc = doc;
        h.position = position;
        h.line = View(frame).Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(std::max<int64_t>(position, 0)));
        h.margin = margin;
        return h;
    }
    size_t Hovers() { return ReceivedOf("textDocument/hover").size(); }

    // What Show Information at the caret gave: its notice, and the call tip it showed, taken as it was
    // shown (its screen rectangle). The editing control hides a call tip again when it loses the focus,
    // which another program's window coming to the front on the shared display does now and then, so
    // whether a tip is still up afterwards says nothing of the command.
    struct Information {
        Notices::Notice notice{L"(none)", 0};
        bool tipShown = false;
        RECT tip{};
    };
    Information ShowInformation(Frame* frame) {
        Information shown;
        TipWatch watch;
        const size_t before = Notices::Shown().size();
        if (!ext::LspCommand(frame, cmd::CodeShowInformation)) {
            shown.notice.text = L"(not run)";
            return shown;
        }
        if (NextNotice(before) != L"(none)") shown.notice = Notices::Shown()[before];
        shown.tipShown = watch.Shown(&shown.tip);
        return shown;
    }

private:
    // Notes, while it lives, the screen rectangle of a call tip of this thread each time it is placed
    // while shown.
    class TipWatch {
    public:
        TipWatch() {
            s_shown = false;
            hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, See, nullptr, GetCurrentThreadId());
        }
        ~TipWatch() {
            if (hook_) UnhookWindowsHookEx(hook_);
        }
        bool Shown(RECT* rect) const {
            *rect = s_rect;
            return s_shown;
        }

    private:
        static LRESULT CALLBACK See(int code, WPARAM wParam, LPARAM lParam) {
            const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            if (code == HC_ACTION && (sent->message == WM_WINDOWPOSCHANGED || sent->message == WM_SHOWWINDOW) &&
                IsWindowVisible(sent->hwnd)) {
                wchar_t name[32] = {};
                GetClassNameW(sent->hwnd, name, 32);
                if (std::wstring(name) == L"CallTip") {
                    GetWindowRect(sent->hwnd, &s_rect);
                    s_shown = true;
                }
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        }
        static inline bool s_shown = false;
        static inline RECT s_rect{};
        HHOOK hook_ = nullptr;
    };
};

}  // namespace

TEST_F(LspHover, TipsComeFromTheCacheAndProblemsComeFirst) {
    std::string forty;
    for (int i = 1; i <= 40; ++i) forty += "line " + std::to_string(i) + "\\n";
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"hoverProvider\":true}}\n"
                 "reply textDocument/hover {\"contents\":{\"kind\":\"plaintext\",\"value\":\"" + forty + "\"}}\n"
                 "wait textDocument/didOpen\n"
                 "send {\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"" +
                     Uri(L"p\\a.py") + "\",\"diagnostics\":[{\"range\":" + RangeJson(1, 0, 1, 3) +
                     ",\"severity\":1,\"message\":\"bad name\"}]}}\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Serve(frame, L"p\\a.py", "alpha  beta\nbad x\n");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(time_.Until([&] {
        time_.Advance(50);  // problems are drawn 40 ms after they came
        return !doc->lsp->diagnostics.empty();
    }));

    // Blanks between words ask nothing.
    EXPECT_EQ(lsp::HoverFor(At(frame, doc, 6)), L"");
    // The first rest shows nothing and asks; the answer shows the tip where the mouse still rests.
    EditorView& view = View(frame);
    const int x = static_cast<int>(view.Call(SCI_POINTXFROMPOSITION, 0, 1));
    const int y = static_cast<int>(view.Call(SCI_POINTYFROMPOSITION, 0, 1));
    marks::DwellStart(frame, frame->activePane, x, y, 1);
    EXPECT_EQ(marks::HoverTipView(), nullptr);
    ASSERT_TRUE(time_.Until([&] { return marks::HoverTipView() != nullptr; }));
    EXPECT_EQ(Hovers(), 1u);
    // The second rest answers from the cache, 40 lines cut to 30 and "...".
    const std::wstring tip = lsp::HoverFor(At(frame, doc, 3));
    EXPECT_EQ(std::count(tip.begin(), tip.end(), L'\n'), 30);
    EXPECT_TRUE(tip.starts_with(L"line 1\nline 2\n"));
    EXPECT_TRUE(tip.ends_with(L"line 30\n..."));
    EXPECT_EQ(Hovers(), 1u);
    marks::DwellEnd(&view);

    // Over an error's squiggle and over the margin: the problems of the line, never the server.
    const int64_t bad = view.Call(SCI_POSITIONFROMLINE, 1);
    EXPECT_EQ(lsp::HoverFor(At(frame, doc, bad + 1)), L"bad name");
    EXPECT_EQ(lsp::HoverFor(At(frame, doc, bad + 1, 5)), L"bad name");
    EXPECT_EQ(Hovers(), 1u);

    // An edit makes the cache stale: the word is asked for again.
    view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("z"));
    EXPECT_EQ(lsp::HoverFor(At(frame, doc, 2)), L"");
    ASSERT_TRUE(time_.Until([&] { return Hovers() == 2; }));

    // Show Information on the error's line: the problem, a blank line, the server's text; the status
    // bar shows the first line.
    view.Call(SCI_GOTOPOS, static_cast<uptr_t>(view.Call(SCI_POSITIONFROMLINE, 1) + 1));
    const Information shown = ShowInformation(frame);
    EXPECT_EQ(shown.notice.text, L"bad name");
    EXPECT_EQ(shown.notice.ms, 15000u);
    EXPECT_TRUE(shown.tipShown);
}

TEST_F(LspHover, NothingKnownSaysSo) {
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"hoverProvider\":true}}\nreply textDocument/hover null\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(Serve(frame, L"p\\a.py", "alpha\n"));
    const size_t shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeShowInformation));
    EXPECT_EQ(NextNotice(shown), L"Nothing is known about this.");
    EXPECT_EQ(Notices::Shown()[shown].ms, 5000u);
}

TEST_F(LspHover, SymbolsReachTheFunctionListWhenCurrent) {
    const std::string symbols =
        "[{\"name\":\"Shape\",\"kind\":5,\"range\":" + RangeJson(0, 0, 4, 0) + ",\"selectionRange\":" +
        RangeJson(0, 6, 0, 11) + ",\"children\":["
        "{\"name\":\"area\",\"kind\":6,\"range\":" + RangeJson(1, 2, 1, 20) + ",\"selectionRange\":" + RangeJson(1, 6, 1, 10) + "},"
        "{\"name\":\"size\",\"kind\":8,\"range\":" + RangeJson(2, 2, 2, 20) + ",\"selectionRange\":" + RangeJson(2, 2, 2, 6) + "},"
        "{\"name\":\"grow\",\"kind\":6,\"range\":" + RangeJson(3, 2, 3, 20) + ",\"selectionRange\":" + RangeJson(3, 6, 3, 10) + "}]}]";
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"documentSymbolProvider\":true}}\n"
                 "reply textDocument/documentSymbol " + symbols + "\n"
                 "delay textDocument/documentSymbol 200\n"}});
    // The panel's own rescans after typing wait on its clock, which stands still here.
    functionlist::SetTickSourceForTests([] { return uint64_t{0}; });
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced, 1000, 700);
    Document* doc = Serve(frame, L"p\\a.py", "class Shape:\n  def area(self): pass\n  size = 1\n  def grow(self): pass\n");
    ASSERT_TRUE(doc);
    frame->RunCommand(cmd::PanelFunctionList);
    Pump();

    // The panel asked; the answer (a class with two methods and a field) rebuilds it.
    ASSERT_TRUE(time_.Until([&] { return doc->lsp->haveSymbols; }));
    const std::vector<Symbol> expected = {{L"Shape", L'c', 0, 0}, {L"area", L'f', 1, 1}, {L"grow", L'f', 3, 1}};
    EXPECT_EQ(doc->lsp->symbols, expected);
    auto* panel = static_cast<FunctionListPanel*>(frame->panelHost->Get(kPanelFunctionList, false));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->symbols, expected);

    // While the user types, the old list stays and an outdated answer is not passed on.
    EditorView& view = View(frame);
    view.Call(SCI_DOCUMENTEND);
    view.Call(SCI_ADDTEXT, 1, reinterpret_cast<sptr_t>("x"));
    const int64_t asked = doc->changeCount;
    EXPECT_EQ(lsp::AskSymbols(doc), &doc->lsp->symbols);
    EXPECT_TRUE(doc->lsp->symbolsAsked);
    view.Call(SCI_ADDTEXT, 1, reinterpret_cast<sptr_t>("y"));
    panel->symbols.clear();
    ASSERT_TRUE(time_.Until([&] { return !doc->lsp->symbolsAsked; }));
    EXPECT_EQ(doc->lsp->symbolsRevision, asked);
    EXPECT_TRUE(panel->symbols.empty());
    EXPECT_EQ(ReceivedOf("textDocument/documentSymbol").size(), 2u);
    functionlist::SetTickSourceForTests(nullptr);
}

TEST_F(LspHover, ALongHoverFitsTheWindow) {
    // Twenty thousand bytes without a line break, and a second paragraph.
    std::string words;
    while (words.size() < 20000) words += "word" + std::to_string(words.size()) + " ";
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"hoverProvider\":true}}\n"
                 "reply textDocument/hover {\"contents\":[\"" + words + "\",\"second\"]}\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced, 520, 500);
    Document* doc = Serve(frame, L"p\\a.py", "alpha = 1\n" + std::string(300, 'x') + " beta\n");
    ASSERT_TRUE(doc);
    EditorView& view = View(frame);
    RECT area{};
    GetWindowRect(view.hwnd, &area);
    // At a name at the start of a line, and at one far to the right of the window.
    for (const int64_t caret : {int64_t{2}, view.Call(SCI_GETLINEENDPOSITION, 1) - 1}) {
        SCOPED_TRACE(caret);
        view.Call(SCI_GOTOPOS, static_cast<uptr_t>(caret));
        view.Call(SCI_CALLTIPCANCEL);
        const Information shown = ShowInformation(frame);
        const std::wstring& notice = shown.notice.text;
        // The status bar takes the first line only.
        EXPECT_EQ(notice.find(L'\n'), std::wstring::npos);
        EXPECT_TRUE(notice.starts_with(L"word0 word6 ")) << ToUtf8(notice);
        EXPECT_LE(notice.size(), 163u);
        ASSERT_TRUE(shown.tipShown);
        const RECT& box = shown.tip;
        EXPECT_GE(box.left, area.left);
        EXPECT_LE(box.right, area.right);
        EXPECT_LE(box.bottom - box.top, area.bottom - area.top);
    }
}
