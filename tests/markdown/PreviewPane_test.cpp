// The Markdown preview pane of a real window, driven with recording engines: modes and layout, the
// splitter, links, rendering and scrolling in step, and the choice, hand-over and recovery of engines.
#include "markdown/Preview.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <scintilla/Scintilla.h>

#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "markdown/MarkdownToHtml.h"
#include "markdown/PageStyle.h"
#include "markdown/PreviewEdge.h"
#include "markdown/PreviewIe.h"
#include "markdown/PreviewPaths.h"
#include "markdown/PreviewTestSupport.h"
#include "shell/CommandTable.h"
#include "support/FakeBrowser.h"
#include "support/WindowTest.h"
#include "text/Compare.h"

namespace {

uint64_t g_now = 1000000;
uint64_t g_step = 0;  // how far the clock moves at each reading
uint64_t Ticks() {
    g_now += g_step;
    return g_now;
}

// What the pane made: the engines in order of making (by name, "ie1", "edge2" ...) and what was destroyed.
std::vector<std::string> g_destroyed;
// The pane owns the engines; these are bare pointers, and a name stays in the map after its engine
// is destroyed, so look up just those the pane still holds.
std::map<std::string, preview::Fake*> g_alive;
bool g_modernStarts = true, g_ieStarts = true;
int g_made = 0;

// One counter numbers both kinds, so the name tells the order as well: with an MSHTML engine made
// first, the modern one after it is edge2. The two start flags are read here, at the making, so a
// test has to set them before the pane makes the engine.
std::unique_ptr<preview::Browser> MakeFake(bool modern, preview::Events& events, HWND) {
    auto fake = std::make_unique<preview::Fake>(events, &g_destroyed);
    fake->modern = modern;
    fake->startResult = modern ? g_modernStarts : g_ieStarts;
    fake->name = (modern ? "edge" : "ie") + std::to_string(++g_made);
    g_alive[fake->name] = fake.get();
    return fake;
}

// The cast holds for engines made by MakeFake; with the real engines in place it must not be used
// on them. A null pointer stays null.
preview::Fake* AsFake(const std::unique_ptr<preview::Browser>& engine) {
    return static_cast<preview::Fake*>(engine.get());
}

std::string NameOf(const std::unique_ptr<preview::Browser>& engine) {
    return engine ? AsFake(engine)->name : "none";
}

struct ShellCall {
    std::wstring verb, file;
};
std::vector<ShellCall> g_shell;
bool WatchShell(std::wstring_view verb, std::wstring_view file, std::wstring_view, std::wstring_view) {
    g_shell.push_back({std::wstring(verb), std::wstring(file)});
    return true;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

// With no source window the points are taken as screen coordinates; a RECT passes as its two
// corners. The result is in the frame's client coordinates, the ones Place and area are in.
RECT PlaceInFrame(HWND window, Frame* frame) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, frame->hwnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class PreviewPane : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_now = 1000000;
        g_step = 0;
        g_destroyed.clear();
        g_alive.clear();
        g_shell.clear();
        g_modernStarts = g_ieStarts = true;
        g_made = 0;
        // The maker, the clock and the shell are replaced before the frame exists, so nothing real
        // is made or started. The notice is reset as it is shown once per run and an earlier test
        // may have used it up.
        preview::SetEngineMakerForTests(MakeFake);
        preview::SetTickSourceForTests(Ticks);
        preview::ResetModernNoticeForTests();
        SetShellStarterForTests(WatchShell);
        frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 600);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override {
        // The windows go first, while the test's maker and clock are still in place; the hooks are
        // taken out once no pane can call them.
        DestroyWindows();
        ForgetDocuments();
        preview::SetEngineMakerForTests(nullptr);
        preview::SetTickSourceForTests(nullptr);
        SetShellStarterForTests(nullptr);
        preview::Ie::SetLoadDeadlineForTests(0);
    }

    Preview* Pane() { return preview::For(frame_, true); }
    ModeLayout& Layout() { return TheSettings.Layouts[static_cast<int>(frame_->mode)]; }
    // A new Markdown file shown in the window, read from the disk (no edit follows its showing).
    Document* Markdown(const std::string& text = "# Title\n\nSome text.\n", const wchar_t* extension = L".md") {
        return WriteAndShow(frame_, dir_ / (L"doc" + std::to_wstring(++files_) + extension), text);
    }
    // The preview beside the editor with its engine ready and the document rendered.
    preview::Fake* ShownAndReady() {
        preview::Toggle(frame_, 1);
        testsupport::Pump();
        preview::Fake* engine = AsFake(Pane()->shown);
        EXPECT_NE(engine, nullptr);
        if (!engine) return nullptr;
        // Ready without content, which makes the pane render the document; Landed then waits for
        // it. The engine has its content after this but hasn't reported it as drawn: a test that
        // needs that calls FireRendered.
        engine->FireReady(false);
        Landed();
        return engine;
    }
    // The renders on their way have reached the engine.
    void Landed() { EXPECT_TRUE(testsupport::RendersLanded(Pane())) << "a render never came back"; }
    std::string Notice() const { return ToUtf8(frame_->noticeText); }

    Frame* frame_ = nullptr;
    testsupport::TempDir dir_;
    int files_ = 0;
};

}  // namespace

TEST(PreviewPaneRules, DelaysZoomSplitAndShownPaths) {
    struct Delay {
        uint64_t lastRenderMs;
        int64_t length;
        uint64_t wait;
    } delays[] = {{0, 0, 150}, {0, 100000, 200}, {0, 1000000, 650}, {0, 10000000, 5000}, {1000, 10, 2000},
                  {3000, 10, 5000}, {100, 10, 200}};
    // The values fit the larger of two delays, held at 5,000 ms: 150 ms plus one for 2,000 of
    // length, and twice the last render. A length of 1,000,000 gives 150 + 500 = 650; a last
    // render of 1,000 ms gives 2,000.
    for (const Delay& d : delays)
        EXPECT_EQ(preview::RenderDelay(d.lastRenderMs, d.length), d.wait) << d.lastRenderMs << " " << d.length;

    struct Zoom {
        int fontSize, editorZoom, percent;
    } zooms[] = {{105, 0, 100}, {105, 2, 120}, {105, -10, 10}, {105, -20, 10}, {5, 3, 400}, {200, 0, 100}};
    for (const Zoom& z : zooms)
        EXPECT_EQ(preview::PageZoom(z.fontSize, z.editorZoom), z.percent) << z.fontSize << " " << z.editorZoom;
    // The engine clamps what the pane asks: a zoom of -10 shows at MSHTML's least, 25%.
    EXPECT_EQ(preview::OpticalZoom(preview::PageZoom(105, -10), 96), 25);

    // The split is a share in thousandths, kept within 150 and 850, so neither side can be dragged
    // or stored away.
    for (auto [stored, taken] : {std::pair{100, 150}, {900, 850}, {500, 500}, {-5, 150}, {100000, 850}})
        EXPECT_EQ(preview::ClampedSplit(stored), taken) << stored;

    // The document's folder counts as the document, since a link that is just a fragment is
    // resolved against the base, which is the folder. Case and a closing slash don't matter;
    // C:\doc is the start of the path but not a folder of it, and an empty path on either side
    // matches nothing.
    struct Shown {
        const wchar_t *path, *doc;
        bool shown;
    } paths[] = {
        {L"C:\\docs", L"C:\\docs\\a.md", true},       {L"c:\\DOCS\\", L"C:\\docs\\a.md", true},
        {L"C:\\docs/", L"C:\\docs\\a.md", true},      {L"C:\\docs\\A.MD", L"C:\\docs\\a.md", true},
        {L"C:\\docs\\b.md", L"C:\\docs\\a.md", false}, {L"C:\\doc", L"C:\\docs\\a.md", false},
        {L"", L"C:\\docs\\a.md", false},              {L"C:\\docs", L"", false},
    };
    for (const Shown& p : paths)
        EXPECT_EQ(preview::IsShownPath(p.path, p.doc), p.shown) << ToUtf8(p.path) << " " << ToUtf8(p.doc);
}

TEST_F(PreviewPane, SideBySideLayoutTakesTheSplitWithinItsLimits) {
    Markdown();
    preview::Toggle(frame_, 1);
    Preview* pane = Pane();
    ASSERT_EQ(pane->placedMode, 1);
    ASSERT_NE(pane->paneWindow, nullptr);
    ASSERT_NE(pane->splitterWindow, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(frame_->hwnd));
    const int w = MulDiv(5, dpi, 96), least = MulDiv(120, dpi, 96);

    // The window's own layout: the editor keeps the left part up to the splitter.
    const RECT area = pane->area;
    const LONG middle = area.left + (area.right - area.left) / 2;
    EXPECT_EQ(PlaceInFrame(pane->splitterWindow, frame_).left, middle - w / 2);
    EXPECT_LE(PlaceInFrame(frame_->panes[0].view.hwnd, frame_).right, middle - w / 2);
    EXPECT_EQ(PlaceInFrame(pane->paneWindow, frame_).right, area.right);

    enum Where { Exact, AtLeast, AtMost };
    struct Case {
        const char* name;
        LONG width;  // of the editor area handed to the pane
        int split;
        int taken;  // the per mille used
        Where where;
    } cases[] = {
        {"half", 1000, 500, 500, Exact},
        {"a stored 100", 1000, 100, 150, Exact},
        {"a stored 900", 1000, 900, 850, Exact},
        {"the least left side", 400, 150, 150, AtLeast},
        {"the least right side", 400, 850, 850, AtMost},
        {"a narrow area split exactly", w + 2 * least - 1, 150, 150, Exact},
    };
    for (const Case& c : cases) {
        Layout().MarkdownSplit = c.split;
        RECT given{10, 40, 10 + c.width, 440};
        pane->Place(given);
        // At 96 dpi, a width of 400 and a split of 150 would put the middle at 10 + 60, which
        // leaves the left less than 120, so it moves to 130 and the editor ends at 128. The width
        // of 244 has no room for both least widths and the splitter, so there the share is taken
        // as it is: 10 + 36.
        LONG x = 10 + static_cast<LONG>(int64_t{c.taken} * c.width / 1000);
        if (c.where == AtLeast) x = 10 + least;
        if (c.where == AtMost) x = 10 + c.width - least;
        EXPECT_EQ(given.right, x - w / 2) << c.name;
        const RECT splitter = PlaceInFrame(pane->splitterWindow, frame_);
        const RECT page = PlaceInFrame(pane->paneWindow, frame_);
        EXPECT_EQ(splitter.left, x - w / 2) << c.name;
        EXPECT_EQ(splitter.right - splitter.left, w) << c.name;
        EXPECT_EQ(splitter.top, 40) << c.name;
        EXPECT_EQ(splitter.bottom, 440) << c.name;
        // Written as minus half plus whole, since half of an odd width is rounded down: with 5 the
        // splitter runs from x - 2 to x + 3, and the page starts there without a gap or an
        // overlap.
        EXPECT_EQ(page.left, x - w / 2 + w) << c.name;
        EXPECT_EQ(page.right, 10 + c.width) << c.name;
    }
    frame_->Layout();
}

TEST_F(PreviewPane, DraggingTheSplitterStoresTheShareWithinItsLimits) {
    Markdown();
    preview::Toggle(frame_, 1);
    Preview* pane = Pane();
    HWND splitter = pane->splitterWindow;
    ASSERT_NE(splitter, nullptr);
    SendMessageW(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10));
    EXPECT_TRUE(pane->dragging);
    const RECT area = pane->area;
    struct Case {
        const char* name;
        LONG frameX;
        int split;
    } cases[] = {
        {"far left", area.left - 500, 150},
        {"far right", area.right + 500, 850},
        {"the middle", area.left + (area.right - area.left) / 2, 500},
        {"a quarter from the right", area.left + (area.right - area.left) * 3 / 4, 750},
    };
    for (const Case& c : cases) {
        const RECT before = PlaceInFrame(splitter, frame_);
        // The splitter follows each move, so its place is read anew and the target in the frame
        // turned into the splitter's own coordinates.
        const LONG x = c.frameX - before.left;
        // A place left of the splitter is negative; the cast to short keeps its sign in the 16
        // bits of the message.
        SendMessageW(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<short>(x), 10));
        EXPECT_EQ(Layout().MarkdownSplit, c.split) << c.name;
    }
    SendMessageW(splitter, WM_LBUTTONUP, 0, MAKELPARAM(2, 10));
    EXPECT_FALSE(pane->dragging);

    // Screen readers know the splitter for what it is.
    IAccessible* object = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(splitter, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::wstring(name ? name : L""), L"Preview splitter");
    SysFreeString(name);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(object->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_SEPARATOR);
    object->Release();
    // Without dragging, the mouse moves nothing.
    SendMessageW(splitter, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<short>(-800), 10));
    EXPECT_EQ(Layout().MarkdownSplit, 750);
}

TEST_F(PreviewPane, ModesToggleAndFollowTheDocumentAndTheWindowMode) {
    // Plain text: a notice, no mode.
    Markdown("plain\n", L".txt");
    preview::Toggle(frame_, 1);
    EXPECT_EQ(Notice(), "The Markdown preview is for Markdown files (.md).");
    EXPECT_EQ(preview::Mode(frame_), 0);

    Document* doc = Markdown();
    HWND editor = frame_->panes[0].view.hwnd;
    struct Step {
        const char* name;
        int command;  // 1 preview, 2 reading view
        int mode;
        bool editorShown;
    } steps[] = {
        {"preview on", 1, 1, true},        {"reading view from the preview", 2, 2, false},
        {"back to the preview", 2, 1, true}, {"preview off", 1, 0, true},
        {"reading view from off", 2, 2, false}, {"back to off", 2, 0, true},
    };
    // The steps run on from each other: leaving the reading view goes back to where it was entered
    // from, the preview in the third step and off in the sixth, so the pane has to keep that.
    for (const Step& s : steps) {
        preview::Toggle(frame_, s.command);
        testsupport::Pump();
        EXPECT_EQ(preview::Mode(frame_), s.mode) << s.name;
        EXPECT_EQ(Pane()->placedMode, s.mode) << s.name;
        EXPECT_EQ(IsWindowVisible(editor) != 0, s.editorShown) << s.name;
        EXPECT_EQ(Pane()->paneWindow && IsWindowVisible(Pane()->paneWindow), s.mode != 0) << s.name;
        if (s.mode == 2) {
            const RECT page = PlaceInFrame(Pane()->paneWindow, frame_), hidden = PlaceInFrame(editor, frame_);
            EXPECT_TRUE(EqualRect(&page, &hidden)) << s.name;
        }
    }

    // Another language hides the pane; the mode stays.
    preview::Toggle(frame_, 1);
    frame_->SetLanguage(frame_->ActiveDoc(), Languages::Find("cpp"));
    frame_->Layout();
    // Two things are told apart from here on: Mode is what the user chose, placedMode what the
    // layout shows. The choice outlives a document that can't be previewed, so the pane comes back
    // by itself.
    EXPECT_EQ(preview::Mode(frame_), 1);
    EXPECT_EQ(Pane()->placedMode, 0);
    EXPECT_FALSE(IsWindowVisible(Pane()->paneWindow));
    frame_->SetLanguage(frame_->ActiveDoc(), Languages::Find("markdown"));
    frame_->Layout();
    EXPECT_EQ(Pane()->placedMode, 1);

    // An open comparison hides it too, and it comes back when the comparison closes.
    CompareWithHead(frame_, frame_->ActiveDoc(), "# Title\n\nOther text.\n");
    testsupport::Pump();
    ASSERT_NE(ComparedDocs(frame_), nullptr);
    EXPECT_EQ(Pane()->placedMode, 0);
    EXPECT_FALSE(IsWindowVisible(Pane()->paneWindow));
    CloseComparison(frame_, 0);
    frame_->Layout();
    EXPECT_EQ(Pane()->placedMode, 1);

    // So does large-file mode.
    TheSettings.LargeModeMB = 1;
    Document* large = Markdown("# Large\n\n" + std::string(1100000, 'x') + "\n");
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(large->largeFile);
    EXPECT_EQ(Pane()->placedMode, 0);
    EXPECT_EQ(preview::Mode(frame_), 1);
    TheSettings.LargeModeMB = 512;

    // A change of the window's mode takes that mode's "open with preview" setting.
    frame_->ShowDoc(doc, true, -1, false);
    // Expert has the setting off, so the preview that was on goes. Then a reading view in Expert
    // meets Advanced with the setting on: it becomes the preview, not a reading view, and the
    // editor shows again.
    TheSettings.Layouts[static_cast<int>(UiMode::Expert)].MarkdownAutoPreview = false;
    frame_->SetMode(UiMode::Expert);
    EXPECT_EQ(preview::Mode(frame_), 0);
    preview::Toggle(frame_, 2);
    TheSettings.Layouts[static_cast<int>(UiMode::Advanced)].MarkdownAutoPreview = true;
    frame_->SetMode(UiMode::Advanced);
    EXPECT_EQ(preview::Mode(frame_), 1);
    EXPECT_TRUE(IsWindowVisible(editor));
}

TEST_F(PreviewPane, LinksOpenThroughTheShellOrInTheWindow) {
    testsupport::TempDir dir;
    WriteWholeFile(dir / L"other.md", "# Other\n");
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    Document* doc = WriteAndShow(frame_, dir / L"read me.md", "[o](other.md#x)\n");
    ASSERT_NE(doc, nullptr);
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();

    // A link is followed later, never inside the engine's report.
    engine->FireLink(L"https://example.com/a");
    // The report returns before anything is opened; the link waits until the messages are pumped.
    EXPECT_TRUE(g_shell.empty());
    testsupport::Pump();
    ASSERT_EQ(g_shell.size(), 1u);
    // Web and mail addresses go to the shell with an empty verb; a folder goes with "open".
    EXPECT_EQ(g_shell[0].verb, L"");
    EXPECT_EQ(g_shell[0].file, L"https://example.com/a");

    struct Case {
        const char* name;
        std::wstring url;
        std::wstring shellVerb, shellFile;  // empty: no shell call
        std::wstring opened;                // the active document's path afterwards
        std::string notice;
    } cases[] = {
        {"mail", L"MAILTO:someone@example.com", L"", L"MAILTO:someone@example.com", dir / L"read me.md", ""},
        {"a folder", PathToFileUrl(dir / L"sub"), L"open", dir / L"sub", dir / L"read me.md", ""},
        {"a missing file", PathToFileUrl(dir / L"gone.md") + L"#top", L"", L"", dir / L"read me.md",
         "File not found: " + ToUtf8(dir / L"gone.md")},
        {"a relative link with a fragment", PathToFileUrl(dir / L"other.md") + L"#x", L"", L"", dir / L"other.md", ""},
        {"no path at all", L"about:blank#x", L"", L"", dir / L"other.md", ""},
    };
    // The window carries over from case to case: the relative link shows other.md, which is why
    // the last case, which opens nothing, expects it as well. MAILTO is matched without regard to
    // case and passed on as written.
    for (const Case& c : cases) {
        g_shell.clear();
        frame_->noticeText.clear();
        pane->FollowLink(c.url);
        testsupport::Pump();
        if (c.shellFile.empty()) {
            EXPECT_TRUE(g_shell.empty()) << c.name;
        } else {
            ASSERT_EQ(g_shell.size(), 1u) << c.name;
            EXPECT_EQ(g_shell[0].verb, c.shellVerb) << c.name;
            EXPECT_TRUE(EqualsNoCase(g_shell[0].file, c.shellFile)) << c.name << ": " << ToUtf8(g_shell[0].file);
        }
        ASSERT_NE(frame_->ActiveDoc(), nullptr) << c.name;
        EXPECT_TRUE(EqualsNoCase(frame_->ActiveDoc()->path, c.opened)) << c.name;
        EXPECT_EQ(Notice(), c.notice) << c.name;
    }
    // Following a link clears the last input, so one click can't let a second navigation through.
    EXPECT_EQ(pane->lastInputTick, 0u);
}

TEST_F(PreviewPane, RendersAreSkippedWhenNothingChangedButNeverForANewDocument) {
    Document* first = Markdown("# One\n\ntext\n");
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    // Counts the contents sent since the last call and empties the list, so each check stands for
    // its own step.
    auto contents = [&] {
        int count = 0;
        for (const std::string& call : engine->calls) count += call.rfind("SetContent", 0) == 0;
        engine->calls.clear();
        return count;
    };
    EXPECT_EQ(contents(), 1);
    EXPECT_TRUE(engine->content.newDoc);
    EXPECT_NE(engine->content.html.find("data-l=\"0\""), std::string::npos);
    EXPECT_EQ(engine->content.title, "One");

    pane->Render(false);
    // The render is turned down at once, with nothing left on its way: the document and its change
    // count are the ones already shown.
    EXPECT_FALSE(pane->Rendering()) << "nothing changed";
    Landed();
    EXPECT_EQ(contents(), 0) << "nothing changed";
    frame_->panes[0].view.Call(SCI_APPENDTEXT, 5, reinterpret_cast<sptr_t>("more\n"));
    pane->Render(false);
    Landed();
    EXPECT_EQ(contents(), 1) << "edited";
    EXPECT_FALSE(engine->content.newDoc);

    // Another document is rendered at once; in reading view too, where it follows the editor.
    Markdown("plain words\n");
    Landed();
    EXPECT_EQ(contents(), 1);
    EXPECT_TRUE(engine->content.newDoc);
    EXPECT_EQ(engine->content.title, ToUtf8(frame_->ActiveDoc()->DisplayName()));
    preview::Toggle(frame_, 2);
    Landed();
    EXPECT_EQ(contents(), 0) << "the same document in reading view";
    // The first document was rendered before and hasn't changed since, yet it is sent again as a
    // new one: the page holds another document by now.
    frame_->ShowDoc(first, true, -1, false);
    Landed();
    EXPECT_EQ(contents(), 1);
    EXPECT_TRUE(engine->content.newDoc);
    EXPECT_TRUE(engine->content.follow);

    // The time a render took sets the next delay.
    g_now += 40;
    engine->FireRendered();
    EXPECT_EQ(pane->lastRenderMs, 40u);
}

// A render whose document holds code blocks, links and images, rendered on its thread and coloured on
// the window's, gives the very page of a render done in one go; the colouring takes one block per turn
// of the message loop once the turn's time is up.
TEST_F(PreviewPane, CodeBlocksAreColouredOnTheWindowsThreadAFewAtATime) {
    // Four code blocks, three in languages that can be coloured and one that can't, with
    // characters that HTML has to escape.
    const std::string text =
        "# Code\n\n```cpp\nint main() { return 1 < 2 && 3 > 2; }\n```\n\n[other](other.md) ![pic](img/p.png)\n\n"
        "```python\ndef f():\n    return '<&>'\n```\n\n```nosuchlanguage\nplain <text> & more\n```\n\n"
        "- item\n\n  ```js\n  let a = \"x\";\n  ```\n";
    Document* doc = Markdown(text);
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();

    MarkdownOptions options;
    const std::wstring folder = ParentFolder(doc->path);
    // The options have to match the pane's own, links included; one that differs would change the
    // page and fail the comparison for the wrong reason.
    options.rewriteUrl = [&](const std::string& url, bool image) { return Preview::MapUrl(folder, *engine, url, image); };
    options.highlight = [](const std::string& word, const std::string& code) { return HighlightCode(word, code); };
    options.sourceLines = options.maths = options.rawHtml = options.images = options.diagrams = true;
    const std::string expected = MarkdownToHtml(text, options).html;
    // Without this, two pages that both lack colour would compare as equal and prove nothing.
    ASSERT_NE(expected.find("<span class=\"s"), std::string::npos) << "coloured at all";
    EXPECT_EQ(engine->content.html, expected);

    // With a clock that stands still the turn's time is never up and one message does the whole
    // colouring. At 20 ms a reading it is up after each block, so the four blocks take four
    // messages.
    for (const auto& [step, turns] : {std::pair<uint64_t, int>{0, 1}, {20, 4}}) {
        g_step = step;
        // Emptied, so that the page of the round before can't pass for this one's. The text is
        // unchanged, hence the forced render.
        engine->content = preview::Content();
        pane->Render(true);
        int taken = 0;
        const ULONGLONG giveUp = GetTickCount64() + 30000;
        while (pane->Rendering() && GetTickCount64() < giveUp) {
            MSG msg;
            // Takes out just the pane's render message: timers and paints stay in the queue, so
            // taken counts turns of the colouring and nothing else.
            if (PeekMessageW(&msg, pane->paneWindow, Preview::kMsgRendered, Preview::kMsgRendered, PM_REMOVE)) {
                DispatchMessageW(&msg);
                ++taken;
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
            }
        }
        EXPECT_EQ(taken, turns) << "a clock moving " << step << " ms a reading";
        EXPECT_EQ(engine->content.html, expected) << "a clock moving " << step << " ms a reading";
    }
}

TEST_F(PreviewPane, EditorPositionCountsWrappedLinesAndTheLastScreen) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += i == 20 ? std::string(3000, 'w') + " end\n" : "line " + std::to_string(i) + "\n";
    Markdown(text);
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    EditorView& view = frame_->panes[0].view;
    view.Call(SCI_SETWRAPMODE, SC_WRAP_CHAR);
    RedrawWindow(view.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // wraps what shows
    preview::Toggle(frame_, 2);  // reading view: the editor is hidden
    testsupport::Pump();
    Preview* pane = Pane();
    ASSERT_FALSE(IsWindowVisible(view.hwnd));
    const sptr_t wraps = view.Call(SCI_WRAPCOUNT, 20);
    ASSERT_GT(wraps, 2);
    ASSERT_EQ(view.Call(SCI_VISIBLEFROMDOCLINE, 21) - view.Call(SCI_VISIBLEFROMDOCLINE, 20), wraps);

    double line = -1, end = -1;
    view.Call(SCI_SETFIRSTVISIBLELINE, 0);
    ASSERT_TRUE(pane->EditorPosition(line, end));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(end, 301);
    view.Call(SCI_SETFIRSTVISIBLELINE, view.Call(SCI_VISIBLEFROMDOCLINE, 20) + 2);
    ASSERT_TRUE(pane->EditorPosition(line, end));
    // The rows passed count as a share of the line: with 30 rows, a view that starts at its third
    // is at 20 + 2/30.
    EXPECT_DOUBLE_EQ(line, 20 + 2.0 / static_cast<double>(wraps));
    view.Call(SCI_SETFIRSTVISIBLELINE, view.Call(SCI_VISIBLEFROMDOCLINE, 40));
    ASSERT_TRUE(pane->EditorPosition(line, end));
    EXPECT_DOUBLE_EQ(line, 40);
    view.Call(SCI_SETFIRSTVISIBLELINE, 100000);  // the last screen
    ASSERT_TRUE(pane->EditorPosition(line, end));
    // On the last screen the position is the end, not the line at the top of the view; otherwise
    // the page would stop short of its bottom by a screen of the editor.
    EXPECT_EQ(line, 301);
    EXPECT_EQ(end, 301);
}

TEST_F(PreviewPane, PageAndEditorScrollInStepWithoutBouncing) {
    std::string text;
    // Two lines for each paragraph and the empty last one: 801 lines, the end in the calls below.
    for (int i = 0; i < 400; ++i) text += "Paragraph " + std::to_string(i) + "\n\n";
    Markdown(text);
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    EditorView& view = frame_->panes[0].view;
    auto scrolls = [&] {
        std::vector<std::string> found;
        for (const std::string& call : engine->calls)
            if (call.rfind("ScrollTo", 0) == 0) found.push_back(call);
        engine->calls.clear();
        return Joined(found);
    };
    engine->calls.clear();

    // The page scrolled: the editor follows and does not send it back.
    engine->FireScrolled(100.5);
    testsupport::Pump();
    EXPECT_EQ(view.Call(SCI_GETFIRSTVISIBLELINE), 100);
    EXPECT_EQ(scrolls(), "");
    // After the mute, the editor's scrolling reaches the page.
    g_now += 300;
    view.Call(SCI_LINESCROLL, 0, 10);
    testsupport::Pump();
    EXPECT_EQ(scrolls(), "ScrollTo 110 801");
    // The page at its end puts the editor on its last screen, which is the page's end again.
    engine->FireScrolled(801);
    EXPECT_EQ(view.Call(SCI_GETFIRSTVISIBLELINE),
              std::max<sptr_t>(0, view.Call(SCI_VISIBLEFROMDOCLINE, 801) - view.Call(SCI_LINESONSCREEN)));
    testsupport::Pump();
    EXPECT_EQ(scrolls(), "");
    g_now += 300;
    // Called by hand, as nothing has scrolled since. The top line is a screen above the end, yet
    // the end is sent, as the last screen stands for it.
    Pane()->SyncScroll();
    EXPECT_EQ(scrolls(), "ScrollTo 801 801");

    // "SyncScroll" off: neither side moves the other, and new content does not follow.
    TheSettings.SyncScroll = false;
    view.Call(SCI_SETFIRSTVISIBLELINE, 50);
    testsupport::Pump();
    engine->FireScrolled(200);
    EXPECT_EQ(view.Call(SCI_GETFIRSTVISIBLELINE), 50);
    g_now += 300;
    view.Call(SCI_LINESCROLL, 0, 5);
    testsupport::Pump();
    EXPECT_EQ(scrolls(), "");
    view.Call(SCI_APPENDTEXT, 2, reinterpret_cast<sptr_t>("x\n"));
    Pane()->Render(false);
    Landed();
    EXPECT_NE(engine->content.html.find(">x</p>"), std::string::npos);
    EXPECT_FALSE(engine->content.follow);
}

TEST_F(PreviewPane, ThePageZoomsWithTheEditorAndHearsTheWindowMove) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    auto told = [&](const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : engine->calls)
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        engine->calls.clear();
        return Joined(found);
    };
    engine->calls.clear();

    // Zooming the editor zooms the page once; layouts that follow leave the page's zoom alone.
    frame_->panes[0].view.Call(SCI_SETZOOM, 2);
    testsupport::Pump();
    EXPECT_EQ(told("SetZoom"), "SetZoom " + std::to_string(preview::PageZoom(TheSettings.FontSize, 2)));
    frame_->Layout();
    frame_->Layout();
    EXPECT_EQ(told("SetZoom"), "");
    frame_->panes[0].view.Call(SCI_SETZOOM, 0);
    testsupport::Pump();
    EXPECT_EQ(told("SetZoom"), "SetZoom 100");

    // The window moved: the engine places its own windows again.
    RECT r{};
    GetWindowRect(frame_->hwnd, &r);
    // The size stays. A child window gets no WM_MOVE when its parent moves, so the frame has to
    // pass the news to the pane and the pane to the engine.
    SetWindowPos(frame_->hwnd, nullptr, r.left + 20, r.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    testsupport::Pump();
    EXPECT_EQ(told("ParentMoved"), "ParentMoved");
}

TEST_F(PreviewPane, AModernEngineTakesOverOnlyOnceItHasDrawnTheNewestContent) {
    Markdown("# Diagram\n\n```mermaid\ngraph TD; A-->B\n```\n");
    preview::Fake* ie = ShownAndReady();
    ASSERT_NE(ie, nullptr);
    Preview* pane = Pane();
    ASSERT_EQ(NameOf(pane->shown), "ie1");
    ASSERT_EQ(NameOf(pane->incoming), "edge2");  // the diagram asked for it
    preview::Fake* edge = g_alive["edge2"];
    edge->calls.clear();
    // Being ready isn't enough to be shown: the content has to be sent and drawn first. The render
    // here is for the incoming engine.
    edge->FireReady(false);
    Landed();
    EXPECT_NE(edge->TakeCalls().find("SetContent"), std::string::npos);
    // Typing meanwhile goes to the incoming engine; the shown one keeps its page.
    ie->calls.clear();
    frame_->panes[0].view.Call(SCI_APPENDTEXT, 4, reinterpret_cast<sptr_t>("new\n"));
    pane->Render(false);
    Landed();
    EXPECT_NE(edge->TakeCalls().find("SetContent"), std::string::npos);
    EXPECT_EQ(ie->TakeCalls().find("SetContent"), std::string::npos);

    edge->FireRendered();
    EXPECT_EQ(NameOf(pane->shown), "edge2");
    // The old engine is kept, not destroyed, until the hand-over timer; the timer's message is
    // sent by hand here.
    EXPECT_EQ(NameOf(pane->retired), "ie1");
    EXPECT_TRUE(g_destroyed.empty());
    SendMessageW(pane->paneWindow, WM_TIMER, Preview::kHandOverTimer, 0);
    EXPECT_EQ(Joined(g_destroyed), "destroyed ie1");
    EXPECT_EQ(pane->retired, nullptr);
    // The modern engine shown, diagrams ask for nothing more.
    pane->Render(true);
    Landed();
    EXPECT_EQ(pane->incoming, nullptr);
}

TEST_F(PreviewPane, FailingEnginesRestartOnceThenTheOtherKindTakesOver) {
    TheSettings.Engine = 1;
    Markdown();
    preview::Fake* edge = ShownAndReady();
    ASSERT_NE(edge, nullptr);
    Preview* pane = Pane();
    ASSERT_EQ(NameOf(pane->shown), "edge1");

    edge->FireFailed(false);  // a renderer that ended: one restart
    // The recovery waits for the message loop, since the engine is still inside the call that
    // reports; restarting or destroying it there would pull it away from under that call.
    EXPECT_EQ(edge->TakeCalls().find("Restart"), std::string::npos) << "not inside the report";
    testsupport::Pump();
    EXPECT_NE(edge->TakeCalls().find("Restart"), std::string::npos);
    EXPECT_EQ(NameOf(pane->shown), "edge1");
    // The one restart is spent, so the second end counts as final: the engine is destroyed and the
    // other kind made. modernFailed keeps the pane from trying the modern one again.
    edge->FireFailed(false);  // again: no more restarts
    testsupport::Pump();
    EXPECT_EQ(Joined(g_destroyed), "destroyed edge1");
    EXPECT_EQ(NameOf(pane->shown), "ie2");
    EXPECT_TRUE(pane->modernFailed);

    // The fallback failing for good leaves no engine: the pane says so.
    g_destroyed.clear();
    // True says that a restart won't help, so none is tried; with the modern kind failed already
    // there is nothing left to take over.
    g_alive["ie2"]->FireFailed(true);
    testsupport::Pump();
    EXPECT_EQ(Joined(g_destroyed), "destroyed ie2");
    EXPECT_EQ(pane->shown, nullptr);
    EXPECT_TRUE(pane->noBrowser);

    // A late report of a replaced engine changes nothing.
    pane->RecoverBrowser(reinterpret_cast<preview::Browser*>(&g_destroyed), true);
    EXPECT_TRUE(pane->noBrowser);
}

TEST_F(PreviewPane, AMissingModernEngineIsNoticedOncePerRun) {
    g_modernStarts = false;
    Markdown("```mermaid\ngraph TD; A-->B\n```\n");
    preview::Fake* ie = ShownAndReady();
    ASSERT_NE(ie, nullptr);
    Preview* pane = Pane();
    EXPECT_EQ(pane->incoming, nullptr);
    EXPECT_EQ(Notice(), "Diagrams and maths need the Microsoft Edge WebView2 Runtime, which is not available. They "
                        "are shown as text.");
    frame_->noticeText.clear();
    pane->Render(true);
    Landed();
    EXPECT_EQ(Notice(), "");

    // An incoming engine that fails is dropped with the notice, once per run too.
    preview::ResetModernNoticeForTests();
    g_modernStarts = true;
    pane->CloseBrowsers();
    frame_->Layout();
    preview::Fake* again = AsFake(pane->shown);
    ASSERT_NE(again, nullptr);
    again->FireReady(false);
    Landed();
    ASSERT_NE(pane->incoming, nullptr);
    AsFake(pane->incoming)->FireFailed(true);
    testsupport::Pump();
    EXPECT_EQ(pane->incoming, nullptr);
    EXPECT_TRUE(pane->modernFailed);
    EXPECT_EQ(Notice().rfind("Diagrams and maths need", 0), 0u);
    frame_->noticeText.clear();
    pane->Render(true);
    Landed();
    EXPECT_EQ(pane->incoming, nullptr);
    EXPECT_EQ(Notice(), "");
}

TEST_F(PreviewPane, ChangingTheEngineSettingAndClosing) {
    TheSettings.Engine = 2;
    Markdown();
    preview::Fake* ie = ShownAndReady();
    ASSERT_NE(ie, nullptr);
    Preview* pane = Pane();

    // The engine wanted by the setting comes in beside the shown one, and the swap waits until it
    // has drawn; changing the setting doesn't blank the page.
    TheSettings.Engine = 1;
    pane->SettingsChanged();
    EXPECT_EQ(NameOf(pane->shown), "ie1");
    EXPECT_EQ(NameOf(pane->incoming), "edge2");
    g_alive["edge2"]->FireReady(false);
    g_alive["edge2"]->FireRendered();
    EXPECT_EQ(NameOf(pane->shown), "edge2");

    TheSettings.Engine = 0;  // automatic keeps what is on screen
    pane->SettingsChanged();
    EXPECT_EQ(NameOf(pane->shown), "edge2");
    EXPECT_EQ(pane->incoming, nullptr);

    TheSettings.Engine = 2;
    pane->SettingsChanged();
    EXPECT_EQ(NameOf(pane->incoming), "ie3");
    TheSettings.Engine = 0;  // the change of mind drops the incoming engine
    pane->SettingsChanged();
    EXPECT_EQ(pane->incoming, nullptr);

    // An "Engine" out of range counts as automatic.
    TheSettings.Engine = 7;
    pane->SettingsChanged();
    EXPECT_EQ(NameOf(pane->shown), "edge2");
    EXPECT_EQ(pane->incoming, nullptr);

    // Set by hand, to see that switching off forgets it: the next time the preview is opened the
    // modern engine may be tried again.
    pane->modernFailed = true;
    preview::Toggle(frame_, 1);  // off
    EXPECT_EQ(pane->shown, nullptr);
    EXPECT_EQ(pane->retired, nullptr);
    EXPECT_FALSE(pane->modernFailed);
    // No document and a count of -1: after the preview is switched on again, its first render
    // can't be taken for unchanged.
    EXPECT_EQ(pane->renderedDoc, nullptr);
    EXPECT_EQ(pane->renderedChangeCount, -1);
    EXPECT_EQ(g_destroyed.size(), 3u);  // ie1, ie3 and edge2
}

TEST_F(PreviewPane, OnWineTheRealEngineEndsInTheFallbackText) {
    // Back to the real engines. As the pane starts a real control, this test needs OLE, and a
    // deadline of 50 ms instead of a long wait for a page that doesn't load.
    preview::SetEngineMakerForTests(nullptr);
    preview::Ie::SetLoadDeadlineForTests(50);
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    testsupport::TempDir dir;
    WriteAndShow(frame_, dir / L"notes.md", "# Notes\n\nText.\n");
    frame_->RunCommand(cmd::ViewMarkdownPreview);
    Preview* pane = Pane();
    ASSERT_EQ(pane->placedMode, 1);
    EXPECT_TRUE(IsWindowVisible(pane->paneWindow));
    EXPECT_TRUE(IsWindowVisible(pane->splitterWindow));
    ASSERT_NE(pane->shown, nullptr);
    EXPECT_FALSE(pane->shown->Modern());

    const ULONGLONG until = GetTickCount64() + 10000;
    while (!pane->noBrowser && GetTickCount64() < until) {
        testsupport::Pump();
        Sleep(10);
    }
    EXPECT_TRUE(pane->noBrowser);
    EXPECT_EQ(pane->shown, nullptr);
    // The pane paints its text over the page's colour.
    RedrawWindow(pane->paneWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(pane->paneWindow, &client);
    HDC dc = GetDC(pane->paneWindow);
    int inked = 0;
    // Looks at every second pixel of rows 44 to 67, 16 in from either side; one that isn't the
    // background colour is text.
    for (int y = MulDiv(28, 96, 96) + 16; y < MulDiv(28, 96, 96) + 40; ++y)
        for (int x = 16; x < client.right - 16; x += 2)
            inked += GetPixel(dc, x, y) != CurrentTheme().EditorBack;
    ReleaseDC(pane->paneWindow, dc);
    EXPECT_GT(inked, 0);
    preview::Toggle(frame_, 1);
    OleUninitialize();
}

// The real WebView2 engine under Wine, where no runtime exists, beside a recording MSHTML engine (Wine's
// MSHTML never loads a page): the modern engine is marked failed and the pane keeps MSHTML.
std::unique_ptr<preview::Browser> RealEdgeOrFakeIe(bool modern, preview::Events& events, HWND window) {
    if (modern) {
        ++g_made;
        return preview::CreateEdge(events, window);
    }
    return MakeFake(false, events, window);
}

TEST_F(PreviewPane, OnWineTheModernEngineIsMissingAndMshtmlStays) {
    preview::SetEngineMakerForTests(RealEdgeOrFakeIe);
    // The notice is about diagrams and maths, so it is due in the case with a diagram and not when
    // the setting alone asks for the engine. Either way the pane ends with MSHTML and modernFailed
    // set.
    struct Case {
        const char* name;
        int engine;
        const char* text;
        const char* notice;
    } cases[] = {
        {"automatic mode with a diagram", 0, "# Diagram\n\n```mermaid\ngraph TD; A-->B\n```\n",
         "Diagrams and maths need the Microsoft Edge WebView2 Runtime, which is not available. They are shown as "
         "text."},
        {"the modern engine asked for", 1, "# Notes\n\nText.\n", ""},
    };
    for (const Case& c : cases) {
        preview::ResetModernNoticeForTests();
        TheSettings.Engine = c.engine;
        frame_->noticeText.clear();
        Markdown(c.text);
        preview::Toggle(frame_, 1);
        testsupport::Pump();
        Preview* pane = Pane();
        ASSERT_NE(pane->shown, nullptr) << c.name;
        EXPECT_FALSE(pane->shown->Modern()) << c.name;
        // The cast holds, as the engine isn't modern and so came from MakeFake.
        AsFake(pane->shown)->FireReady(false);
        Landed();
        EXPECT_TRUE(pane->modernFailed) << c.name;
        EXPECT_EQ(pane->incoming, nullptr) << c.name;
        EXPECT_FALSE(pane->noBrowser) << c.name;
        EXPECT_EQ(Notice(), c.notice) << c.name;
        // Once per run: rendering again says nothing more.
        frame_->noticeText.clear();
        pane->Render(true);
        Landed();
        EXPECT_EQ(Notice(), "") << c.name;
        EXPECT_EQ(pane->incoming, nullptr) << c.name;
        preview::Toggle(frame_, 1);
    }
    TheSettings.Engine = 0;
}

TEST_F(PreviewPane, ClicksAndEnterInThePaneMakeTheNextNavigationTheUsers) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    // Plays a window of the control inside the pane: input counts for the pane's children as well
    // as for the pane itself.
    HWND inner = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, pane->paneWindow, nullptr, nullptr, nullptr);
    EXPECT_FALSE(engine->FireRecentInput());

    // Enter is one of the page's keys: the engine translates it (the fake answers 2).
    struct Step {
        const char* name;
        HWND window;
        UINT message;
        WPARAM wParam;
        uint64_t later;  // ms after the step
        bool recent;
        int answer = 0;
    } steps[] = {
        {"a click in the editor", frame_->panes[0].view.hwnd, WM_LBUTTONDOWN, 0, 0, false},
        {"a click in the page", inner, WM_LBUTTONDOWN, 0, 0, true},
        {"1,500 ms later", nullptr, 0, 0, 1500, true},
        {"1,501 ms later", nullptr, 0, 0, 1, false},
        {"a key that isn't Enter", inner, WM_KEYDOWN, 'A', 0, false},
        {"Enter", inner, WM_KEYDOWN, VK_RETURN, 0, true, 2},
        {"a middle click released", pane->paneWindow, WM_MBUTTONUP, 0, 1000, true},
    };
    // The steps share one clock. The click counts for 1,500 ms including the last, and one more
    // ends it; the key A doesn't renew it, Enter does. A step without a window just lets time
    // pass.
    for (const Step& s : steps) {
        if (s.window) {
            MSG msg{s.window, s.message, s.wParam, 0};
            // The click is noted in passing and its message goes on (0); Enter is noted as well
            // and then offered to the engine, whose answer comes back.
            EXPECT_EQ(pane->PreTranslate(msg), s.answer) << s.name;
        }
        g_now += s.later;
        EXPECT_EQ(engine->FireRecentInput(), s.recent) << s.name;
    }
    // Following a link uses the input up.
    pane->FollowLink(L"https://example.com/");
    EXPECT_FALSE(engine->FireRecentInput());
}

// ---- Renders on threads of their own ----

namespace {

// A renderer that takes its time: a text holding "slow" waits for a permit of the test (at most 10 s,
// after which it counts as starved) and one holding "throw" runs out of memory; otherwise it renders as
// the pane's renderer does. It counts its renders.
struct SlowRenders {
    // A semaphore remembers: a permit given before the render gets to its wait isn't lost, and
    // each permit lets one slow render go.
    HANDLE permits = CreateSemaphoreW(nullptr, 0, 1000, nullptr);
    HANDLE entered = CreateSemaphoreW(nullptr, 0, 1000, nullptr);  // one per slow render that waits
    HANDLE open = CreateEventW(nullptr, TRUE, FALSE, nullptr);     // every render passes
    std::atomic<int> count{0};
    std::atomic<bool> starved{false};
};
// Made at first use and kept to the end of the process, so a render thread can't find its handles
// closed.
SlowRenders& Slow() {
    static SlowRenders slow;
    return slow;
}

MarkdownResult SlowRenderer(std::string_view text, const MarkdownOptions& options) {
    SlowRenders& slow = Slow();
    // Counted before the wait, so a test sees the number of renders started, not finished.
    ++slow.count;
    if (text.find("slow") != std::string_view::npos) {
        ReleaseSemaphore(slow.entered, 1, nullptr);
        const HANDLE either[2] = {slow.permits, slow.open};
        // Waits for one of the two. A permit is taken by passing, the open event stays set for the
        // next. After 10 seconds the render goes on, marked as starved, so a pane that waits on
        // its own thread ends in a failed test and not in a deadlock.
        if (WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_TIMEOUT) slow.starved = true;
    }
    if (text.find("throw") != std::string_view::npos) throw std::bad_alloc();
    return MarkdownToHtml(text, options);
}

class PreviewRenderThreads : public PreviewPane {
protected:
    void SetUp() override {
        SlowRenders& slow = Slow();
        // TearDown left the gate open; it is closed again, and permits or entries left over are
        // drawn off one by one with waits of no length. One permit too many would let a slow
        // render through at once.
        ResetEvent(slow.open);
        while (WaitForSingleObject(slow.permits, 0) == WAIT_OBJECT_0) {}
        while (WaitForSingleObject(slow.entered, 0) == WAIT_OBJECT_0) {}
        slow.count = 0;
        slow.starved = false;
        preview::SetRendererForTests(SlowRenderer);
        PreviewPane::SetUp();
    }
    // Every render lets go, and every render thread of the pane ends before the next test.
    void TearDown() override {
        // Opened first, or the wait below would last until the renders starve. They are waited for
        // while SlowRenderer is still in place.
        SetEvent(Slow().open);
        if (Preview* pane = preview::For(frame_, false)) { EXPECT_TRUE(testsupport::RendersLanded(pane)); }
        preview::SetRendererForTests(nullptr);
        PreviewPane::TearDown();
    }
    // The preview beside the editor with its engine ready; the render of the document starts.
    preview::Fake* Shown() {
        // Unlike ShownAndReady it doesn't wait for the render, which may be a slow one and would
        // hold the test up.
        preview::Toggle(frame_, 1);
        testsupport::Pump();
        preview::Fake* engine = AsFake(Pane()->shown);
        if (engine) engine->FireReady(false);
        return engine;
    }
    // The renderer is inside a slow render.
    static bool Entered() { return WaitForSingleObject(Slow().entered, 10000) == WAIT_OBJECT_0; }
    static void Permit() { ReleaseSemaphore(Slow().permits, 1, nullptr); }
    static int Contents(const preview::Fake* engine) {
        int count = 0;
        for (const std::string& call : engine->calls) count += call.rfind("SetContent", 0) == 0;
        return count;
    }
};

}  // namespace

// While a slow render runs, the window answers and edits wait for it: it shows when it is done, with
// the time it took, and the newest text follows it at once, scrolled by its own lines.
TEST_F(PreviewRenderThreads, ASlowRenderLeavesTheWindowAnsweringAndTheNewestTextShowsLast) {
    Markdown("# slow one\n");
    preview::Fake* engine = Shown();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    ASSERT_TRUE(Entered());
    EXPECT_TRUE(pane->Rendering());

    engine->calls.clear();
    SendMessageW(pane->paneWindow, WM_TIMER, Preview::kPollTimer, 0);
    EXPECT_NE(engine->TakeCalls().find("Poll "), std::string::npos) << "the pane answers meanwhile";
    g_now += 3000;
    EditorView& view = frame_->panes[0].view;
    for (const std::string more : {"\ntwo\n", "\nthree\n"}) {
        view.Call(SCI_APPENDTEXT, more.size(), reinterpret_cast<sptr_t>(more.c_str()));
        // Each edit asks for a render as the delay's timer would; with one of the same document on
        // its way, none is started.
        SendMessageW(pane->paneWindow, WM_TIMER, Preview::kRenderTimer, 0);
    }
    testsupport::Pump();
    EXPECT_EQ(Slow().count, 1) << "no second render while the first is on its way";
    EXPECT_EQ(Contents(engine), 0);

    Permit();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Contents(engine) == 1; }));
    EXPECT_NE(engine->content.html.find("slow one"), std::string::npos);
    EXPECT_EQ(engine->content.html.find("three"), std::string::npos);
    EXPECT_TRUE(engine->content.newDoc);
    EXPECT_FALSE(engine->content.follow) << "its lines are not the editor's any more";
    engine->calls.clear();
    g_now += 10;
    engine->FireRendered();
    // 3,000 ms passed on the thread and 10 more until the page reported.
    EXPECT_EQ(pane->lastRenderMs, 3010u) << "the time on its thread counts";
    EXPECT_EQ(engine->TakeCalls(), "") << "nor is the page scrolled by them";

    // The newest text still holds "slow", so its render needs a permit too. It came by itself when
    // the first one landed, one render for both edits.
    Permit();
    ASSERT_TRUE(testsupport::RendersLanded(pane));
    EXPECT_EQ(Slow().count, 2);
    EXPECT_EQ(Contents(engine), 1);
    EXPECT_NE(engine->content.html.find("<p data-l=\"4\">three</p>"), std::string::npos) << engine->content.html;
    EXPECT_FALSE(engine->content.newDoc);
    EXPECT_TRUE(engine->content.follow);
    EXPECT_EQ(engine->content.end, 6);
    engine->calls.clear();
    engine->FireRendered();
    EXPECT_EQ(engine->TakeCalls(), "ScrollTo 0 6\n");
    EXPECT_FALSE(Slow().starved) << "the window's thread never waited for a render";
}

// A render of a document that is no longer shown is dropped; at most two render threads run, so a
// third document waits for one of them; a render that fails shows nothing and the next edit renders.
TEST_F(PreviewRenderThreads, RendersOfDocumentsNoLongerShownAreDroppedAndAtMostTwoRun) {
    Markdown("slow A\n");
    preview::Fake* engine = Shown();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    ASSERT_TRUE(Entered());
    Markdown("slow B\n");
    ASSERT_TRUE(Entered());
    Markdown("quick C\n");
    testsupport::Pump();
    EXPECT_EQ(Slow().count, 2) << "the third waits for a thread";
    EXPECT_EQ(pane->renderThreads.size(), 2u);
    EXPECT_EQ(Contents(engine), 0);

    // Two permits for A and B. What they render isn't sent, but their end frees the thread that C
    // waits for.
    Permit();
    Permit();
    ASSERT_TRUE(testsupport::RendersLanded(pane));
    EXPECT_EQ(Slow().count, 3);
    EXPECT_EQ(Contents(engine), 1);
    EXPECT_EQ(engine->content.html, "<p data-l=\"0\">quick C</p>\n");

    EditorView& view = frame_->panes[0].view;
    // The renderer throws for this text. The count stays at 1 as the list isn't cleared, and the
    // page keeps what it shows.
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("throw\n"));
    pane->Render(false);
    ASSERT_TRUE(testsupport::RendersLanded(pane));
    EXPECT_EQ(Contents(engine), 1) << "nothing to show";
    // A failure must not leave the pane thinking that a render is still on its way; the next edit
    // renders as usual.
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("quick D\n"));
    pane->Render(false);
    ASSERT_TRUE(testsupport::RendersLanded(pane));
    EXPECT_EQ(engine->content.html, "<p data-l=\"0\">quick D</p>\n");
    EXPECT_FALSE(Slow().starved);
}
