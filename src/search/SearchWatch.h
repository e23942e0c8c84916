// What keeps a search in a view from holding the window: Find Next and Previous, Count, Replace All and
// Mark All run on the window's thread, and a long one is watched. Between its searches, and inside a
// long one through the regular-expression engine's pulse, the watch looks at the window's message
// queue every 50 ms: Esc (or a window asked to close) stops the search, other keys, clicks and commands
// wait for its end (held::TakeWaiting), what other threads and programs ask is answered (AnswerOutside;
// between searches only, where the editing control is not in the middle of one), and after a second
// the status bar says how far it got and that Esc stops it. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "base/HeldInput.h"

class WindowHost;

class SearchWatch {
public:
    // What the progress says: searching, counting, replacing or marking.
    enum class Activity { Searching, Counting, Replacing, Marking };

    // A watch for searches that go through total bytes of text, in the window's status bar (none
    // without a window). It is the thread's watch (Current) until it ends.
    SearchWatch(WindowHost* window, Activity activity, int64_t total);
    ~SearchWatch();
    SearchWatch(const SearchWatch&) = delete;
    SearchWatch& operator=(const SearchWatch&) = delete;

    // The watch alive on this thread, null when none is: an operation inside another (a replace in
    // every open document runs one per document) leaves the watching to the outer one.
    static SearchWatch* Current();
    // Between two searches, with done bytes of the total behind (counted from the offset). False once
    // the search was stopped.
    bool Between(int64_t done);
    bool Stopped() const { return stopped_ || work_.StopAsked(); }
    // Where the bytes of the searches from now on start within the total.
    void Offset(int64_t offset) { offset_ = offset; }

private:
    static bool Pulse(void* context);
    // Looks at the queue (answering sent messages when between searches) and says how far it got.
    void Look(bool between);

    SearchWatch* outer_ = nullptr;
    WindowHost* window_ = nullptr;
    Activity activity_;
    int64_t total_ = 0;
    int64_t offset_ = 0;
    int64_t done_ = 0;
    uint64_t started_ = 0;
    uint64_t lastLook_ = 0;
    bool stopped_ = false;
    bool shown_ = false;
    int shownPercent_ = -1;
    std::wstring shownText_;
    held::Work work_;
};

// The window that shows the view's window, else the latest one.
WindowHost* WindowOfView(HWND view);

// The text that a stopped count, replace or mark adds to what it did before it was stopped.
const wchar_t* StoppedNote();

// Tests: the millisecond clock of the watch (null: GetTickCount64).
void SetSearchWatchClockForTests(uint64_t (*clock)());
