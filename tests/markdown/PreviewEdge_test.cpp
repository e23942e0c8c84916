// The WebView2 engine against the fake runtime (tests/markdown/fake_webview2): creation and sharing of
// the environment, the controller's wiring, the page protocol, failures, restarts and the later
// interfaces that a runtime may lack. The fake plays the runtime's logic, not its binary layout.
#include "markdown/PreviewEdge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "markdown/PreviewEdgeShared.h"
#include "markdown/PreviewHost.h"
#include "markdown/PreviewPaths.h"
#include "markdown/fake_webview2/FakeWebView2.h"
#include "support/TestSupport.h"

ORVANE_OWN_PROCESS(PreviewEdge, "the fake WebView2 runtime stays loaded in the process once found");

namespace {

using fakewv2::Control;

// The pane as the engine sees it: every report recorded as a line.
struct Recorder final : preview::Events {
    std::vector<std::string> calls;
    // What the pane answers when focus wants to leave the page. The engine hands it on to the
    // runtime as "handled", so tests switch it to see both ways.
    bool focusOutAnswer = true;
    // What the pane answers to a key: true means that it took the key and the page must not get
    // it.
    bool keyAnswer = true;
    std::wstring shownPath;

    void BrowserReady(preview::Browser&, bool shown) override { calls.push_back(shown ? "ready shown" : "ready"); }
    void BrowserRendered(preview::Browser&) override { calls.push_back("rendered"); }
    void BrowserScrolled(preview::Browser&, double line) override {
        // Tenths of a line as a whole number, so a fractional line can be compared as text: 12.5
        // is recorded as "scrolled 125".
        calls.push_back("scrolled " + std::to_string(static_cast<int>(line * 10)));
    }
    void BrowserLink(const std::wstring& address) override { calls.push_back("link " + ToUtf8(address)); }
    void BrowserContextMenu(POINT p) override {
        calls.push_back("menu " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    void BrowserActivate() override { calls.push_back("activate"); }
    bool BrowserFocusOut(bool backward) override {
        calls.push_back(backward ? "focus out backward" : "focus out forward");
        return focusOutAnswer;
    }
    bool BrowserKey(unsigned key, int64_t lParam, bool system) override {
        calls.push_back("key " + std::to_string(key) + " " + std::to_string(lParam) + (system ? " system" : ""));
        return keyAnswer;
    }
    void BrowserFailed(preview::Browser&, bool gone) override { calls.push_back(gone ? "failed gone" : "failed renderer"); }
    bool BrowserRecentInput() override { return false; }
    bool BrowserIsShownPath(const std::wstring& path) override { return EqualsNoCase(path, shownPath); }

    // Hands over the lines and leaves the list empty, so each check sees just what was reported
    // since the one before.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

// The one address that the webview may load; the navigation test below tries near misses of it.
const std::string kPage = std::string(preview::kOrigin) + "/index.html";

class PreviewEdge : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before EdgeAvailable, which looks for the loader in this folder.
        preview::SetLoaderFolderForTests(JoinPath(ExeFolder(), L"fake_webview2"));
        ASSERT_TRUE(preview::EdgeAvailable()) << "the fake runtime beside the tests";
        // GetModuleHandleW finds a module but does not load one, so a result here shows that
        // EdgeAvailable loaded the fake's DLL. The control function is taken from that same copy
        // and so steers the runtime that the engine talks to.
        HMODULE module = GetModuleHandleW(L"WebView2Loader.dll");
        ASSERT_NE(module, nullptr);
        auto get = reinterpret_cast<fakewv2::ControlFn>(reinterpret_cast<void*>(GetProcAddress(module, "FakeWebView2Control")));
        ASSERT_NE(get, nullptr);
        fake_ = get();
        // The fake stays in the process between tests, so script and log of the test before must
        // be cleared.
        fake_->Reset();
        // A popup without a frame, so client and window corner coincide, and without WS_VISIBLE,
        // so nothing appears on the screen. It gives the engine a real parent and the menu test
        // real screen coordinates.
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 50, 640, 480, nullptr, nullptr, nullptr, nullptr);
        // The lambda reads cursor_ at each call, so a test can move the mouse by setting the
        // field. It holds this, which is why TearDown takes it out first.
        preview::SetCursorSourceForTests([this] { return cursor_; });
    }
    void TearDown() override {
        preview::SetCursorSourceForTests(nullptr);
        // The engines are locals of the test bodies and are gone by now. Dropping the environment
        // as well makes the next test begin with a creation of its own.
        preview::DropEnvironment();
        // SetUp may have stopped at a failed assertion before the window was made.
        if (parent_) DestroyWindow(parent_);
        preview::SetLoaderFolderForTests(L"");
    }

    // The engine reports to the recorder by reference, so a test must declare the recorder first
    // to have it outlive the engine. The bounds are set before Start and must be kept until there
    // is a controller to take them.
    std::unique_ptr<preview::Browser> Make(Recorder& events, RECT bounds = RECT{0, 28, 640, 480}) {
        std::unique_ptr<preview::Browser> engine = preview::CreateEdge(events, parent_);
        engine->SetBounds(bounds);
        return engine;
    }
    // Started and, with the default script, ready.
    std::unique_ptr<preview::Browser> Started(Recorder& events, const char* css = "body{color:red}") {
        auto engine = Make(events);
        preview::Style style;
        style.css = css;
        style.background = RGB(0x10, 0x20, 0x30);
        // True says just that the start is under way. Controller, page load and the page's "ready"
        // follow from the runtime's queue, which the Flush below runs.
        EXPECT_TRUE(engine->Start(style, L"C:\\docs"));
        fake_->Flush();
        return engine;
    }

    std::vector<std::string> Log() const {
        // The first call asks for the length alone; one more character leaves room for the closing
        // zero.
        std::wstring text(static_cast<size_t>(fake_->Log(nullptr, 0)) + 1, L'\0');
        fake_->Log(text.data(), static_cast<int>(text.size()));
        std::vector<std::string> lines;
        std::string line;
        // c_str() stops at the first zero, so the spare characters of the buffer do not end up in
        // the last line.
        for (char c : ToUtf8(text.c_str())) {
            if (c == '\n') lines.push_back(std::exchange(line, {}));
            else line += c;
        }
        return lines;
    }
    // The lines of the log that begin with one of the prefixes, in order.
    std::vector<std::string> Lines(std::initializer_list<std::string> prefixes) const {
        std::vector<std::string> out;
        for (const std::string& line : Log())
            for (const std::string& prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    out.push_back(line);
                    // A line that begins with two of the prefixes is still listed once.
                    break;
                }
        return out;
    }
    // Counts by prefix: a bare name counts the calls with whatever value, while a name with its
    // value, such as "put_IsStatusBarEnabled 0", counts that setting alone.
    int Count(const std::string& prefix) const { return static_cast<int>(Lines({prefix}).size()); }
    std::vector<std::string> Posts() const {
        std::vector<std::string> out;
        // Cuts off the five characters of "post ", which leaves the JSON text sent to the page.
        for (const std::string& line : Lines({"post "})) out.push_back(line.substr(5));
        return out;
    }

    Control* fake_ = nullptr;
    HWND parent_ = nullptr;
    // Far from the page, so a menu opens where its event says unless a test moves the mouse.
    POINT cursor_{-1000, -1000};
};

TEST_F(PreviewEdge, TheEnvironmentIsMadeOnceSharedAndLetGo) {
    // Two engines started before the environment exists: one creation, both go on in order.
    fake_->SetCreation(fakewv2::kEnvironment, fakewv2::kLater);
    Recorder a, b;
    // The two sizes differ so that the log shows which engine a controller was made for.
    auto first = Make(a, RECT{0, 0, 10, 10});
    auto second = Make(b, RECT{0, 0, 20, 20});
    preview::Style style;
    ASSERT_TRUE(first->Start(style, L"C:\\docs"));
    ASSERT_TRUE(second->Start(style, L"C:\\docs"));
    EXPECT_EQ(Count("CreateCoreWebView2EnvironmentWithOptions"), 1);
    // No engine can ask for a controller before the environment is there, so both must be waiting.
    EXPECT_EQ(Count("CreateCoreWebView2Controller"), 0);
    // The result is the number of completions that ran: one, although two engines wait for it.
    ASSERT_EQ(fake_->Complete(fakewv2::kEnvironment), 1);
    // Each engine asks for its controller and sets its bounds before the next one has its turn, in
    // the order of their starts.
    EXPECT_EQ(Lines({"CreateCoreWebView2Controller", "put_Bounds"}),
              (std::vector<std::string>{"CreateCoreWebView2Controller", "put_Bounds 0 0 10 10",
                                        "CreateCoreWebView2Controller", "put_Bounds 0 0 20 20"}));
    fake_->Flush();
    EXPECT_EQ(a.Take(), (std::vector<std::string>{"ready"}));
    EXPECT_EQ(b.Take(), (std::vector<std::string>{"ready"}));

    // A third engine takes the environment at once.
    Recorder c;
    auto third = Make(c);
    ASSERT_TRUE(third->Start(style, L"C:\\docs"));
    EXPECT_EQ(Count("CreateCoreWebView2EnvironmentWithOptions"), 1);
    // The controller is asked for within Start itself, as no Flush has run since.
    EXPECT_EQ(Count("CreateCoreWebView2Controller"), 3);

    // The environment goes with the last engine, after each controller was closed.
    first.reset();
    second.reset();
    // The third engine still lives, so the two that are gone must not take the environment with
    // them.
    EXPECT_EQ(Count("released environment"), 0);
    third.reset();
    EXPECT_EQ(Count("Close"), 3);
    EXPECT_EQ(Count("released environment"), 1);
    fake_->Flush();  // the third page's load, queued in the runtime, finds its webview closed
    // Checked after the Flush, because the queued load may hold objects of the fake until it has
    // run.
    EXPECT_EQ(fake_->Live(), 0);

    // The last engine gone while the environment is being made: it is released once the waiting
    // callbacks ran, and the gone engine asks for no controller.
    fake_->ClearLog();
    Recorder d;
    // Environment creation is still set to come later from the top of the test, so this start has
    // to wait as well.
    auto late = Make(d);
    ASSERT_TRUE(late->Start(style, L"C:\\docs"));
    late.reset();
    ASSERT_EQ(fake_->Complete(fakewv2::kEnvironment), 1);
    EXPECT_EQ(Count("CreateCoreWebView2Controller"), 0);
    EXPECT_EQ(Count("released environment"), 1);
    EXPECT_EQ(preview::SharedEnvironment(), nullptr);
    EXPECT_TRUE(d.calls.empty());
}

TEST_F(PreviewEdge, StartWiresTheControllerAndShowsOnlyThePage) {
    Recorder events;
    auto engine = Make(events);
    // Zoom and visibility come before Start, when there is no controller yet. They must be kept
    // and handed over once it exists, as the log below shows.
    engine->SetZoom(125);
    engine->Show(true);
    preview::Style style;
    style.css = "body{}";
    style.background = RGB(0x10, 0x20, 0x30);
    ASSERT_TRUE(engine->Start(style, L"C:\\docs"));

    // Colour, bounds and zoom are set before the webview is made visible, so it does not appear in
    // a wrong place or with a flash of another colour. The background has its alpha first: 255,
    // then 16, 32 and 48 for 0x10, 0x20 and 0x30. A zoom of 125 per cent is the factor 1.25.
    EXPECT_EQ(Lines({"put_Bounds", "put_ZoomFactor", "put_IsVisible", "put_DefaultBackgroundColor",
                     "put_AllowExternalDrop"}),
              (std::vector<std::string>{"put_AllowExternalDrop 0", "put_DefaultBackgroundColor 255 16 32 48",
                                        "put_Bounds 0 28 640 480", "put_ZoomFactor 1.25", "put_IsVisible 1"}));
    // The browser's own features that the preview does without, each switched off.
    for (const char* setting :
         {"put_AreDefaultScriptDialogsEnabled 0", "put_IsStatusBarEnabled 0", "put_AreHostObjectsAllowed 0",
          "put_IsZoomControlEnabled 0", "put_IsBuiltInErrorPageEnabled 0", "put_AreDevToolsEnabled 0",
          "put_AreBrowserAcceleratorKeysEnabled 0", "put_IsPasswordAutosaveEnabled 0",
          "put_IsGeneralAutofillEnabled 0", "put_IsPinchZoomEnabled 0", "put_IsSwipeNavigationEnabled 0",
          "put_IsReputationCheckingRequired 0"})
        EXPECT_EQ(Count(setting), 1) << setting;
    // Scripts and web messages are on by default in WebView2, and the page protocol needs both, so
    // the engine must leave these two settings alone.
    EXPECT_EQ(Count("put_IsScriptEnabled"), 0);
    EXPECT_EQ(Count("put_IsWebMessageEnabled"), 0);
    EXPECT_EQ(Count("put_AreDefaultContextMenusEnabled"), 0);  // the menu event is there instead
    // The handlers in their order, the page's filter, then the page.
    EXPECT_EQ(Lines({"add_", "AddWebResourceRequestedFilter", "Navigate"}),
              (std::vector<std::string>{"add_GotFocus", "add_LostFocus", "add_MoveFocusRequested",
                                        "add_AcceleratorKeyPressed", "add_NavigationStarting",
                                        "add_NavigationCompleted", "add_NewWindowRequested", "add_WebMessageReceived",
                                        "add_ProcessFailed", "add_ContextMenuRequested",
                                        "AddWebResourceRequestedFilter " + std::string(preview::kOrigin) + "/* 0",
                                        "add_WebResourceRequested", "Navigate " + kPage}));
    // Until now the navigation is just queued. Running it makes the page ask for its document,
    // which the engine serves itself through the request handler, and then send "ready".
    fake_->Flush();
    EXPECT_EQ(Count("served " + kPage + " 200"), 1);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"ready"}));
    EXPECT_TRUE(engine->Ready());
    EXPECT_TRUE(Posts().empty()) << "the page was served with the current style";

    // Every other address is cancelled: a near miss of the page's too.
    struct Case {
        // The comparison is exact: a query, a fragment or other letter case already makes it
        // another address. Files under the page's own origin are refused too, since being on that
        // origin does not make an address the page.
        std::string address;
        bool allowed;
    } cases[] = {
        {kPage, true},
        {kPage + "?x=1", false},
        {kPage + "#top", false},
        {std::string(preview::kOrigin) + "/INDEX.html", false},
        {std::string(preview::kOrigin) + "/file/C/docs/other.html", false},
        {"https://example.com/", false},
        {"file:///C:/docs/notes.md", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake_->NavigationStarts(ToWide(c.address).c_str()) != FALSE, c.allowed) << c.address;

    // Size, zoom, visibility and the parent's moves reach the controller; a hidden engine asks for
    // little memory.
    fake_->ClearLog();
    // From here on a controller exists, so each call must reach it at once. The whole log is
    // compared below, so an extra call would fail the test as well.
    engine->SetBounds(RECT{0, 30, 300, 200});
    engine->SetZoom(90);
    engine->Show(false);
    // Hiding what is hidden already must add nothing to the log, neither a visibility call nor a
    // memory call.
    engine->Show(false);
    engine->ParentMoved();
    engine->Focus();
    engine->Show(true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"put_Bounds 0 30 300 200", "put_ZoomFactor 0.90", "put_IsVisible 0",
                                               "put_MemoryUsageTargetLevel 1", "NotifyParentWindowPositionChanged",
                                               "MoveFocus 0", "put_IsVisible 1", "put_MemoryUsageTargetLevel 0"}));
}

TEST_F(PreviewEdge, ThePageProtocol) {
    // The style sheet is sent on "ready" only when the page was served with another one.
    {
        Recorder events;
        // The fake's page now keeps silent, so the test can send the page's messages by hand and
        // hold the engine in the state before "ready".
        fake_->SetPageAnswers(FALSE);
        auto engine = Started(events, "body{color:red}");
        EXPECT_FALSE(engine->Ready());
        preview::Style dark;
        dark.css = "body{color:white}";
        // The page was already served with the red sheet, so the new one has to wait: a post
        // before "ready" could find no listener. It goes out below as the answer to "ready".
        engine->SetStyle(dark);  // not ready: stored only
        EXPECT_TRUE(Posts().empty());
        fake_->PageSends(L"{\"t\":\"ready\"}");
        fake_->Flush();
        EXPECT_EQ(Posts(), (std::vector<std::string>{"{\"t\":\"css\",\"css\":\"body{color:white}\"}"}));
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"ready"}));
        fake_->SetPageAnswers(TRUE);
        // Clears the two style posts' traces before the next engine, which is checked by what it
        // posts itself.
        fake_->ClearLog();
    }

    Recorder events;
    auto engine = Started(events);
    ASSERT_TRUE(engine->Ready());
    events.Take();
    fake_->ClearLog();

    // "rendered" counts only for the newest content.
    fake_->SetPageAnswers(FALSE);
    // Each SetContent gives its post the next number, starting at 1, and the page sends that
    // number back when it has rendered.
    preview::Content content;
    content.html = "<p>one</p>";
    engine->SetContent(content);
    content.html = "<p>two</p>";
    engine->SetContent(content);
    ASSERT_EQ(Posts().size(), 2u);
    EXPECT_NE(Posts()[0].find("\"seq\":1,"), std::string::npos);
    EXPECT_NE(Posts()[1].find("\"seq\":2,"), std::string::npos);
    // The base address is the folder given to Start, C:\docs, in the form the page can load from,
    // so relative links and images of the document resolve below it.
    EXPECT_NE(Posts()[1].find("\"base\":\"" + std::string(preview::kOrigin) + "/file/C/docs/\""), std::string::npos);
    // A late answer for the first content. Reporting it would tell the pane that the second text
    // is on show when it is not yet.
    fake_->PageSends(L"{\"t\":\"rendered\",\"seq\":1}");
    fake_->Flush();
    EXPECT_TRUE(events.calls.empty());
    fake_->PageSends(L"{\"t\":\"rendered\",\"seq\":2}");
    fake_->Flush();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"rendered"}));

    // Messages that are not ours are dropped without a word; a scroll reports its line.
    const std::wstring huge = L"{\"t\":\"scroll\",\"line\":7,\"pad\":\"" + std::wstring(64u * 1024 * 1024, L'x') + L"\"}";
    // In turn: no JSON, an unknown kind, no kind, JSON that is not an object, an empty object, an
    // export that nobody asked for, and a well-formed scroll of more than 64 million characters,
    // refused for its size. Were the last one read, "scrolled 70" would show up below.
    for (const std::wstring& junk : {std::wstring(L"not json"), std::wstring(L"{\"t\":\"explode\"}"),
                                     std::wstring(L"{\"seq\":2}"), std::wstring(L"\"ready\""), std::wstring(L"{}"),
                                     std::wstring(L"{\"t\":\"export\",\"id\":99,\"html\":\"x\"}"), huge})
        fake_->PageSends(junk.c_str());
    // A good message after the junk shows that the engine still listens.
    fake_->PageSends(L"{\"t\":\"scroll\",\"line\":12.5}");
    fake_->Flush();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"scrolled 125"}));

    // Exports: answered by the page with their id; on tear-down the pending ones get their own HTML,
    // in the order of their ids.
    fake_->ClearLog();
    std::vector<std::string> answers;
    // Makes a callback that files its answer under a name, so the list shows which export was
    // answered, with what and in which order. It holds the list by reference, so the list must
    // still live when the engine runs leftover callbacks.
    auto collect = [&answers](const char* name) {
        return [&answers, name](std::string html) { answers.push_back(std::string(name) + ": " + html); };
    };
    // The numbers of the exports start at 1 and are separate from those of the content, which
    // already stand at 2 here.
    ASSERT_TRUE(engine->Export("<p>a</p>", collect("a")));
    ASSERT_TRUE(engine->Export("<p>b</p>", collect("b")));
    ASSERT_TRUE(engine->Export("<p>c</p>", collect("c")));
    EXPECT_EQ(Posts(), (std::vector<std::string>{"{\"t\":\"export\",\"id\":1,\"html\":\"<p>a</p>\"}",
                                                 "{\"t\":\"export\",\"id\":2,\"html\":\"<p>b</p>\"}",
                                                 "{\"t\":\"export\",\"id\":3,\"html\":\"<p>c</p>\"}"}));
    // The second export is answered first, so the answer must be matched by its number and not by
    // its place in the queue.
    fake_->PageSends(L"{\"t\":\"export\",\"id\":2,\"html\":\"<p>B</p>\"}");
    // By now number 2 is no longer pending, so this repeat is dropped and its callback does not
    // run twice.
    fake_->PageSends(L"{\"t\":\"export\",\"id\":2,\"html\":\"<p>again</p>\"}");
    fake_->Flush();
    EXPECT_EQ(answers, (std::vector<std::string>{"b: <p>B</p>"}));
    // An accepted export must get an answer in any case, so destroying the engine hands the two
    // still waiting the HTML they came with.
    engine.reset();
    EXPECT_EQ(answers, (std::vector<std::string>{"b: <p>B</p>", "a: <p>a</p>", "c: <p>c</p>"}));

    // The default page script answers an export itself; one asked before "ready" is refused unrun.
    fake_->SetPageAnswers(TRUE);
    Recorder other;
    auto next = Make(other);
    bool early = false;
    // False means that the callback was not taken over, so the caller has to go on without it.
    EXPECT_FALSE(next->Export("<p>x</p>", [&early](std::string) { early = true; }));
    ASSERT_TRUE(next->Start(preview::Style{}, L"C:\\docs"));
    fake_->Flush();
    answers.clear();
    // The quotes must survive the way into JSON and back.
    ASSERT_TRUE(next->Export("<p>\"q\"</p>", collect("d")));
    fake_->Flush();
    EXPECT_EQ(answers, (std::vector<std::string>{"d: <p>\"q\"</p><!-- fake export -->"}));
    // Checked at the end, after the page became ready, so the refused export was not kept for
    // later either.
    EXPECT_FALSE(early);

    // What is sent only when ready.
    fake_->ClearLog();
    // Line numbers go out as decimal fractions, because a scroll position may lie between two
    // lines.
    next->ScrollTo(3, 10);
    next->GoToAnchor(L"intro");
    next->Copy();
    next->SelectAll();
    EXPECT_EQ(Posts(), (std::vector<std::string>{"{\"t\":\"scroll\",\"line\":3.000000,\"end\":10.000000}",
                                                 "{\"t\":\"anchor\",\"id\":\"intro\"}", "{\"t\":\"copy\"}",
                                                 "{\"t\":\"selectAll\"}"}));
}

TEST_F(PreviewEdge, LinksOfThePage) {
    Recorder events;
    // The engine asks the recorder for this path when it decides whether a link stays within the
    // document.
    events.shownPath = L"C:\\docs\\notes.md";
    auto engine = Started(events);
    ASSERT_TRUE(engine->Ready());
    events.Take();
    fake_->ClearLog();

    const std::string shown = preview::VirtualFileUrl(L"C:\\docs\\notes.md");
    // The space in the name makes the address need escaping, so the path has to survive decoding
    // the page's form and encoding the file form.
    const std::string other = preview::VirtualFileUrl(L"C:\\elsewhere\\b c.md");
    // One of the two lists is filled where the link leads somewhere: a link inside the document is
    // posted to the page as an anchor, and any other goes to the pane. For the empty path both
    // stay empty.
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> calls, posts;
    } cases[] = {
        {"fragment of the shown document", shown + "#intro", {}, {"{\"t\":\"anchor\",\"id\":\"intro\"}"}},
        {"document in another folder", other + "#chapter-2",
         {"link " + ToUtf8(PathToFileUrl(L"C:\\elsewhere\\b c.md")) + "#chapter-2"}, {}},
        {"query kept", other + "?v=1", {"link " + ToUtf8(PathToFileUrl(L"C:\\elsewhere\\b c.md")) + "?v=1"}, {}},
        {"empty path", std::string(preview::kOrigin) + "/file/#intro", {}, {}},
        {"web address", "https://example.com/a#b", {"link https://example.com/a#b"}, {}},
    };
    for (const Case& c : cases) {
        // The address goes into the JSON text as it is, which works because none of the cases
        // holds a quote or a backslash.
        const std::wstring message = L"{\"t\":\"link\",\"url\":\"" + ToWide(c.url) + L"\"}";
        fake_->PageSends(message.c_str());
        fake_->Flush();
        EXPECT_EQ(events.Take(), c.calls) << c.name;
        EXPECT_EQ(Posts(), c.posts) << c.name;
        // Posts() reads the whole log, so it is cleared for the next case.
        fake_->ClearLog();
    }
    // A new-window request opens no window and follows the same rules.
    EXPECT_TRUE(fake_->NewWindowRequested(L"https://example.com/new"));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"link https://example.com/new"}));
}

TEST_F(PreviewEdge, FocusKeysAndTheContextMenu) {
    Recorder events;
    auto engine = Started(events);
    events.Take();

    fake_->FocusChanges(TRUE);
    EXPECT_TRUE(engine->Focused());
    fake_->FocusChanges(FALSE);
    EXPECT_FALSE(engine->Focused());
    // Gaining the focus activates the pane; losing it changes Focused() but reports nothing.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"activate"}));

    // The key is VK_F1, 112. The second number is the key message's lParam in decimal: 0x003B0001
    // is 59 * 65536 + 1 = 3866625, that is scan code 0x3B and a repeat count of 1. It must arrive
    // unchanged.
    struct KeyCase {
        int kind;
        bool paneTakes, handled;
        std::vector<std::string> calls;
    } keys[] = {
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, true, true, {"key 112 3866625"}},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, true, true, {"key 112 3866625 system"}},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, false, false, {"key 112 3866625"}},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, true, false, {}},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, true, false, {}},
    };
    // On a key going down the pane's answer becomes the runtime's "handled", so a key it does not
    // want stays with the page. Keys going up are not offered to the pane at all, even when it
    // would take them.
    for (const KeyCase& k : keys) {
        events.keyAnswer = k.paneTakes;
        EXPECT_EQ(fake_->KeyPressed(k.kind, VK_F1, 0x003B0001) != FALSE, k.handled) << k.kind;
        EXPECT_EQ(events.Take(), k.calls) << k.kind;
    }
    events.focusOutAnswer = true;
    // Leaving towards the previous control is the backward direction, as with Shift+Tab. The
    // runtime is told "handled" just when the pane accepts the focus.
    EXPECT_TRUE(fake_->MoveFocusRequested(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS));
    events.focusOutAnswer = false;
    EXPECT_FALSE(fake_->MoveFocusRequested(COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"focus out backward", "focus out forward"}));

    // The menu opens at the mouse when the mouse is over the page, else where the event says (from
    // the keyboard), moved from the webview's corner to the screen. The browser's own never shows.
    POINT corner{0, 28};
    // The point is the top left corner of the bounds that Make sets by default, so it must change
    // along with them. With the window at 100, 50 it lies at 100, 78 on the screen.
    ClientToScreen(parent_, &corner);
    struct MenuCase {
        // The page is 640 wide and 480 - 28 = 452 high, so a mouse 460 below the corner is just
        // outside, as is one 5 to its left. Then the event's own point 7, 9 counts, moved by the
        // corner: 107, 87 for a corner at 100, 78.
        const char* name;
        POINT cursor;
        BOOL selection;
        POINT expected;
    } menus[] = {
        {"mouse over the page", {corner.x + 40, corner.y + 50}, TRUE, {corner.x + 40, corner.y + 50}},
        {"mouse elsewhere", {corner.x - 5, corner.y + 50}, FALSE, {corner.x + 7, corner.y + 9}},
        {"mouse below the page", {corner.x + 40, corner.y + 460}, TRUE, {corner.x + 7, corner.y + 9}},
    };
    for (const MenuCase& m : menus) {
        // Set before the event, because the engine asks for the mouse position while it handles
        // the menu.
        cursor_ = m.cursor;
        fake_->ClearLog();
        fake_->ContextMenu(POINT{7, 9}, m.selection);
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"menu " + std::to_string(m.expected.x) + " " +
                                                           std::to_string(m.expected.y)}))
            << m.name;
        EXPECT_EQ(Count("menu handled 1"), 1) << m.name;
        // Whether there is something to copy is known from the menu event, which carries the
        // selection, so it follows the latest event.
        EXPECT_EQ(engine->CanCopy(), m.selection != FALSE) << m.name;
    }
}

TEST_F(PreviewEdge, FailuresEndInTheFallbackAndRestartIsTriedOnce) {
    // What cannot start answers false, or reports the browser gone.
    {
        Recorder events;
        fake_->SetInstalled(FALSE);
        auto engine = Make(events);
        // Without a runtime Start refuses at once and asks for nothing, so the caller learns it
        // from the answer and gets no event.
        EXPECT_FALSE(engine->Start(preview::Style{}, L"C:\\docs"));
        EXPECT_EQ(Count("CreateCoreWebView2EnvironmentWithOptions"), 0);
        fake_->SetInstalled(TRUE);
    }
    struct Case {
        // The cases cover both creations, each failing at the call, failing at the completion, or
        // succeeding with nothing in hand. The last one has a controller but no webview, which is
        // just as useless to the engine.
        const char* name;
        int kind, how;
    } cases[] = {
        {"environment call fails", fakewv2::kEnvironment, fakewv2::kCallFails},
        {"environment completion fails", fakewv2::kEnvironment, fakewv2::kCompletionFails},
        {"no environment came", fakewv2::kEnvironment, fakewv2::kNothing},
        {"controller call fails", fakewv2::kController, fakewv2::kCallFails},
        {"controller completion fails", fakewv2::kController, fakewv2::kCompletionFails},
        {"no controller came", fakewv2::kController, fakewv2::kNothing},
        {"controller without webview", fakewv2::kController, fakewv2::kNoWebView},
    };
    for (const Case& c : cases) {
        // Puts the fake back to its default script, so the failure of the case before does not
        // carry over.
        fake_->Reset();
        fake_->SetCreation(c.kind, c.how);
        Recorder events;
        auto engine = Make(events);
        // Unlike the absent runtime above, a failed creation does not show in the answer of Start;
        // it is reported through the events, whichever step failed.
        EXPECT_TRUE(engine->Start(preview::Style{}, L"C:\\docs")) << c.name;
        fake_->Flush();
        // Exactly one report: the pane must not be told twice that the browser is gone.
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"failed gone"})) << c.name;
        EXPECT_FALSE(engine->Ready()) << c.name;
        EXPECT_EQ(Count("Navigate"), 0) << c.name;
    }
    fake_->Reset();

    // The page failing to load before "ready" is the browser gone; a cancelled navigation is not.
    {
        // Keeps the engine before "ready", the state in which a failed page load counts as the
        // browser gone.
        fake_->SetPageAnswers(FALSE);
        Recorder events;
        auto engine = Started(events);
        // The engine cancels foreign navigations itself, so a cancelled one is ordinary and says
        // nothing about the page.
        fake_->NavigationFails(COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        EXPECT_TRUE(events.Take().empty());
        fake_->NavigationFails(COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"failed gone"}));
        fake_->SetPageAnswers(TRUE);
    }

    // Process failures by kind.
    struct Failure {
        // Losing the main renderer, or having it hang, takes the page away, so the engine is no
        // longer ready. Frame, GPU and utility processes can end without that, and the engine
        // stays ready and silent.
        int kind;
        std::vector<std::string> calls;
        bool ready;
    } failures[] = {
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, {"failed renderer"}, false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, {"failed renderer"}, false},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, {}, true},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, {}, true},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, {}, true},
    };
    for (const Failure& f : failures) {
        Recorder events;
        auto engine = Started(events);
        events.Take();
        fake_->ProcessFails(f.kind);
        EXPECT_EQ(events.Take(), f.calls) << f.kind;
        EXPECT_EQ(engine->Ready(), f.ready) << f.kind;
    }

    // A failed renderer: one restart, which starts anew; a second failure is reported and the
    // engine will not restart again. Exports pending at the restart get their own HTML.
    Recorder events;
    auto engine = Started(events);
    events.Take();
    std::string answer;
    ASSERT_TRUE(engine->Export("<p>mine</p>", [&answer](std::string html) { answer = html; }));
    // No Flush runs between the export and the failure, so the page has not answered and the
    // export is still pending when the restart comes.
    fake_->SetPageAnswers(FALSE);
    fake_->ProcessFails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    fake_->SetPageAnswers(TRUE);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"failed renderer"}));
    // Leaves just the restart's own calls in the log for the check below.
    fake_->ClearLog();
    EXPECT_TRUE(engine->Restart());
    // Answered within Restart, before the new page has loaded: the page that had the request is
    // gone and cannot reply any more.
    EXPECT_EQ(answer, "<p>mine</p>");
    // The old controller is closed before another one is asked for, so the engine does not hold
    // two at a time.
    EXPECT_EQ(Lines({"Close", "CreateCoreWebView2Controller", "Navigate"}),
              (std::vector<std::string>{"Close", "CreateCoreWebView2Controller", "Navigate " + kPage}));
    fake_->Flush();
    // The new page reports "ready" like a first start, so the pane can send its content again.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"ready"}));
    fake_->ProcessFails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"failed renderer"}));
    // Being ready again in between does not give the engine another try, or a page that keeps
    // crashing its renderer would restart without end.
    EXPECT_FALSE(engine->Restart());

    // The browser process ended: the environment is dropped and the next engine makes a new one.
    fake_->ClearLog();
    Recorder gone;
    // This engine joins the environment that the failed one above still uses, so its start creates
    // none.
    auto lost = Started(gone);
    gone.Take();
    fake_->ProcessFails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    EXPECT_EQ(gone.Take(), (std::vector<std::string>{"failed gone"}));
    // Dropped although engines still live: the browser process behind the environment has ended,
    // and a new engine must not be given it.
    EXPECT_EQ(preview::SharedEnvironment(), nullptr);
    Recorder fresh;
    auto next = Started(fresh);
    // Counted since the log was cleared, so the one creation belongs to the last engine and the
    // one before it made none.
    EXPECT_EQ(Count("CreateCoreWebView2EnvironmentWithOptions"), 1);
    EXPECT_EQ(fresh.Take(), (std::vector<std::string>{"ready"}));
}

TEST_F(PreviewEdge, CompletionsAfterTheEngineDoNothing) {
    // A controller that arrives after the engine is gone is closed at once.
    fake_->SetCreation(fakewv2::kController, fakewv2::kLater);
    Recorder events;
    auto engine = Make(events);
    // The environment comes as usual and the controller is held back, so the engine can be
    // destroyed between the two.
    ASSERT_TRUE(engine->Start(preview::Style{}, L"C:\\docs"));
    engine.reset();
    fake_->ClearLog();
    ASSERT_EQ(fake_->Complete(fakewv2::kController), 1);
    // The late controller is closed and nothing else: no handler is added to it and no page
    // loaded. Left open, it would keep a browser window that no engine owns.
    EXPECT_EQ(Lines({"Close", "Navigate", "add_"}), (std::vector<std::string>{"Close"}));
    EXPECT_TRUE(events.calls.empty());

    // A restart while the first controller is on its way: the late one is closed, the new one used.
    Recorder restarted;
    auto again = Make(restarted);
    ASSERT_TRUE(again->Start(preview::Style{}, L"C:\\docs"));
    // Restarting is allowed before the first controller has come, so two requests are now under
    // way for one engine.
    ASSERT_TRUE(again->Restart());
    fake_->ClearLog();
    // Both held-back controllers arrive, the outdated one included.
    ASSERT_EQ(fake_->Complete(fakewv2::kController), 2);
    // One is closed and one navigates. The engine has to tell the request of its current start
    // from the earlier one, since both completions reach a living engine.
    EXPECT_EQ(Lines({"Close", "Navigate"}), (std::vector<std::string>{"Close", "Navigate " + kPage}));
    fake_->Flush();
    EXPECT_EQ(restarted.Take(), (std::vector<std::string>{"ready"}));

    // Messages of the page that come after destruction are dropped with the handlers.
    fake_->SetPageAnswers(FALSE);
    // An empty content is enough, as it gets number 1 all the same, and the message below names
    // that number. Handled in time, it would be reported as "rendered".
    preview::Content content;
    again->SetContent(content);
    fake_->PageSends(L"{\"t\":\"rendered\",\"seq\":1}");
    // The message is still queued when the engine goes, so the Flush below is what would deliver
    // it to a handler left behind.
    again.reset();
    fake_->Flush();
    EXPECT_TRUE(restarted.calls.empty());
}

TEST_F(PreviewEdge, LaterInterfacesThatTheRuntimeLacks) {
    struct Case {
        // Each case takes away one group of interfaces. The numbers are how often a call must then
        // be in the log, so a case shows that its own feature is left out and that the others
        // still work.
        const char* name;
        unsigned missing;
        bool find;
        int print, memory, background, menuSwitch, menuEvent, laterSettings;
    } cases[] = {
        {"everything there", 0, true, 1, 1, 1, 0, 1, 1},
        {"no find", fakewv2::kNoFind, false, 1, 1, 1, 0, 1, 1},
        {"no print", fakewv2::kNoPrint, true, 0, 1, 1, 0, 1, 1},
        {"no memory level", fakewv2::kNoMemoryLevel, true, 1, 0, 1, 0, 1, 1},
        {"no background", fakewv2::kNoBackground, true, 1, 1, 0, 0, 1, 1},
        {"no context menu event", fakewv2::kNoContextMenuEvent, true, 1, 1, 1, 1, 0, 1},
        {"no later settings", fakewv2::kNoLaterSettings, true, 1, 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        fake_->Reset();
        // Set before the engine starts, since the controller is wired during the start.
        fake_->SetMissing(c.missing);
        Recorder events;
        auto engine = Started(events);
        // None of these interfaces is needed to show the page, so the engine gets ready without
        // them.
        ASSERT_TRUE(engine->Ready()) << c.name;
        // Showing the engine is what asks for the normal memory level, counted below.
        engine->Show(true);
        engine->Print();
        // The answer tells the caller whether the runtime can search, so false must come back
        // where the interface is lacking.
        EXPECT_EQ(engine->Find(), c.find) << c.name;
        engine->StopFind();
        // The second call must not reach the runtime, or "Find.Stop" would be counted twice.
        engine->StopFind();  // once closed, stays closed
        fake_->Flush();
        EXPECT_EQ(Count("Find.Start"), c.find ? 1 : 0) << c.name;
        EXPECT_EQ(Count("Find.Stop"), c.find ? 1 : 0) << c.name;
        EXPECT_EQ(Count("ShowPrintUI 0"), c.print) << c.name;
        EXPECT_EQ(Count("put_MemoryUsageTargetLevel 0"), c.memory) << c.name;
        // The background and the ban on dropped files hang on the same case, so they come and go
        // together.
        EXPECT_EQ(Count("put_DefaultBackgroundColor"), c.background) << c.name;
        EXPECT_EQ(Count("put_AllowExternalDrop 0"), c.background) << c.name;
        // The fallback for the context menu: the browser's own menu is switched off just where the
        // menu event is lacking. Otherwise the setting stays untouched, as the event is what the
        // pane's menu depends on.
        EXPECT_EQ(Count("put_AreDefaultContextMenusEnabled 0"), c.menuSwitch) << c.name;
        EXPECT_EQ(Count("add_ContextMenuRequested"), c.menuEvent) << c.name;
        // Pinch zoom stands here for the later settings, while the status bar on the next line
        // belongs to the basic ones and must be switched off in each case.
        EXPECT_EQ(Count("put_IsPinchZoomEnabled 0"), c.laterSettings) << c.name;
        EXPECT_EQ(Count("put_IsStatusBarEnabled 0"), 1) << c.name;
        // A lacking interface is not a failure: the pane hears "ready" and nothing more.
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"ready"})) << c.name;
    }
}

}  // namespace
