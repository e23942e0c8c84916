// Git in real windows under a test's hand: a clock that moves only when the test says, the worker's
// timers armed for the test and fired only by it, and jobs that can be counted, held and answered
// without git.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "document/Marks.h"
#include "git/Git.h"
#include "git/GitTestSupport.h"
#include "git/GitWorker.h"
#include "large/HexView.h"
#include "support/WindowTest.h"

namespace gittest {

class GitWindowTest : public testsupport::WindowTest {
protected:
    struct Asked {
        int kind;
        int docId;
    };

    void SetUp() override {
        WindowTest::SetUp();
        Now() = 1000000;
        git::SetTickSourceForTests(&Clock);
        Armed().clear();
        git::SetTimersForTests(&kTimers);
        Jobs().clear();
        HeadAnswer() = {};
        BlameAnswer() = nullptr;
        Release();
    }
    void TearDown() override {
        Release();
        DestroyWindows();
        git::ShutDownWorker();
        ForgetDocuments();
        HexView::ForgetFlagsForTests();
        git::RefreshSet().clear();
        git::SetJobRunnerForTests(nullptr);
        git::SetTickSourceForTests(nullptr);
        git::SetTimersForTests(nullptr);
        Armed().clear();
    }

    static uint64_t& Now() {
        static uint64_t now = 0;
        return now;
    }
    static uint64_t Clock() { return Now(); }

    // The jobs the worker took, in order.
    static std::vector<Asked>& Jobs() {
        static std::vector<Asked> jobs;
        return jobs;
    }
    static std::mutex& JobsLock() {
        static std::mutex lock;
        return lock;
    }
    static size_t JobTotal() {
        std::lock_guard<std::mutex> lock(JobsLock());
        return Jobs().size();
    }
    static size_t JobCount(int kind) {
        std::lock_guard<std::mutex> lock(JobsLock());
        size_t n = 0;
        for (const Asked& job : Jobs()) n += job.kind == kind;
        return n;
    }
    // How many more jobs may run: -1 any number (at the start of each test); the others wait.
    static std::atomic<int>& Passes() {
        static std::atomic<int> passes{-1};
        return passes;
    }
    static void Hold() { Passes() = 0; }
    static void Allow(int jobs) { Passes() += jobs; }
    static void Release() { Passes() = -1; }
    // What the counted HEAD jobs answer.
    struct HeadAnswerRecord {
        int status = git::kHeadOk;
        std::string commit = "0123456789abcdef0123456789abcdef01234567";
        std::string blob = "fedcba9876543210fedcba9876543210fedcba98";
        std::shared_ptr<const std::string> text;
    };
    static HeadAnswerRecord& HeadAnswer() {
        static HeadAnswerRecord answer;
        return answer;
    }
    // What the counted blame jobs answer (null: git gave none).
    static std::shared_ptr<git::Blame>& BlameAnswer() {
        static std::shared_ptr<git::Blame> blame;
        return blame;
    }
    // Counts every job; HEAD jobs answer HeadAnswer() without git, the others run for real.
    static void CountingRunner(const git::Request& request, git::Result& result, proc::Cancel* cancel) {
        {
            std::lock_guard<std::mutex> lock(JobsLock());
            Jobs().push_back({request.kind, request.docId});
        }
        for (;;) {
            int passes = Passes();
            if (passes < 0 || (passes > 0 && Passes().compare_exchange_weak(passes, passes - 1))) break;
            if (cancel->Cancelled()) return;
            Sleep(2);
        }
        if (request.kind == git::kHeadJob) {
            std::lock_guard<std::mutex> lock(JobsLock());
            result.status = HeadAnswer().status;
            if (result.status == git::kHeadOk) {
                result.commit = HeadAnswer().commit;
                result.blob = HeadAnswer().blob;
                if (request.knownBlob != result.blob) result.headText = HeadAnswer().text;
            }
        } else if (request.kind == git::kMarksJob) {
            git::MarksJob(request, result);
        } else if (request.kind == git::kBlameJob) {
            std::lock_guard<std::mutex> lock(JobsLock());
            result.commit = request.commit;
            result.blame = BlameAnswer();
        }
    }
    void CountJobs(std::string head) {
        HeadAnswer().text = std::make_shared<const std::string>(std::move(head));
        git::SetJobRunnerForTests(&CountingRunner);
    }

    // The worker's armed timers: the window each was armed on, by id. A real timer would fire on its
    // own once its time came, whatever the test was doing; these fire when the test says.
    static std::map<UINT_PTR, HWND>& Armed() {
        static std::map<UINT_PTR, HWND> armed;
        return armed;
    }
    static void ArmForTest(UINT_PTR id, UINT) { Armed()[id] = git::WorkerWindow(); }
    static void KillForTest(UINT_PTR id) { Armed().erase(id); }
    static constexpr git::TimerSeam kTimers{&ArmForTest, &KillForTest};
    static bool IsArmed(UINT_PTR id) {
        auto it = Armed().find(id);
        return it != Armed().end() && it->second == git::WorkerWindow();
    }
    // The timer's time has come: it fires, as it is armed on the worker's window (a timer that is
    // not would never fire, and the test is wrong to wait for it).
    static void Fire(UINT_PTR id) {
        ASSERT_NE(git::WorkerWindow(), nullptr);
        ASSERT_TRUE(IsArmed(id)) << "timer " << id << " is not armed";
        SendMessageW(git::WorkerWindow(), WM_TIMER, id, 0);
    }
    // The test stops the timer (as if its time never came).
    static void Disarm(UINT_PTR id) { git::DisarmTimer(id); }
    static void FireDocTimer(const Document* doc) { Fire(static_cast<UINT_PTR>(doc->id) + git::kDocTimerBase); }

    // Runs the messages until done, or fails the test after the real limit (the jobs run on a real
    // thread; the times under test are the seam's).
    static bool Until(const std::function<bool()>& done, DWORD limitMs = 60000) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        for (;;) {
            testsupport::Pump();
            if (done()) return true;
            if (GetTickCount64() >= end) {
                ADD_FAILURE() << "not done within " << limitMs << " ms";
                return false;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    // Runs the messages for real time longer than the worker's short timers wait (60 ms for the
    // refresh, 150 ms for a note): the timers are the test's to fire, and none may act meanwhile.
    static void LetRealTimePass() {
        for (const ULONGLONG end = GetTickCount64() + 250; GetTickCount64() < end;) {
            testsupport::Pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        testsupport::Pump();
    }
    // Until the worker is idle with every result applied.
    static bool Settled() {
        git::Worker* worker = git::CurrentWorker();
        if (!worker) return true;
        std::lock_guard<std::mutex> lock(worker->mutex);
        return !worker->current && worker->requests.empty() && worker->results.empty();
    }
    static bool MarksCurrent(const Document* doc) {
        return doc->git && doc->git->marksChangeCount == doc->changeCount && Settled();
    }

    // The Git markers of the view's document as (line, marker) pairs.
    static marks::MarkerList GitMarkers(const EditorView& view) {
        marks::MarkerList found;
        const int64_t lines = view.Call(SCI_GETLINECOUNT);
        for (int64_t line = 0; line < lines; ++line) {
            const auto bits = static_cast<unsigned>(view.Call(SCI_MARKERGET, static_cast<uptr_t>(line)));
            for (int marker = git::kMarkerDeleted; marker <= git::kMarkerAdded; ++marker)
                if (bits & (1u << marker)) found.emplace_back(line, marker);
        }
        return found;
    }
};

}  // namespace gittest
