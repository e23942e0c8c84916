// The MSHTML preview engine: its page file, the size rule of in-place updates, the load deadline, the
// clean-up of old page files, zoom, and what it makes of the control's navigations. A real control is
// started in a hidden window; as no page ever loads in it here, loads are handed to the engine as a
// page of the test's own.
#include "markdown/PreviewIe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "markdown/PreviewPaths.h"
#include "support/FakeBrowser.h"
#include "support/TestSupport.h"

namespace {

// A loaded page that keeps what the engine did to it.
class FakePage final : public preview::LoadedPage {
public:
    // The engine takes over the page it is handed, so what a page was told is kept here, shared
    // with the fixture: a test can read it after the page is gone, and the next page goes on
    // writing to the same log.
    struct Log {
        std::vector<std::wstring> replaced, anchors, bases;
        int top = 0;
    };
    explicit FakePage(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    int ScrollTop() override { return log_->top; }
    void SetScrollTop(int top) override { log_->top = top; }
    int ScrollHeight() override { return 5000; }
    int ClientHeight() override { return 500; }
    int TakeMarks() override { return 0; }
    std::optional<int> ReadMarkLine(int) override { return std::nullopt; }
    std::optional<int> ReadMarkTop(int) override { return std::nullopt; }
    // Reports success each time, so a page rewrite seen in a test comes from the engine's own size
    // rule and not from an update the page refused.
    bool ReplaceContent(const std::wstring& html) override {
        log_->replaced.push_back(html);
        return true;
    }
    void SetBaseHref(const std::wstring& href) override { log_->bases.push_back(href); }
    void ShowElement(const std::wstring& id) override { log_->anchors.push_back(id); }

private:
    std::shared_ptr<FakePage::Log> log_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

std::string FileText(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The content of a page file: what its content element holds.
std::string PageContent(const std::wstring& path) {
    // The content is cut out by lengths: from after the opening tag to 21 bytes before the end of
    // the file. Looking for the closing tag instead would stop at the first div that the content
    // itself closes.
    const std::string page = FileText(path);
    const std::string open = "<div id=\"ov-content\">", close = "</div></body></html>\n";
    const size_t start = page.find(open);
    // A page shorter than its frame would make the length below wrap round to a huge number. The
    // answer for it differs from an empty string, which is what a page written without content
    // gives.
    if (start == std::string::npos || page.size() < start + open.size() + close.size()) return "<no page>";
    return page.substr(start + open.size(), page.size() - close.size() - start - open.size());
}

// OLE for the test's thread, a hidden parent window, and an engine started in it.
class PreviewIeEngine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        // The engines go while their parent window and OLE are still there.
        engines_.clear();
        // The deadline is static, so a test's 50 ms would otherwise carry over to the tests after
        // it.
        preview::Ie::SetLoadDeadlineForTests(0);
        DestroyWindow(parent_);
        testsupport::Pump();
        OleUninitialize();
    }
    // The reference stays good when another engine is started, as the vector moves its pointers
    // and not the engines; it ends when the engine is erased or the list is cleared.
    preview::Ie& Started(const std::string& css = "p{}", const std::wstring& folder = L"C:\\docs") {
        engines_.push_back(std::make_unique<preview::Ie>(events_, parent_));
        preview::Ie& engine = *engines_.back();
        preview::Style style;
        style.css = css;
        EXPECT_TRUE(engine.Start(style, folder));
        return engine;
    }
    // Plays the control's report of a loaded document. Each call makes a new page on the same log,
    // so the scroll position of the page before is still in it: a test that plays a reload sets
    // top to 0 first.
    void Load(preview::Ie& engine) { engine.PageLoaded(std::make_unique<FakePage>(page_)); }
    std::string TakeReports() {
        std::string out = Joined(events_.reports);
        events_.reports.clear();
        return out;
    }

    HWND parent_ = nullptr;
    preview::RecordingEvents events_;
    std::shared_ptr<FakePage::Log> page_ = std::make_shared<FakePage::Log>();
    std::vector<std::unique_ptr<preview::Ie>> engines_;
};

}  // namespace

TEST(PreviewIe, PageBytes) {
    // In the base address the angle brackets and the ampersand are escaped for the attribute,
    // while its %20 stays as it is; style and content go in untouched. PageContent relies on the
    // tags around the content as they stand here.
    EXPECT_EQ(preview::IePageBytes(L"file:///C:/a%20b/<x>&/", "body{color:red}", "<p data-l=\"1\">Hi</p>"),
              "<!DOCTYPE html>\n"
              "<html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\"><meta charset=\"utf-8\">"
              "<base href=\"file:///C:/a%20b/&lt;x&gt;&amp;/\"><style>\nbody{color:red}</style></head>"
              "<body><div id=\"ov-content\"><p data-l=\"1\">Hi</p></div></body></html>\n");
}

TEST(PreviewIe, OpticalZoomScalesByDpiWithinItsLimits) {
    struct Case {
        int percent;
        UINT dpi;
        int zoom;
    } cases[] = {
        {100, 144, 150}, {10, 96, 25}, {2000, 96, 1000}, {100, 0, 100}, {-10, 96, 25}, {125, 192, 250}, {600, 192, 1000},
    };
    // The rule is percent times dpi over 96, kept within 25 and 1000: 125 at 192 gives 250, 600 at
    // 192 would be 1200 and gives 1000. A dpi of 0 counts as 96.
    for (const Case& c : cases) EXPECT_EQ(preview::OpticalZoom(c.percent, c.dpi), c.zoom) << c.percent << " " << c.dpi;
}

TEST(PreviewIe, StalePageFilesAreDeletedAndNoOthers) {
    testsupport::TempDir dir;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // A FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second, in two halves that
    // can't be added to one by one without a carry, hence the 64-bit union. A negative offset
    // wraps round in the unsigned sum and still lands at the earlier time.
    auto at = [&](int64_t seconds) {
        ULARGE_INTEGER value;
        value.LowPart = now.dwLowDateTime;
        value.HighPart = now.dwHighDateTime;
        value.QuadPart += seconds * 10000000;
        return FILETIME{value.LowPart, value.HighPart};
    };
    // The ages close in on the limit: 61 minutes is stale, 30 minutes is not, and a time in the
    // future counts as fresh. The last two are old enough but miss the prefix or the extension.
    struct Case {
        const wchar_t* name;
        int64_t age;  // seconds before now (negative: in the future)
        bool stays;
    } cases[] = {
        {L"preview-10-1.html", 2 * 3600, false},
        {L"preview-11-2.html", 3600 + 60, false},
        {L"preview-12-3.html", 30 * 60, true},
        {L"preview-13-4.html", -24 * 3600, true},
        {L"notes-14-5.html", 2 * 3600, true},
        {L"preview-15-6.htm", 2 * 3600, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteWholeFile(dir / c.name, "x"));
        // Opened without sharing, so it has to be closed again before DeleteStalePages can remove
        // the file.
        HANDLE file = CreateFileW((dir / c.name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME written = at(-c.age);
        // Just the last write time is set back; the creation time stays at now, so the clean-up
        // passes this test by going by the last write.
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
        CloseHandle(file);
    }
    preview::DeleteStalePages(dir.Path());
    for (const Case& c : cases) EXPECT_EQ(FileExists(dir / c.name), c.stays) << ToUtf8(c.name);
    preview::DeleteStalePages(dir / L"missing");  // a folder that isn't there is no error
}

namespace {

uint64_t g_now = 0;
uint64_t TestTicks() {
    return g_now;
}

// The pane's side of a navigation: its input window on the test's clock, and whether a path is the
// shown document's.
class NavigationEvents final : public preview::Events {
public:
    preview::InputWindow input;
    bool shownPath = false;
    std::vector<std::string> calls;

    void BrowserReady(preview::Browser&, bool) override {}
    void BrowserRendered(preview::Browser&) override {}
    void BrowserScrolled(preview::Browser&, double) override {}
    void BrowserLink(const std::wstring& address) override { calls.push_back("Link " + ToUtf8(address)); }
    void BrowserContextMenu(POINT) override {}
    void BrowserActivate() override {}
    bool BrowserFocusOut(bool) override { return false; }
    bool BrowserKey(unsigned, int64_t, bool) override { return false; }
    void BrowserFailed(preview::Browser&, bool) override {}
    bool BrowserRecentInput() override {
        calls.push_back("RecentInput");
        return input.Recent();
    }
    bool BrowserIsShownPath(const std::wstring& path) override {
        calls.push_back("IsShownPath " + ToUtf8(path));
        return shownPath;
    }
};

}  // namespace

TEST(PreviewIe, NavigationsAreRefusedOrTurnedIntoLinksAndAnchors) {
    preview::InputWindow::SetTickSourceForTests(TestTicks);
    const std::wstring page = L"C:\\Temp\\Orvane\\preview-1-1.html";
    // The cases follow the order of the decisions: the engine's own navigation passes without a
    // question, a frame is refused without one, then comes recent input, and after that a fragment
    // of the page, the base or the shown document becomes an anchor and the rest a link.
    struct Case {
        const char* name;
        bool own, topLevel;
        int64_t inputAgo;  // ms since the last click or Enter; -1 for none ever
        bool shownPath;
        const wchar_t* address;
        bool allow;
        const wchar_t* anchor;  // null: no scroll
        std::string calls;
    } cases[] = {
        {"own page load", true, true, -1, false, L"file:///C:/Temp/Orvane/preview-1-1.html", true, nullptr, ""},
        {"own flag taken by a frame", true, false, -1, false, L"https://example.com/", true, nullptr, ""},
        {"navigation of a frame", false, false, 0, false, L"https://example.com/", false, nullptr, ""},
        {"no input ever", false, true, -1, false, L"https://example.com/", false, nullptr, "RecentInput"},
        {"input too long ago", false, true, 1501, false, L"https://example.com/", false, nullptr, "RecentInput"},
        {"link clicked", false, true, 1500, false, L"https://example.com/", false, nullptr,
         "RecentInput; Link https://example.com/"},
        {"fragment only", false, true, 10, false, L"#a%20b", false, L"a%20b", "RecentInput"},
        {"fragment of about:blank", false, true, 10, false, L"about:blank#top", false, L"top", "RecentInput"},
        {"fragment of the page file", false, true, 10, false, L"FILE:///C:/Temp/Orvane/preview-1-1.html#x", false,
         L"x", "RecentInput"},
        {"fragment of the base address", false, true, 10, false, L"file:///c:/docs/#y", false, L"y", "RecentInput"},
        {"fragment of the shown document", false, true, 10, true, L"file:///C:/docs/read%20me.md#z", false, L"z",
         "RecentInput; IsShownPath C:\\docs\\read me.md"},
        {"another file with a fragment", false, true, 10, false, L"file:///C:/other/b.md#z", false, nullptr,
         "RecentInput; IsShownPath C:\\other\\b.md; Link file:///C:/other/b.md#z"},
        {"web page with a fragment", false, true, 10, false, L"https://example.com/a#b", false, nullptr,
         "RecentInput; Link https://example.com/a#b"},
    };
    for (const Case& c : cases) {
        NavigationEvents events;
        events.shownPath = c.shownPath;
        g_now = 100000;
        // The clock goes back for the input and forward again for the question: with 1501, the
        // input is noted at 98,499 and judged at 100,000. An age of 1500 still counts as recent,
        // and -1 notes no input at all.
        if (c.inputAgo >= 0) {
            g_now -= c.inputAgo;
            events.input.Note();
            g_now += c.inputAgo;
        }
        preview::NavigationState state;
        state.ownNavigation = c.own;
        state.pagePath = page;
        state.pageUrl = PathToFileUrl(page);
        state.baseHref = L"file:///C:/docs/";
        std::optional<std::wstring> anchor;
        EXPECT_EQ(preview::AllowNavigation(state, c.topLevel, c.address, events, anchor), c.allow) << c.name;
        // The permission covers one navigation: whoever asks first uses it up, even a frame. Left
        // set, it would let the page's next navigation through.
        EXPECT_FALSE(state.ownNavigation) << c.name;
        // The anchor is still percent-encoded here (a%20b); GoToAnchor decodes it later.
        EXPECT_EQ(anchor.value_or(L"<none>"), c.anchor ? c.anchor : L"<none>") << c.name;
        EXPECT_EQ(Joined(events.calls), c.calls) << c.name;
    }
    preview::InputWindow::SetTickSourceForTests(nullptr);
}

TEST_F(PreviewIeEngine, StartWritesAPageFileOfItsOwnPerEngineAndDestroyingDeletesIt) {
    preview::Ie& first = Started("h1{}", L"C:\\docs");
    preview::Ie& second = Started();
    const std::wstring firstPath = first.PagePath(), secondPath = second.PagePath();
    EXPECT_EQ(ParentFolder(firstPath), PreviewTempFolder());
    wchar_t prefix[40];
    _snwprintf(prefix, 40, L"preview-%lu-", GetCurrentProcessId());
    const std::wstring firstName = FileName(firstPath), secondName = FileName(secondPath);
    ASSERT_EQ(firstName.rfind(prefix, 0), 0u) << ToUtf8(firstName);
    ASSERT_EQ(secondName.rfind(prefix, 0), 0u) << ToUtf8(secondName);
    // The number isn't taken to be 1: engines of earlier tests in the same process may have
    // counted it up. What counts is that the next engine gets the next number.
    const int firstNumber = _wtoi(firstName.c_str() + wcslen(prefix));
    EXPECT_GE(firstNumber, 1);
    EXPECT_EQ(secondName, prefix + std::to_wstring(firstNumber + 1) + L".html");

    EXPECT_EQ(FileText(firstPath), preview::IePageBytes(L"file:///C:/docs/", "h1{}", ""));
    EXPECT_FALSE(first.Ready());

    // The first load of a page without content asks for content.
    Load(first);
    EXPECT_TRUE(first.Ready());
    EXPECT_EQ(TakeReports(), "Ready 0");

    engines_.erase(engines_.begin());
    EXPECT_FALSE(FileExists(firstPath));
    EXPECT_TRUE(FileExists(secondPath));
}

TEST_F(PreviewIeEngine, LargeContentRewritesThePageAndTheOneAfterItToo) {
    preview::Ie& engine = Started();
    Load(engine);
    EXPECT_EQ(TakeReports(), "Ready 0");
    // 18 is the length of the two tags, 14 and 4, so the whole is one byte over 262,144.
    const std::string large = "<p data-l=\"1\">" + std::string(262145 - 18, 'x') + "</p>";
    ASSERT_EQ(large.size(), 262145u);

    struct Step {
        const char* name;
        std::string html;
        bool newDoc;
        bool rewrites;
        std::string reports;  // after the load that a rewrite needs
    } steps[] = {
        {"a small first content in place", "<p>first</p>", true, false, "Rendered"},
        {"262,145 bytes", large, false, true, "Ready 1; Rendered"},
        {"10 bytes after a large one", "<p>ten.</p>", false, true, "Ready 1; Rendered"},
        {"10 bytes in place", "<p>10b.</p>", false, false, "Rendered"},
        {"262,144 bytes in place", std::string(262144, 'y'), false, false, "Rendered"},
    };
    std::string shown = PageContent(engine.PagePath());
    for (const Step& s : steps) {
        page_->replaced.clear();
        // 1234 is where the reader has scrolled to. The steps build on each other: a short content
        // right after the large one is rewritten as well, since the page it would be put into
        // holds the large one, and the next short one goes in place.
        page_->top = 1234;
        preview::Content content;
        content.html = s.html;
        content.newDoc = s.newDoc;
        engine.SetContent(content);
        if (s.rewrites) {
            // From the rewrite until the new page has loaded the engine isn't ready and reports
            // nothing; the content is in the file already.
            EXPECT_FALSE(engine.Ready()) << s.name;
            EXPECT_EQ(TakeReports(), "") << s.name;
            EXPECT_EQ(PageContent(engine.PagePath()), s.html) << s.name;
            page_->top = 0;  // a page loads at its top
            Load(engine);
            EXPECT_EQ(page_->top, 1234) << s.name << ": the reloaded page keeps its place";
        } else {
            // An update in place leaves the file as the last rewrite made it, so the file and the
            // page on screen differ from here on.
            EXPECT_EQ(PageContent(engine.PagePath()), shown) << s.name;
            ASSERT_EQ(page_->replaced.size(), 1u) << s.name;
            EXPECT_EQ(page_->replaced[0], ToWide(s.html)) << s.name;
        }
        EXPECT_TRUE(engine.Ready()) << s.name;
        EXPECT_EQ(TakeReports(), s.reports) << s.name;
        shown = PageContent(engine.PagePath());
    }

    // A new document that is large starts at its top.
    preview::Content content;
    content.html = large;
    content.newDoc = true;
    // The old place must not be carried over to another document: with newDoc set, 800 is dropped
    // and the page stays at 0 after the load.
    page_->top = 800;
    engine.SetContent(content);
    page_->top = 0;
    Load(engine);
    EXPECT_EQ(page_->top, 0);
    EXPECT_EQ(TakeReports(), "Ready 1; Rendered");
}

TEST_F(PreviewIeEngine, APageFileThatCantBeWrittenFailsTheEngineOnce) {
    preview::Ie& engine = Started();
    Load(engine);
    preview::Content content;
    content.html = "<p>old</p>";
    engine.SetContent(content);
    EXPECT_EQ(TakeReports(), "Ready 0; Rendered");
    const std::string before = FileText(engine.PagePath());

    // Another program holds the file: nothing is loaded, nothing reported as rendered.
    HANDLE held = CreateFileW(engine.PagePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    content.html = std::string(300000, 'n');
    engine.SetContent(content);
    EXPECT_FALSE(engine.Ready());
    EXPECT_EQ(TakeReports(), "Failed 1");
    preview::Style style;
    // A failed engine takes style and content without a word: a second report would make the pane
    // recover from the same failure twice.
    engine.SetStyle(style);
    content.html = "<p>again</p>";
    engine.SetContent(content);
    EXPECT_EQ(TakeReports(), "");
    CloseHandle(held);
    EXPECT_EQ(FileText(engine.PagePath()), before);
}

TEST_F(PreviewIeEngine, APageThatNeverLoadsFailsTheEngineAtTheDeadline) {
    preview::Ie::SetLoadDeadlineForTests(50);
    preview::Ie& engine = Started();
    EXPECT_TRUE(FileExists(engine.PagePath()));
    const std::string page = FileText(engine.PagePath());
    EXPECT_EQ(page, preview::IePageBytes(L"file:///C:/docs/", "p{}", ""));

    const ULONGLONG until = GetTickCount64() + 10000;
    // The failure comes through the message loop, so the queue has to be pumped; the 10 seconds
    // just keep a failing test from hanging.
    while (events_.reports.empty() && GetTickCount64() < until) {
        testsupport::Pump();
        Sleep(10);
    }
    EXPECT_EQ(TakeReports(), "Failed 1");
    EXPECT_FALSE(engine.Ready());
    // A few deadlines later: still once.
    const ULONGLONG settle = GetTickCount64() + 200;
    while (GetTickCount64() < settle) {
        testsupport::Pump();
        Sleep(10);
    }
    EXPECT_EQ(TakeReports(), "");

    // A page that loads in time disarms its deadline.
    preview::Ie& other = Started();
    // The failed engine is still alive beside this one and reports to the same place, so the
    // silence after four more deadlines speaks for both.
    Load(other);
    EXPECT_EQ(TakeReports(), "Ready 0");
    const ULONGLONG later = GetTickCount64() + 200;
    while (GetTickCount64() < later) {
        testsupport::Pump();
        Sleep(10);
    }
    EXPECT_EQ(TakeReports(), "");
}

TEST_F(PreviewIeEngine, ScrollAnchorsAndBaseGoToTheLoadedPageOnly) {
    preview::Ie& engine = Started();
    // Without a page these go nowhere and aren't kept for later: after the load, the lists below
    // hold one anchor and one base, those given afterwards.
    engine.GoToAnchor(L"a%20b");
    engine.SetBase(L"C:\\elsewhere");
    engine.Poll(10);
    EXPECT_TRUE(page_->anchors.empty());
    Load(engine);
    TakeReports();

    engine.GoToAnchor(L"caf%C3%A9%20x");
    ASSERT_EQ(page_->anchors.size(), 1u);
    EXPECT_EQ(page_->anchors[0], L"caf\u00e9 x");
    engine.SetBase(L"C:\\other\\");
    // The same folder without its backslash gives the same address, so it isn't sent again.
    engine.SetBase(L"C:\\other");
    ASSERT_EQ(page_->bases.size(), 1u);
    EXPECT_EQ(page_->bases[0], L"file:///C:/other/");

    // The fake page is 5000 high with a 500 client: the bottom is at 4500.
    engine.ScrollTo(100, 100);
    EXPECT_EQ(page_->top, 4500);
    // A poll right after the engine's own scroll reports nothing; otherwise the editor would be
    // scrolled by the page it had just scrolled.
    engine.Poll(100);
    EXPECT_EQ(TakeReports(), "");
    page_->top = 0;
    engine.Poll(100);
    engine.Poll(100);
    // One pixel short of the bottom counts as the bottom: the share alone would give 99.98, and
    // the editor would stop short of its end.
    page_->top = 4499;
    engine.Poll(100);
    EXPECT_EQ(TakeReports(), "Scrolled 0.000000; Scrolled 100.000000");
}

TEST_F(PreviewIeEngine, TheSiteOutlivingItsEngineCancelsEverything) {
    preview::Ie& engine = Started();
    preview::Site* site = engine.SiteObject();
    ASSERT_NE(site, nullptr);
    // The control may hold its site longer than the engine lives; this reference plays that part,
    // and Release at the end gives it up.
    site->AddRef();
    engines_.clear();

    VARIANT_BOOL cancel = VARIANT_FALSE;
    // BeforeNavigate2 has seven arguments and DISPPARAMS holds them from the last to the first:
    // args[0] is Cancel, args[5] the address, args[6] the browser object.
    VARIANT args[7];
    for (VARIANT& v : args) VariantInit(&v);
    args[0].vt = VT_BYREF | VT_BOOL;  // last argument first
    args[0].pboolVal = &cancel;
    args[5].vt = VT_BSTR;
    args[5].bstrVal = SysAllocString(L"file:///C:/x.html");
    args[6].vt = VT_UNKNOWN;
    // Borrowed: no AddRef and no VariantClear, so of the seven just the string is freed by hand.
    args[6].punkVal = site->Unknown();
    DISPPARAMS params{args, nullptr, 7, 0};
    EXPECT_EQ(site->Invoke(preview::kDispBeforeNavigate2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                           nullptr),
              S_OK);
    // With no engine left to ask, the site answers by itself: the navigation is cancelled, and no
    // window is given to the control.
    EXPECT_EQ(cancel, VARIANT_TRUE);
    HWND window = nullptr;
    EXPECT_EQ(site->GetWindow(&window), E_FAIL);
    SysFreeString(args[5].bstrVal);
    site->Release();
    EXPECT_EQ(TakeReports(), "");
}
