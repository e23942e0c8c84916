// The WebView2 engines' shared environment, user-data folder, loader lookup and link decisions, with a
// scripted environment creation in place of the runtime.
#include "markdown/PreviewEdgeShared.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// A counted environment that does nothing else.
struct FakeEnvironment final : ICoreWebView2Environment {
    // The one reference is the test's own. A count of 2 means that the shared code holds the
    // environment, and 1 that it has let go.
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Nothing is deleted at zero, because the tests keep the object on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                        ICoreWebView2WebResourceResponse**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }
};

// Records creation calls and keeps their completions for the test to run.
struct Creations {
    std::vector<preview::EnvironmentCompletion> pending;
    // Read at each creation call, so a test can set it after the constructor has installed the
    // creator.
    HRESULT callResult = S_OK;
    Creations() {
        // The creator holds this, so it must not stay installed longer than the object lives; the
        // destructor takes it out.
        preview::SetEnvironmentCreatorForTests([this](const std::wstring&, preview::EnvironmentCompletion done) {
            // A call that fails keeps no completion, so the test has nothing to run for it and the
            // error can reach the engines only through the returned value.
            if (SUCCEEDED(callResult)) pending.push_back(std::move(done));
            return callResult;
        });
    }
    // The tests declare their environments after this object, so those are destroyed first. Each
    // test must therefore have the shared code let go of its environment before the scope ends;
    // the drop here is for leftover state.
    ~Creations() {
        preview::DropEnvironment();
        preview::SetEnvironmentCreatorForTests({});
    }
};

}  // namespace

TEST(PreviewEdgeShared, EnvironmentWaitingListAndLiveCount) {
    // Two engines before the environment exists: one creation, both callbacks in order.
    {
        Creations creations;
        FakeEnvironment environment;
        std::vector<std::string> log;
        // Each EngineMade needs its EngineGone: the count belongs to the process, and one left
        // over would keep the environment alive in the next block.
        preview::EngineMade();
        preview::EngineMade();
        preview::WithEnvironment([&](HRESULT hr) { log.push_back("first " + std::to_string(hr)); });
        preview::WithEnvironment([&](HRESULT hr) { log.push_back("second " + std::to_string(hr)); });
        // Stops the test here if the count is wrong, since the next step reads pending[0].
        ASSERT_EQ(creations.pending.size(), 1u);
        EXPECT_TRUE(log.empty());
        creations.pending[0](S_OK, &environment);
        EXPECT_EQ(log, (std::vector<std::string>{"first 0", "second 0"}));
        EXPECT_EQ(preview::SharedEnvironment(), &environment);
        // One reference is the test's and one is the shared code's; the two waiting engines add
        // none of their own.
        EXPECT_EQ(environment.refs, 2);
        // A third engine reuses it at once.
        preview::WithEnvironment([&](HRESULT hr) { log.push_back("third " + std::to_string(hr)); });
        EXPECT_EQ(log.back(), "third 0");
        EXPECT_EQ(creations.pending.size(), 1u);
        // The third request came without an EngineMade, so two engines are counted and this one
        // leaves the environment in place.
        preview::EngineGone();
        EXPECT_EQ(environment.refs, 2);
        preview::EngineGone();  // the last engine: the environment goes
        EXPECT_EQ(environment.refs, 1);
        EXPECT_EQ(preview::SharedEnvironment(), nullptr);
    }
    // The last engine destroyed while the creation runs: released after the waiting callbacks.
    {
        Creations creations;
        FakeEnvironment environment;
        bool called = false;
        preview::EngineMade();
        preview::WithEnvironment([&](HRESULT) {
            called = true;
            // Seen from inside the callback: although no engine is left, the environment must
            // still be there while the waiting callbacks run.
            EXPECT_EQ(preview::SharedEnvironment(), &environment);
        });
        preview::EngineGone();
        // Still the test's own reference alone, since the completion has not handed the
        // environment over yet.
        EXPECT_EQ(environment.refs, 1);
        creations.pending[0](S_OK, &environment);
        EXPECT_TRUE(called);
        EXPECT_EQ(environment.refs, 1);
        EXPECT_EQ(preview::SharedEnvironment(), nullptr);
    }
    // Failures: of the creation call, of the completion, and a success without an environment.
    struct Case {
        // The second case fails and passes an environment all the same, which must not be kept.
        // The third succeeds without one and is turned into E_FAIL, so a callback can rely on the
        // result code alone.
        const char* name;
        HRESULT call, completion;
        bool withEnvironment;
        HRESULT expected;
    } cases[] = {
        {"call fails", E_ACCESSDENIED, S_OK, false, E_ACCESSDENIED},
        {"completion fails", S_OK, E_OUTOFMEMORY, true, E_OUTOFMEMORY},
        {"nothing came", S_OK, S_OK, false, E_FAIL},
    };
    for (const Case& c : cases) {
        Creations creations;
        creations.callResult = c.call;
        FakeEnvironment environment;
        std::vector<HRESULT> results;
        preview::EngineMade();
        preview::WithEnvironment([&](HRESULT hr) { results.push_back(hr); });
        preview::WithEnvironment([&](HRESULT hr) { results.push_back(hr); });
        // When the call itself fails nothing is pending, so both callbacks must have had their
        // answer from within WithEnvironment.
        if (!creations.pending.empty()) creations.pending[0](c.completion, c.withEnvironment ? &environment : nullptr);
        EXPECT_EQ(results, (std::vector<HRESULT>{c.expected, c.expected})) << c.name;
        EXPECT_EQ(preview::SharedEnvironment(), nullptr) << c.name;
        EXPECT_EQ(environment.refs, 1) << c.name;
        preview::EngineGone();
    }
    // The browser process ended: the environment is dropped and the next engine makes a new one.
    {
        Creations creations;
        FakeEnvironment first, second;
        preview::EngineMade();
        preview::WithEnvironment([](HRESULT) {});
        creations.pending[0](S_OK, &first);
        // The engine is still counted as live here. Dropping releases the shared reference at once
        // and does not wait for EngineGone.
        preview::DropEnvironment();
        EXPECT_EQ(first.refs, 1);
        preview::WithEnvironment([](HRESULT) {});
        // Completions stay in the list after they ran, so the second creation is at index 1.
        ASSERT_EQ(creations.pending.size(), 2u);
        creations.pending[1](S_OK, &second);
        EXPECT_EQ(preview::SharedEnvironment(), &second);
        preview::EngineGone();
        EXPECT_EQ(second.refs, 1);
    }
}

TEST(PreviewEdgeShared, UserDataFolder) {
    testsupport::TempDir temp;
    // A portable or packaged copy puts the folder straight into the data folder. An installed one
    // takes the last input instead and adds a level of its own, which is why the temporary folder
    // is given there.
    struct Case {
        const char* name;
        bool portable;
        std::wstring package, expected;
    } cases[] = {
        {"portable", true, L"", L"D:\\data\\WebView2"},
        {"packaged", false, L"Orvane_abc123", L"D:\\data\\WebView2"},
        {"installed", false, L"", temp.Path() + L"\\Orvane\\WebView2"},
    };
    for (const Case& c : cases) {
        preview::EdgeFolderInputs inputs{c.portable, c.package, L"D:\\data", temp.Path()};
        EXPECT_EQ(preview::UserDataFolderFor(inputs), c.expected) << c.name;
    }
    // The installed copy's own level is made; the runtime makes the last one itself.
    EXPECT_TRUE(FolderExists(temp.Path() + L"\\Orvane"));
    // Composing the path must not make the folder itself, just the level above it.
    EXPECT_FALSE(FolderExists(temp.Path() + L"\\Orvane\\WebView2"));
}

TEST(PreviewEdgeShared, NoLoaderMeansNoRuntime) {
    testsupport::TempDir empty;
    // The folder is empty, so there is no loader to find, whatever the machine has installed.
    preview::SetLoaderFolderForTests(empty.Path());
    EXPECT_FALSE(preview::EdgeAvailable());
    EXPECT_FALSE(preview::EdgeAvailable());  // tried again, still absent
    // The folder is state of the whole process, so the one set above is taken out again for later
    // tests.
    preview::SetLoaderFolderForTests({});
}

TEST(PreviewEdgeShared, ResolveLink) {
    // Stands for the pane's answer to whether a path is the document on show. It gets a Windows
    // path, so "/file/C/notes/a.md" must have become "C:\notes\a.md" before it is asked.
    auto shown = [](const std::wstring& path) { return path == L"C:\\notes\\a.md"; };
    using K = preview::LinkTarget::Kind;
    // A link into the shown document becomes an anchor without its '#', whether it came as a page
    // address or as a file address. Another document turns into a file address with its fragment
    // kept, an empty path leads nowhere even with a fragment, and a web address passes unchanged.
    struct Case {
        std::wstring address;
        K kind;
        std::wstring text;
    } cases[] = {
        {L"https://orvane.preview/file/C/notes/a.md#part-2", K::Anchor, L"part-2"},
        {L"https://orvane.preview/file/C/other/b.md#intro", K::Address, L"file:///C:/other/b.md#intro"},
        {L"https://orvane.preview/file/C/other/b.md", K::Address, L"file:///C:/other/b.md"},
        {L"https://orvane.preview/file/", K::Nothing, L""},
        {L"https://orvane.preview/file/#x", K::Nothing, L""},
        {L"file:///C:/notes/a.md#top", K::Anchor, L"top"},
        {L"https://example.com/page#x", K::Address, L"https://example.com/page#x"},
    };
    for (const Case& c : cases) {
        preview::LinkTarget target = preview::ResolveLink(c.address, shown);
        // Copying the wide characters one by one into a narrow string is enough for the message,
        // since the addresses are plain ASCII.
        EXPECT_EQ(target.kind, c.kind) << std::string(c.address.begin(), c.address.end());
        EXPECT_EQ(target.text, c.text) << std::string(c.address.begin(), c.address.end());
    }
}
