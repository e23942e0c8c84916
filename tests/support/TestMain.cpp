#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "panels/Clips.h"
#include "scripting/LuaEvaluate.h"
#include "shell/Features.h"
#include "shell/Session.h"
#include "support/TestSupport.h"

namespace {

// Every test leaves the process as it found it, so that the tests of one program can run in one
// process in any order. A test that leaves a translation loaded fails, and English is put back.
class LeftoverCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        if (!TranslationLoaded()) return;
        ADD_FAILURE() << "The test left a translation loaded; load it in a testsupport::TranslationScope.";
        LoadTranslations(L"en");
    }
};

// A suite whose set-up failed has its cases skipped by GoogleTest: each of them fails instead, with the
// set-up's failure, so that no report takes the failure for a skip.
class SuiteSetUpCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (!suite || !suite->ad_hoc_test_result().Failed()) return;
        const testing::TestResult& setUp = suite->ad_hoc_test_result();
        for (int i = 0; i < setUp.total_part_count(); ++i) {
            const testing::TestPartResult& part = setUp.GetTestPartResult(i);
            if (!part.failed()) continue;
            ADD_FAILURE_AT(part.file_name() ? part.file_name() : "", part.line_number())
                << "The suite's set-up failed: " << part.message();
        }
    }
};

std::string FullName(const testing::TestInfo& test) {
    return std::string(test.test_suite_name()) + "." + test.name();
}

// Writes a line for each case as it starts and as it ends, with its verdict and milliseconds
// ("start NAME", then "passed|failed|skipped NAME MS"), straight to the file, so that whoever runs the
// program (tests/support/run_cases.sh) knows every verdict so far and, if the program dies, which case
// it died in.
class VerdictWriter : public testing::EmptyTestEventListener {
public:
    explicit VerdictWriter(const std::wstring& path)
        : file_(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~VerdictWriter() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    bool Open() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    void OnTestStart(const testing::TestInfo& test) override { Write("start " + FullName(test) + "\n"); }
    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        const char* verdict = result.Failed() ? "failed" : result.Skipped() ? "skipped" : "passed";
        Write(std::string(verdict) + " " + FullName(test) + " " + std::to_string(result.elapsed_time()) + "\n");
    }
    void Write(const std::string& line) {
        // The printer's lines for the case go out first, so the log holds them when the verdict is read.
        fflush(stdout);
        DWORD written = 0;
        WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    HANDLE file_;
};

// The value of the flag --NAME=VALUE among the arguments, which it removes; empty when absent.
std::string TakeFlag(int& argc, char** argv, const char* name) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) continue;
        std::string value = argv[i] + prefix.size();
        for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
        --argc;
        return value;
    }
    return {};
}

// Prints "NAME<TAB>FILE" for each case of the program, the file being the source that defines it, and
// "<TAB>own" after it for a case that needs a process of its own (ORVANE_OWN_PROCESS).
void ListCases() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            const bool own = testsupport::OwnProcessSuites().count(suite.name()) > 0;
            std::printf("%s\t%s%s\n", FullName(test).c_str(), test.file(), own ? "\town" : "");
        }
    }
}

}  // namespace

// Besides GoogleTest's own flags:
//   --orvane_list_cases        lists the cases with their source files and ends;
//   --orvane_cases=FILE        runs the cases named in FILE, one a line;
//   --orvane_verdicts=FILE     appends each case's start and verdict to FILE as they come.
int main(int argc, char** argv) {
    // A test program stands in for the editor as the child that evaluates expressions.
    if (argc == 2 && ToWide(argv[1]) == kEvaluateSwitch) return EvaluateChildMain();
    // Tests must never stop on a modal error box of the system.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    RegisterFeatures(Features());
    const std::string cases = TakeFlag(argc, argv, "orvane_cases");
    const std::string verdicts = TakeFlag(argc, argv, "orvane_verdicts");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--orvane_list_cases") == 0) {
            ListCases();
            fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 0);
        }
    }
    if (!cases.empty()) {
        std::ifstream in(cases);
        std::string filter, name;
        while (std::getline(in, name)) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) filter += (filter.empty() ? "" : ":") + name;
        }
        if (filter.empty()) {
            std::fprintf(stderr, "no case named in %s\n", cases.c_str());
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    // Listeners hear a case's end in the reverse order of their adding: the verdict is written after
    // the leftover check had its say.
    if (!verdicts.empty()) {
        auto* writer = new VerdictWriter(ToWide(verdicts));
        if (!writer->Open()) {
            std::fprintf(stderr, "cannot write the verdicts to %s\n", verdicts.c_str());
            return 1;
        }
        listeners.Append(writer);
    }
    listeners.Append(new LeftoverCheck);
    listeners.Append(new SuiteSetUpCheck);
    int result = 0;
    {
        // Each test program keeps its session file and backups to itself.
        testsupport::TempDir session;
        SetSessionFolderForTests(session.Path());
        // ... and its clip libraries and templates, written afresh on first use.
        SetClipDataFolderForTests(session.Path());
        // ... and its data folder: test programs run side by side, and one program's settings file,
        // scripts or translations must not change under another's feet.
        testsupport::TempDir data;
        SetDataFolderForTests(data.Path());
        // The features start once the program's folders are its own.
        StartFeatures();
        result = RUN_ALL_TESTS();
    }
    // The verdict is in: the program ends here, without waiting on the exit steps of the libraries it
    // loaded.
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
