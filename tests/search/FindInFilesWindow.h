// A window of Advanced mode for the Find in Files tests that run a search in a window: the search options
// put back, any run stopped and every window gone after each test.
#pragma once
#include <string>

#include "panels/FindResults.h"
#include "search/FindInFiles.h"
#include "search/Search.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

class FindInFilesWindow : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_ = TheSearchOptions;
        frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 700);
    }
    void TearDown() override {
        StopFindInFiles();
        testsupport::Pump();
        SetFindThreadStarterForTests(nullptr);
        TheSearchOptions = saved_;
        DestroyWindows();
        ForgetDocuments();
    }
    FindResultsPanel* Panel() { return FindResultsPanelOf(frame_, false); }
    std::string Line(int64_t line) {
        std::string text = Panel()->view.LineText(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    // Runs the window's messages until the panel's search block has its final header.
    void WaitForTheRun() {
        for (int i = 0; i < 1000; ++i) {
            testsupport::Pump();
            if (Panel() && Line(0).find("(searching...)") == std::string::npos) return;
            Sleep(10);
        }
        ADD_FAILURE() << "the run did not end";
    }
    static SearchOptions Options(const char* what, const char* with = "") {
        SearchOptions options;
        options.what = what;
        options.with = with;
        options.matchCase = true;
        return options;
    }

    SearchOptions saved_;
    Frame* frame_ = nullptr;
    testsupport::TempDir temp_;
};

