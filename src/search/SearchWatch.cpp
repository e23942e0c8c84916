#include "search/SearchWatch.h"

#include <algorithm>
#include <string>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Host.h"

namespace {

// The queue is looked at every kLookEveryMs at most, so a search shorter than that never touches it;
// from kShowAfterMs on the status bar says how far the search got.
constexpr uint64_t kLookEveryMs = 50;
constexpr uint64_t kShowAfterMs = 1000;
constexpr int kProgressNoticeMs = 600000;  // taken away when the watch ends

SearchWatch* current = nullptr;  // user-interface thread only
uint64_t (*clockForTests)() = nullptr;

uint64_t Now() { return clockForTests ? clockForTests() : GetTickCount64(); }

const wchar_t* ProgressText(SearchWatch::Activity activity) {
    switch (activity) {
        case SearchWatch::Activity::Counting: return L"Counting matches... %d%% (Esc to stop)";
        case SearchWatch::Activity::Replacing: return L"Replacing... %d%% (Esc to stop)";
        case SearchWatch::Activity::Marking: return L"Marking matches... %d%% (Esc to stop)";
        case SearchWatch::Activity::Searching: break;
    }
    return L"Searching... %d%% (Esc to stop)";
}

}  // namespace

SearchWatch::SearchWatch(WindowHost* window, Activity activity, int64_t total)
    : outer_(current), window_(window), activity_(activity), total_(std::max<int64_t>(total, 1)) {
    started_ = lastLook_ = Now();
    current = this;
    regex::SetPulse(&SearchWatch::Pulse, this);
}

SearchWatch::~SearchWatch() {
    current = outer_;
    regex::SetPulse(outer_ ? &SearchWatch::Pulse : nullptr, outer_);
    if (outer_) {
        outer_->stopped_ = outer_->stopped_ || stopped_;
        return;
    }
    if (shown_ && host::Alive(window_) && window_->NoticeText() == shownText_) window_->Notify(std::wstring(), 0);
}

SearchWatch* SearchWatch::Current() { return current; }

bool SearchWatch::Between(int64_t done) {
    done_ = offset_ + done;
    if (!stopped_ && Now() - lastLook_ >= kLookEveryMs) Look(true);
    return !stopped_;
}

bool SearchWatch::Pulse(void* context) {
    auto* watch = static_cast<SearchWatch*>(context);
    if (!watch->stopped_ && Now() - watch->lastLook_ >= kLookEveryMs) watch->Look(false);
    return watch->stopped_;
}

void SearchWatch::Look(bool between) {
    lastLook_ = Now();
    if (host::Alive(window_) && lastLook_ - started_ >= kShowAfterMs) {
        const int percent = static_cast<int>(std::clamp<int64_t>(done_ * 100 / total_, 0, 99));
        if (!shown_ || percent != shownPercent_) {
            shown_ = true;
            shownPercent_ = percent;
            shownText_ = Sprintf(Tr(ProgressText(activity_)), percent);
            window_->Notify(shownText_, kProgressNoticeMs);
            // Painted now: the window paints nothing else while the search goes on.
            window_->PaintStatusNow();
        }
    }
    // What other threads and programs ask (a window asked whether it answers, a screen reader reading
    // the progress above) is answered between searches, where the editing control is not in the middle
    // of one; what the user gives is kept for after the search, keys and clicks in their order (Esc
    // stops it, as a close does), and the program's own posted messages wait in the queue.
    if (between) AnswerOutside();
    held::TakeWaiting();
    if (work_.StopAsked()) stopped_ = true;
}

WindowHost* WindowOfView(HWND view) {
    if (WindowHost* window = host::Of(view)) return window;
    return host::Latest();
}

const wchar_t* StoppedNote() { return L"Stopped with Esc before the end of the text."; }

void SetSearchWatchClockForTests(uint64_t (*clock)()) { clockForTests = clock; }
