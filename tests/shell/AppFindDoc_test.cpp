// One document per file: a path opened again under another spelling (a short 8.3 name, a file link,
// a linked folder) finds the document already open, from the command line as from any other opening;
// a new document keeps the spelling it was opened by; files that do not exist yet compare by the path
// they resolve to.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/App.h"

#include <string>
#include <vector>

#include "base/FileIdentity.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

class AppFindDoc : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheApp.noSession = true;
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        TheApp.noSession = false;
    }
    static Document* OpenPath(const std::wstring& path) {
        OpenRequest request;
        request.path = path;
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        EXPECT_TRUE(doc) << ToUtf8(path) << ": " << ToUtf8(error);
        return doc;
    }
};

TEST_F(AppFindDoc, SpellingsOfOneFileAreOneDocument) {
    const std::wstring root = testsupport::LinkFolder(L"AppSpellings");
    const std::wstring proj = root + L"\\proj";
    const std::wstring module = proj + L"\\longfoldername\\module.py";
    const std::wstring shortModule = testsupport::ShortPath(module);
    ASSERT_NE(shortModule, module);
    struct Case {
        const char* name;
        std::wstring first, second;
    };
    const Case cases[] = {
        {"the short name after the long one", module, shortModule},
        {"the long name after the short one", shortModule, module},
        {"a file link after its target", root + L"\\outside\\flink.txt", proj + L"\\flink.txt"},
        {"a file through a linked folder", proj + L"\\sub\\inner.txt", proj + L"\\alias\\inner.txt"},
        {"a new file through a linked folder", proj + L"\\alias\\new.txt", proj + L"\\sub\\new.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* first = OpenPath(c.first);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->path, FullPath(c.first)) << "a new document keeps the spelling it was opened by";
        EXPECT_EQ(TheApp.FindDoc(FullPath(c.second)), first);
        EXPECT_EQ(OpenPath(c.second), first);
        EXPECT_EQ(OpenDocuments().size(), 1u);
        EXPECT_EQ(TheApp.FindDoc(FullPath(c.second), first), nullptr) << "no document but the one left out";
        ForgetDocuments();
    }
    // Two files stay two documents.
    Document* inner = OpenPath(proj + L"\\sub\\inner.txt");
    EXPECT_NE(OpenPath(proj + L"\\flink.txt"), inner);
    EXPECT_EQ(TheApp.FindDoc(FullPath(proj + L"\\alias\\new.txt")), nullptr);
}

// A file takes over the number of a file that was renamed or deleted after its document read it (a
// rename keeps the number, so it shows every time): the new file is a document of its own.
TEST_F(AppFindDoc, AFileWithTheNumberOfAnEarlierOneIsItsOwnDocument) {
    testsupport::TempDir dir;
    const std::wstring earlier = dir / L"earlier.txt", later = dir / L"later.txt";
    ASSERT_TRUE(WriteWholeFile(earlier, "earlier\n"));
    Document* first = OpenPath(earlier);
    ASSERT_TRUE(first);
    EXPECT_EQ(TheApp.FindDoc(later), nullptr);  // every document's key is known from here on
    ASSERT_TRUE(MoveFileW(earlier.c_str(), later.c_str()));
    Document* second = OpenPath(later);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->path, FullPath(later));
    EXPECT_EQ(OpenDocuments().size(), 2u);
    EXPECT_EQ(TheApp.FindDoc(FullPath(earlier)), first);
}

TEST_F(AppFindDoc, TheCommandLineActivatesTheOpenDocument) {
    const std::wstring root = testsupport::LinkFolder(L"AppCommandLine");
    const std::wstring module = root + L"\\proj\\longfoldername\\module.py";
    const std::wstring shortModule = testsupport::ShortPath(module);
    ASSERT_NE(shortModule, module);
    TheApp.Open(ParseCommandLine({module}, root), nullptr);
    Pump();
    ASSERT_EQ(TheApp.frames.size(), 1u);
    Document* doc = TheApp.frames[0]->ActiveDoc();
    ASSERT_TRUE(doc);
    for (const std::wstring& again : {shortModule + L":1", root + L"\\proj\\LONGFOLDERNAME\\MODULE.PY"}) {
        TheApp.Open(ParseCommandLine({again}, root), nullptr);
        Pump();
        EXPECT_EQ(TheApp.frames.size(), 1u) << ToUtf8(again);
        EXPECT_EQ(TheApp.frames[0]->TabCount(), 1) << ToUtf8(again);
        EXPECT_EQ(OpenDocuments().size(), 1u) << ToUtf8(again);
    }
    EXPECT_EQ(doc->path, FullPath(module));
}

}  // namespace
