// The commands that change a whole document, each run as the user runs it in a real window on a
// document opened from a file as the user opens it: how long the command took, the longest time the window left a message sent
// to it unanswered meanwhile (a probe thread sends WM_NULL every 20 ms), and the memory the process held.
//   text_commands_bench COMMAND FILE [OUT [reader|walker|peeker]]
//                                            prints "seconds <s>", "unanswered_ms <ms>", "unanswered_at <s>"
//                                            (when the longest wait began, from the command's start),
//                                            "landing_at <s>" (when the result began to go into the
//                                            editor, from the command's start: the first time the
//                                            probe saw something to undo; -1 when it never did),
//                                            "doc_bytes <n>",
//                                            "rest_bytes <n>" (the working set before the command),
//                                            "peak_bytes <n>" (the most working set while it ran, sampled
//                                            every 5 ms), "result_bytes <n>"; and for the replace rows, also
//                                            "undo_seconds <s>" and "undo_unanswered_ms <ms>" of one
//                                            Edit > Undo. With OUT the document's text afterwards is
//                                            written there, to be compared with the outside tool's.
//                                            With "reader" a Reader reads the window meanwhile ("reads <n>"
//                                            of the status bar done while the command ran, the
//                                            "longest_read_ms <ms>"); with "walker" a Walker walks it
//                                            ("reads <n>" whole walks and "calls <n>" calls answered while
//                                            the command ran, "longest_read_ms <ms>" of a walk, "nodes <n>"
//                                            of the tree, the "longest_value <n>" and "longest_text <n>" in
//                                            UTF-16 code units it was given); with "peeker" a Peeker reads
//                                            the start of each child's text ("reads <n>" rounds over the
//                                            children while the command ran, "longest_read_ms <ms>").
//   text_commands_bench COMMAND FILE OUT esc MS
//                                            Esc is pressed (posted to the editor, as the keyboard puts
//                                            it there) MS milliseconds after the result began to go in
//                                            (the editor's first undo step appears): also prints
//                                            "esc_at <s>" (from the command's start) and "esc_to_end_ms
//                                            <ms>" (from the Esc to the command's return).
//   text_commands_bench COMMAND FILE OUT escwork MS | escland MS
//                                            The same with Esc pressed MS milliseconds after the command
//                                            began (escwork: while its work runs) or after its result
//                                            began to go in (escland), the window asked every 50 ms, and
//                                            after the command's return its messages handled as the
//                                            program's loop handles them for 3 s, the stop's drawing
//                                            among them: also prints "after_unanswered_ms <ms>", the
//                                            longest wait then, "place_kept" (1 when the caret, the
//                                            selections and the first visible line are as before),
//                                            "can_undo", "can_redo" and "modified".
//   text_commands_bench COMMAND FILE OUT undo | undoesc MS
//                                            After the command (and the program's loop for a second),
//                                            Edit > Undo of it and then Edit > Redo, each with the
//                                            program's loop 1.5 s after it: "undo_seconds",
//                                            "undo_unanswered_ms", "undo_text" (1 when the text is as
//                                            before the command), "undo_place" (1 when the caret, the
//                                            selections and the first visible line are as the command
//                                            found them), and the same "redo_" four (the text and the
//                                            view as the command left them). With undoesc, Esc is
//                                            pressed MS milliseconds into the Undo and there is no
//                                            Redo: "undo_esc_to_end_ms", and "undo_esc_kept" (1 when
//                                            the text, the view and the undo history are as before it).
// COMMAND "copy" selects all and copies (Edit > Copy, the program's clipboard listener running): OUT
// gets the clipboard's text in UTF-8; "copyown" the same by the control's own Copy; "save" saves the document, one change made and undone first so
// that it counts as changed (File > Save, over FILE itself).
// With TEXT_COMMANDS_BENCH_MODE=simple the window is of Simple mode (lines wrapped), else of Advanced.
// With TEXT_COMMANDS_BENCH_HELD=N the Find Results panel of the "findallagain" command holds N lines of an
// earlier search first (200,000 without it).
//   text_commands_bench COMMAND FILE OUT settle MS
//                                            After the command the program's loop runs for MS
//                                            milliseconds (drawing, the status bar, timers), the probe
//                                            still sending: "unanswered_ms" covers that time too.
//   text_commands_bench table FILE [only NAME,NAME...] [from NAME] [cap SECONDS] [settle MS]
//                                            Walks the command table: every row that acts on a document
//                                            or its view is run on FILE through the window's command
//                                            runner in a window of Expert mode, each dialog given its
//                                            default answer (kNotRun lists the rows not run, and why;
//                                            kVariants the rows run again from another selection, named
//                                            "NAME[LABEL]").
//                                            Prints "floor - seconds <s> ..." first (see "floor" below),
//                                            then per row "start NAME", and "skip NAME WHY" or "run NAME
//                                            seconds <s> longest_ms <ms> over250 <n> changed <0|1> asked
//                                            <n>" (the waits of the window over 250 ms counted, the loop
//                                            run 300 ms, or settle MS, after the command too), "again NAME ..." for a
//                                            switch turned back, "undo NAME ... text <0|1> caret <0|1>
//                                            selection <0|1> top <0|1>" and "redo NAME ..." for a change
//                                            of the text, and for a row of a quarter of a second or more
//                                            "esc NAME esc_to_end_ms <ms> longest_ms <ms> over250 <n>
//                                            text <0|1> caret .. selection .. top .." (Esc four tenths of
//                                            the way through) or "esc NAME ended_before_esc 1 ...", or for
//                                            a command that cannot be stopped (kNotStoppable) "unstoppable
//                                            NAME longest_ms <ms> over250 <n> text <0|1> [saved <0|1>] why
//                                            WORDS" (saved: the file holds the text whole). Names
//                                            ending in a dot in "only" stand for their group; "from NAME"
//                                            goes on after that row. A run that holds the window (or runs)
//                                            for cap seconds (120) prints "held KIND NAME ms <ms>", and a
//                                            row that goes on for five times that "held row NAME ms <ms>",
//                                            and ends the process.
// COMMAND is one of the names of kCommands below; "floor" copies the whole text out and puts it back with
// a letter changed near each end, in the pieces that keep the window answering: what the editing control
// itself needs, under Wine, for any command that changes the whole text.
#include <windows.h>
#include <oleacc.h>
#include <psapi.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "languages/CsvColumns.h"
#include "panels/FindResults.h"
#include "search/Find.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "shell/Frame.h"
#include "shell/Startup.h"
#include "text/TextCommands.h"
#include "text/Transform.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

// Answers what is sent to this thread's windows for that long, as an idle window would.
void AnswerFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Waits for a thread of the bench to end and closes it, answering meanwhile what it sends to this
// thread's windows and, with posted, handling what it posts (COM brings a reader's calls that way).
void Join(HANDLE thread, bool posted) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10, posted ? QS_ALLINPUT : QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        MSG msg;
        if (!posted) PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        else
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    CloseHandle(thread);
}

// While it lives: a thread that sends the window WM_NULL every 20 ms (or every everyMs) and keeps the
// longest wait for an answer (and, given the editor, notes when it first has something to undo: the
// result began to go in), and one that samples the working set every 5 ms.
class Probe {
public:
    explicit Probe(HWND window, HWND editor = nullptr, DWORD everyMs = 20)
        : window_(window), editor_(editor), everyMs_(everyMs) {
        sender_ = CreateThread(nullptr, 0, Send, this, 0, nullptr);
        sampler_ = CreateThread(nullptr, 0, Sample, this, 0, nullptr);
    }
    ~Probe() { Stop(); }
    // Waits for the threads to end, answering the sender meanwhile.
    void Stop() {
        if (stop_.exchange(true)) return;
        HANDLE threads[] = {sender_, sampler_};
        while (WaitForMultipleObjects(2, threads, TRUE, 0) == WAIT_TIMEOUT) AnswerFor(10);
        CloseHandle(sender_);
        CloseHandle(sampler_);
    }
    double LongestMs() const { return longestMs_; }
    // The longest wait so far, the probe starting again from none (and from no wait over 250 ms).
    double TakeLongestMs() {
        over_ = 0;
        return longestMs_.exchange(0);
    }
    // The waits over 250 ms so far.
    int Over() const { return over_; }
    // Until Unwatch: once the window has not answered for capMs, or watched has gone on that long (a
    // dialog that nobody answers keeps answering the probe), what prints the row says so and the process
    // ends, so that whoever ran it can go on with the next.
    void Watch(DWORD capMs, std::function<void(double heldMs)> end) {
        watchEnd_ = std::move(end);
        watchCap_ = capMs;
        watchSince_ = Clock::now();
        watching_ = true;
    }
    void Unwatch() { watching_ = false; }
    // Until RowDone: once the whole row (the command, its Undo and Redo, its stop, the putting back
    // between them) has gone on for capMs, the same. Something outside the timed runs (a dialog that
    // nobody answers) then ends the process too.
    void WatchRow(DWORD capMs, std::string name) {
        rowName_ = std::move(name);
        rowCap_ = capMs;
        rowSince_ = Clock::now();
        watchingRow_ = true;
    }
    void RowDone() { watchingRow_ = false; }
    // When the longest wait began, in seconds from the given time.
    double LongestAt(Clock::time_point since) const {
        return longestAt_ - std::chrono::duration<double>(since - began_).count();
    }
    size_t Peak() const { return peak_; }
    // When the editor first had something to undo, in seconds from the given time; negative: never.
    double LandingAt(Clock::time_point since) const {
        return landingAt_ < 0 ? -1 : landingAt_ - std::chrono::duration<double>(since - began_).count();
    }

private:
    static DWORD WINAPI Send(void* context) {
        auto* self = static_cast<Probe*>(context);
        while (!self->stop_) {
            const auto sent = Clock::now();
            DWORD_PTR result = 0;
            const bool watching = self->watching_;
            const DWORD timeout = watching ? self->watchCap_ : 120000;
            const bool answered = SendMessageTimeoutW(self->window_, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &result) != 0;
            const double waited = Seconds(sent) * 1000;
            if (self->watching_ && (!answered || Seconds(self->watchSince_) * 1000 > self->watchCap_)) {
                self->watchEnd_(answered ? Seconds(self->watchSince_) * 1000 : waited);
                TerminateProcess(GetCurrentProcess(), 4);
            }
            if (self->watchingRow_ && Seconds(self->rowSince_) * 1000 > self->rowCap_) {
                printf("\nheld row %s ms %.0f\n", self->rowName_.c_str(), Seconds(self->rowSince_) * 1000);
                fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 4);
            }
            if (waited > 250) ++self->over_;
            if (waited > self->longestMs_) {
                self->longestMs_ = waited;
                self->longestAt_ = std::chrono::duration<double>(sent - self->began_).count();
            }
            if (self->editor_ && self->landingAt_ < 0) {
                const auto asked = Clock::now();
                DWORD_PTR canUndo = 0;
                SendMessageTimeoutW(self->editor_, SCI_CANUNDO, 0, 0, SMTO_NORMAL, 120000, &canUndo);
                if (canUndo) self->landingAt_ = std::chrono::duration<double>(asked - self->began_).count();
            }
            Sleep(self->everyMs_);
        }
        return 0;
    }
    static DWORD WINAPI Sample(void* context) {
        auto* self = static_cast<Probe*>(context);
        while (!self->stop_) {
            self->peak_ = std::max<size_t>(self->peak_, WorkingSet());
            Sleep(5);
        }
        return 0;
    }

    HWND window_;
    HWND editor_;
    DWORD everyMs_;
    std::atomic<bool> stop_{false};
    const Clock::time_point began_ = Clock::now();
    std::atomic<double> landingAt_{-1};
    std::atomic<double> longestMs_{0};
    std::atomic<double> longestAt_{0};
    std::atomic<size_t> peak_{0};
    std::atomic<int> over_{0};
    std::atomic<bool> watching_{false};
    DWORD watchCap_ = 0;
    Clock::time_point watchSince_{};
    std::function<void(double)> watchEnd_;
    std::atomic<bool> watchingRow_{false};
    DWORD rowCap_ = 0;
    Clock::time_point rowSince_{};
    std::string rowName_;
    HANDLE sender_ = nullptr;
    HANDLE sampler_ = nullptr;
};

// While it lives: a thread that reads the window as screen readers and other accessibility tools do:
// WM_NULL to the window every 50 ms, the editor's length and modified flag every 25 ms, and every 200 ms
// the status bar through MSAA (its object, then each part's name and value, each a call of its own).
class Reader {
public:
    Reader(HWND window, HWND editor, HWND bar) : window_(window), editor_(editor), bar_(bar) {
        thread_ = CreateThread(nullptr, 0, Read, this, 0, nullptr);
    }
    ~Reader() { Stop(); }
    // Waits for the reader to end, answering its calls meanwhile (COM brings them as posted messages).
    void Stop() {
        if (stop_.exchange(true) || !thread_) return;
        Join(thread_, true);
    }
    int Reads() const { return reads_; }
    double LongestReadMs() const { return longestReadMs_; }

private:
    static DWORD WINAPI Read(void* context) {
        auto* self = static_cast<Reader*>(context);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        DWORD_PTR result = 0;
        for (int tick = 0; !self->stop_; ++tick) {
            SendMessageTimeoutW(self->editor_, SCI_GETLENGTH, 0, 0, SMTO_NORMAL, 120000, &result);
            SendMessageTimeoutW(self->editor_, SCI_GETMODIFY, 0, 0, SMTO_NORMAL, 120000, &result);
            if (tick % 2 == 0) SendMessageTimeoutW(self->window_, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            if (tick % 8 == 0) self->ReadBar();
            Sleep(25);
        }
        CoUninitialize();
        return 0;
    }
    void ReadBar() {
        const auto began = Clock::now();
        IAccessible* object = nullptr;
        if (FAILED(AccessibleObjectFromWindow(bar_, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                              reinterpret_cast<void**>(&object))) ||
            !object)
            return;
        long children = 0;
        object->get_accChildCount(&children);
        for (long id = 1; id <= children; ++id) {
            VARIANT child;
            VariantInit(&child);
            child.vt = VT_I4;
            child.lVal = id;
            BSTR text = nullptr;
            object->get_accName(child, &text);
            SysFreeString(text);
            text = nullptr;
            object->get_accValue(child, &text);
            SysFreeString(text);
        }
        object->Release();
        ++reads_;
        longestReadMs_ = std::max<double>(longestReadMs_, Seconds(began) * 1000);
    }

    HWND window_, editor_, bar_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::atomic<double> longestReadMs_{0};
    HANDLE thread_ = nullptr;
};

// While it lives: a thread that walks the whole window as accessibility tools that explore a window
// do: every 100 ms the MSAA tree of the window from its object down (each node's name, value and role,
// child count and children; a child window's object, then its client), and every 50 ms WM_GETTEXTLENGTH
// to each child window and WM_GETTEXT of as much as that length said. It keeps the longest value and
// text it was given.
class Walker {
public:
    explicit Walker(HWND window) : window_(window) { thread_ = CreateThread(nullptr, 0, Walk, this, 0, nullptr); }
    ~Walker() { Stop(); }
    // Waits for the walker to end, answering its calls meanwhile.
    void Stop() {
        if (stop_.exchange(true) || !thread_) return;
        Join(thread_, true);
    }
    int Walks() const { return walks_; }
    // The calls and messages answered so far.
    int Calls() const { return calls_; }
    double LongestWalkMs() const { return longestWalkMs_; }
    int Nodes() const { return nodes_; }
    size_t LongestValue() const { return longestValue_; }
    size_t LongestText() const { return longestText_; }

private:
    static constexpr int kMostNodes = 200;
    static constexpr int kMostDepth = 6;

    static DWORD WINAPI Walk(void* context) {
        auto* self = static_cast<Walker*>(context);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (int tick = 0; !self->stop_; ++tick) {
            self->ReadTexts();
            if (tick % 2 == 0) self->WalkTree();
            Sleep(50);
        }
        CoUninitialize();
        return 0;
    }
    void ReadTexts() {
        std::vector<HWND> children;
        EnumChildWindows(
            window_,
            [](HWND child, LPARAM list) {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&children));
        for (HWND child : children) {
            DWORD_PTR length = 0;
            if (!SendMessageTimeoutW(child, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 120000, &length)) continue;
            if (text_.size() < length + 1) text_.resize(length + 1);
            DWORD_PTR got = 0;
            SendMessageTimeoutW(child, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text_.data()), SMTO_NORMAL,
                                120000, &got);
            longestText_ = std::max<size_t>(longestText_, got);
            calls_ += 2;
        }
    }
    void WalkTree() {
        const auto began = Clock::now();
        IAccessible* root = nullptr;
        if (FAILED(AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                              reinterpret_cast<void**>(&root))) ||
            !root)
            return;
        int nodes = 0;
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        Visit(root, self, 0, nodes);
        root->Release();
        nodes_ = nodes;
        ++walks_;
        longestWalkMs_ = std::max<double>(longestWalkMs_, Seconds(began) * 1000);
    }
    // The node (object, child id): its name, value and role, and for an object itself its children.
    void Visit(IAccessible* object, VARIANT id, int depth, int& nodes) {
        if (++nodes > kMostNodes) return;
        BSTR text = nullptr;
        object->get_accName(id, &text);
        SysFreeString(text);
        text = nullptr;
        if (SUCCEEDED(object->get_accValue(id, &text)) && text)
            longestValue_ = std::max<size_t>(longestValue_, SysStringLen(text));
        SysFreeString(text);
        VARIANT role;
        VariantInit(&role);
        object->get_accRole(id, &role);
        calls_ += 3;
        VariantClear(&role);
        if (id.lVal != CHILDID_SELF || depth >= kMostDepth) return;
        long count = 0;
        if (FAILED(object->get_accChildCount(&count)) || count <= 0) return;
        count = std::min<long>(count, kMostNodes);
        std::vector<VARIANT> children(static_cast<size_t>(count));
        long got = 0;
        if (FAILED(AccessibleChildren(object, 0, count, children.data(), &got))) return;
        for (long i = 0; i < got; ++i) {
            VARIANT& child = children[static_cast<size_t>(i)];
            if (child.vt == VT_DISPATCH && child.pdispVal) {
                IAccessible* inner = nullptr;
                if (SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&inner))) &&
                    inner) {
                    VARIANT innerSelf;
                    VariantInit(&innerSelf);
                    innerSelf.vt = VT_I4;
                    innerSelf.lVal = CHILDID_SELF;
                    Visit(inner, innerSelf, depth + 1, nodes);
                    // A child window's object: its client, which holds what the window shows, comes next
                    // (as the window object's own child where the system lists one).
                    HWND childWindow = nullptr;
                    IAccessible* client = nullptr;
                    if (SUCCEEDED(WindowFromAccessibleObject(inner, &childWindow)) && childWindow &&
                        SUCCEEDED(AccessibleObjectFromWindow(childWindow, static_cast<DWORD>(OBJID_CLIENT),
                                                             IID_IAccessible, reinterpret_cast<void**>(&client))) &&
                        client) {
                        Visit(client, innerSelf, depth + 1, nodes);
                        client->Release();
                    }
                    inner->Release();
                }
            } else if (child.vt == VT_I4) {
                Visit(object, child, depth + 1, nodes);
            }
            VariantClear(&child);
        }
    }

    HWND window_;
    std::atomic<bool> stop_{false};
    std::atomic<int> walks_{0};
    std::atomic<int> calls_{0};
    std::atomic<int> nodes_{0};
    std::atomic<double> longestWalkMs_{0};
    std::atomic<size_t> longestValue_{0};
    std::atomic<size_t> longestText_{0};
    // One buffer for every text read, grown as needed: a tool in a process of its own pays for a fresh
    // copy of a long document at each read itself, and that is no cost of the window's, so here, in the
    // program's own process, it is not made again and again beside the command either.
    std::wstring text_;
    HANDLE thread_ = nullptr;
};

// While it lives: a thread that reads the start of every child window's text every 50 ms, as a tool that
// shows what is under the mouse or follows the focus does: WM_GETTEXTLENGTH, then WM_GETTEXT of at most
// 4,096 characters, of each child of the window.
class Peeker {
public:
    explicit Peeker(HWND window) : window_(window) { thread_ = CreateThread(nullptr, 0, Peek, this, 0, nullptr); }
    ~Peeker() { Stop(); }
    void Stop() {
        if (stop_.exchange(true) || !thread_) return;
        Join(thread_, false);
    }
    // The rounds of reads done so far.
    int Reads() const { return reads_; }
    double LongestReadMs() const { return longestReadMs_; }

private:
    static DWORD WINAPI Peek(void* context) {
        auto* self = static_cast<Peeker*>(context);
        std::vector<wchar_t> text(4097);
        while (!self->stop_) {
            const auto began = Clock::now();
            std::vector<HWND> children;
            EnumChildWindows(
                self->window_,
                [](HWND child, LPARAM list) {
                    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&children));
            for (HWND child : children) {
                DWORD_PTR result = 0;
                SendMessageTimeoutW(child, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 120000, &result);
                SendMessageTimeoutW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                                    120000, &result);
            }
            ++self->reads_;
            self->longestReadMs_ = std::max<double>(self->longestReadMs_, Seconds(began) * 1000);
            Sleep(50);
        }
        return 0;
    }

    HWND window_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::atomic<double> longestReadMs_{0};
    HANDLE thread_ = nullptr;
};

// While it lives: a thread that waits for the result to begin going into the editor (the editor has
// something to undo: the bench empties its history first), then for the given time, and presses Esc;
// without landing, it presses Esc that long after it began, while the command's work runs.
class EscWhileLanding {
public:
    EscWhileLanding(HWND editor, DWORD afterMs, bool landing = true)
        : editor_(editor), afterMs_(afterMs), landing_(landing) {
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~EscWhileLanding() { Stop(); }
    void Stop() {
        if (stop_.exchange(true) || !thread_) return;
        Join(thread_, false);
    }
    bool Pressed() const { return pressed_; }
    Clock::time_point At() const { return at_; }

private:
    static DWORD WINAPI Run(void* context) {
        auto* self = static_cast<EscWhileLanding*>(context);
        DWORD_PTR canUndo = !self->landing_;
        while (!self->stop_ && !canUndo) {
            SendMessageTimeoutW(self->editor_, SCI_CANUNDO, 0, 0, SMTO_NORMAL, 120000, &canUndo);
            if (!canUndo) Sleep(5);
        }
        if (self->stop_) return 0;
        Sleep(self->afterMs_);
        self->at_ = Clock::now();
        self->pressed_ = PostMessageW(self->editor_, WM_KEYDOWN, VK_ESCAPE, 1) != FALSE;
        return 0;
    }

    HWND editor_;
    DWORD afterMs_;
    bool landing_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> pressed_{false};
    Clock::time_point at_{};
    HANDLE thread_ = nullptr;
};

// Where a view stands, as a tab keeps it: its selections and its first visible line.
ViewState PlaceOf(EditorView& view) {
    ViewState place;
    view.SaveViewState(place);
    return place;
}

// The program's loop for that long: what the window does after a command (drawing, the status bar,
// timers) runs as it would.
void RunLoopFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)), QS_ALLINPUT);
        MSG msg;
        for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// A hash of the document's text, read on both sides of the control's gap (which stays where it is).
uint64_t TextHash(const EditorView& view) {
    const int64_t length = view.Call(SCI_GETLENGTH);
    const int64_t gap = std::clamp<int64_t>(view.Call(SCI_GETGAPPOSITION), 0, length);
    uint64_t hash = 1469598103934665603ull;
    for (const auto& [from, to] : {std::pair<int64_t, int64_t>{0, gap}, {gap, length}}) {
        if (to <= from) continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(from), to - from));
        for (int64_t i = 0; bytes && i < to - from; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash ^ static_cast<uint64_t>(length);
}

// The clipboard's text.
std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            text.assign(units, wcsnlen(units, GlobalSize(data) / sizeof(wchar_t)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The dialogs' answers: the form of the command filled in as a user would, OK pressed.
std::function<void(dialogs::Form&)> g_answer;

dialogs::Form::Field* FieldOf(dialogs::Form& form, const wchar_t* label) {
    for (dialogs::Form::Field& field : form.fields)
        if (field.label == label) return &field;
    fwprintf(stderr, L"no field %ls\n", label);
    ExitProcess(3);
}

const dialogs::Hooks& Hooks() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.form = [](HWND, dialogs::Form& form) {
            if (g_answer) g_answer(form);
            return true;
        };
        return h;
    }();
    return hooks;
}

void Id(Frame* frame, EditorView& view, int id) { text::Run(frame, view, id); }

struct BenchCommand {
    const char* name;
    std::function<void(Frame*, EditorView&)> run;
};

// What the control itself needs to give the whole text out and take a new one in while the window
// answers, as every command that changes the whole text must: one copy out, and the changed copy put
// back in the pieces the commands use.
void Floor(Frame*, EditorView& v) {
    const int64_t length = v.Call(SCI_GETLENGTH);
    std::string text = v.TextRange(0, length);
    auto flip = [](char& c) { c = c == 'x' ? 'y' : 'x'; };
    if (!text.empty()) flip(text.front());
    if (text.size() > 2) flip(text[text.size() - 2]);
    v.Call(SCI_BEGINUNDOACTION);
    dialogs::ReplaceInPieces(v, 0, length, text);
    v.Call(SCI_ENDUNDOACTION);
}

void ReplaceAll(Frame*, EditorView& v) {
    TheSearchOptions.what = "beta";
    TheSearchOptions.with = "BETA!";
    TheSearchOptions.matchCase = true;
    int64_t stop = -1;
    ReplaceAllInView(v, false, stop);
}

// Every five-digit number (one a line) replaced through a regular expression.
void ReplaceAllRegex(Frame*, EditorView& v) {
    TheSearchOptions.what = "[0-9]{5}";
    TheSearchOptions.with.assign(1, 'N');
    TheSearchOptions.matchCase = true;
    TheSearchOptions.mode = SearchMode::RegularExpression;
    int64_t stop = -1;
    ReplaceAllInView(v, false, stop);
    TheSearchOptions.mode = SearchMode::Normal;
}

// Find All of the text in the window's active document, as the Find dialog's button runs it.
void FindAllOf(Frame* f, const char* what, bool matchCase) {
    TheSearchOptions.what = what;
    TheSearchOptions.matchCase = matchCase;
    TheSearchOptions.mode = SearchMode::Normal;
    FindAll(f, {f->ActiveDoc()});
}

// Fills the window's Find Results panel with the lines of a search of that many hits, shown.
void FillFindResults(Frame* f, int lines) {
    FindResultsPanel* panel = FindResultsPanelOf(f, true);
    f->ShowPanel(kPanelFindResults, false);
    panel->BeginSearch(L"Search \"earlier\" in open documents");
    {
        FindResultsPanel::Batch batch(panel);
        const std::string text = "    an earlier line of the document, with its hit in the middle of it";
        for (int i = 1; i < lines; ++i) panel->AddHit(L"C:\\work\\earlier.txt", 0, i, text, 20, 25);
    }
    panel->EndSearch(L"Search \"earlier\" in open documents");
    FindResultsPanelOf(f, true);
}

const BenchCommand kCommands[] = {
    {"sort", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineSortAsc); }},
    {"sortdesc", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineSortDesc); }},
    {"sortci", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineSortAscCI); }},
    {"sortlength", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineSortLength); }},
    {"sortnum", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineSortNumAsc); }},
    {"reverse", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineReverse); }},
    {"shuffle", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineShuffle); }},
    {"dedupe", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineRemoveDuplicates); }},
    {"uniq", [](Frame* f, EditorView& v) { Id(f, v, cmd::LineRemoveConsecutiveDuplicates); }},
    {"trim", [](Frame* f, EditorView& v) { Id(f, v, cmd::BlankTrimTrailing); }},
    {"eolspace", [](Frame* f, EditorView& v) { Id(f, v, cmd::BlankEolToSpace); }},
    {"upper",
     [](Frame* f, EditorView& v) {
         v.Call(SCI_SELECTALL);
         Id(f, v, cmd::CaseUpper);
     }},
    {"base64", [](Frame* f, EditorView& v) { Id(f, v, cmd::CodeBase64Encode); }},
    {"hex", [](Frame* f, EditorView& v) { Id(f, v, cmd::CodeHexEncode); }},
    {"unwrap", [](Frame* f, EditorView& v) { Id(f, v, cmd::TextUnwrap); }},
    {"filter",
     [](Frame* f, EditorView& v) {
         g_answer = [](dialogs::Form& form) {
             *FieldOf(form, L"Lines containing")->text = L"beta";
             *FieldOf(form, L"Match case")->flag = true;
         };
         Id(f, v, cmd::TextFilter);
     }},
    {"filterregex",
     [](Frame* f, EditorView& v) {
         g_answer = [](dialogs::Form& form) {
             *FieldOf(form, L"Lines containing")->text = L"[0-9]{5} b";
             *FieldOf(form, L"Regular expression")->flag = true;
             *FieldOf(form, L"Match case")->flag = true;
         };
         Id(f, v, cmd::TextFilter);
     }},
    {"number",
     [](Frame* f, EditorView& v) {
         g_answer = [](dialogs::Form& form) { *FieldOf(form, L"Prefix format")->text = L"{n}\\t"; };
         Id(f, v, cmd::TextNumberLines);
     }},
    {"column",
     [](Frame* f, EditorView&) {
         g_answer = [](dialogs::Form& form) { *FieldOf(form, L"Insert")->number = 1; };
         f->RunCommand(cmd::EditColumnEditor);
     }},
    {"csvalign", [](Frame* f, EditorView& v) { csv::AlignColumns(v, f->ActiveDoc(), true); }},
    // Replace All on the document, and on one six times its size.
    {"replace", ReplaceAll},
    {"replacebig", ReplaceAll},
    {"replaceregex", ReplaceAllRegex},
    // Format JSON of a document of one long line.
    {"formatjson", [](Frame* f, EditorView& v) { Id(f, v, cmd::FormatJsonPretty); }},
    // Replace All of a letter, a match in every few bytes.
    {"replaceletter",
     [](Frame*, EditorView& v) {
         TheSearchOptions.what.assign(1, 'a');
         TheSearchOptions.with.assign(1, 'A');
         TheSearchOptions.matchCase = true;
         int64_t stop = -1;
         ReplaceAllInView(v, false, stop);
     }},
    // Mark with the first style, the caret in the document's first word.
    {"mark",
     [](Frame* f, EditorView& v) {
         v.SetSel(1, 1);
         Id(f, v, cmd::MarkStyle1);
     }},
    {"floor", Floor},
    {"floorbig", Floor},
    // Find All in the current document of a text matched case for case (byte for byte), of one that folds
    // case (line by line, through the expression engine), and the first again with the Find Results panel
    // holding 200,000 lines of an earlier search.
    {"findall", [](Frame* f, EditorView&) { FindAllOf(f, "eta", true); }},
    {"findallci", [](Frame* f, EditorView&) { FindAllOf(f, "ETA", false); }},
    {"findallagain", [](Frame* f, EditorView&) { FindAllOf(f, "eta", true); }},
    // Select All and Copy.
    {"copy",
     [](Frame* f, EditorView& v) {
         v.Call(SCI_SELECTALL);
         f->RunCommand(cmd::EditCopy);
     }},
    // The same by the editing control itself, as every Copy was made before.
    {"copyown",
     [](Frame*, EditorView& v) {
         v.Call(SCI_SELECTALL);
         v.Call(SCI_COPY);
     }},
    // Save, over the file itself.
    {"save", [](Frame* f, EditorView&) { f->SaveDoc(f->ActiveDoc()); }},
};

bool WriteFile(const std::wstring& path, const char* bytes, size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    size_t put = 0;
    while (put < size) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size - put, 1u << 30));
        if (!::WriteFile(file, bytes + put, want, &n, nullptr) || n == 0) break;
        put += n;
    }
    CloseHandle(file);
    return put == size;
}

// Hands what waits in the queue to the windows until it is empty.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// ---- The command table walked: every command that acts on a document or its view, as a row ----

// The commands not run, each with why. Every other row of the command table is run, so a command added
// later shows up as a row by itself. A name ending in a dot stands for its whole group.
struct NotRun {
    const char* name;
    const char* why;
};
const NotRun kNotRun[] = {
    // Files, tabs and windows rather than the text or view of the open document.
    {"File.New", "opens another document"},
    {"File.NewWindow", "opens another window"},
    {"File.Open", "asks for files: no default"},
    {"File.OpenFolder", "asks for a folder: no default"},
    {"File.ReopenClosed", "opens another document"},
    {"File.EditWholeFile", "acts on a document opened as a large file; this one is open whole"},
    {"File.SaveAs", "asks for a file name: no default"},
    {"File.SaveCopy", "asks for a file name: no default"},
    {"File.SaveAll", "saves as File.Save does, measured in its row"},
    {"File.Rename", "asks for a name: no default"},
    {"File.Close", "closes the document"},
    {"File.CloseAll", "closes the document"},
    {"File.CloseOthers", "acts on other tabs"},
    {"File.CloseLeft", "acts on other tabs"},
    {"File.CloseRight", "acts on other tabs"},
    {"File.CloseUnchanged", "closes the document"},
    {"File.Recycle", "deletes the file"},
    {"File.Explorer", "opens another program"},
    {"File.Terminal", "opens a terminal"},
    {"File.Properties", "shows the system's properties of the file"},
    {"File.Print", "prints: the print dialog has no default printer here"},
    {"File.PageSetup", "opens a dialog with no default"},
    {"File.ExportHtml", "asks for a file name: no default"},
    {"File.LoadSession", "asks for a session file: no default"},
    {"File.SaveSession", "asks for a session file: no default"},
    {"File.Exit", "ends the program"},
    {"File.ClearRecent", "acts on the recent files list"},
    {"File.OpenAllRecent", "opens other documents"},
    {"Edit.Undo", "measured as the Undo row of every command that changes the text"},
    {"Edit.Redo", "measured as the Redo row of every command that changes the text"},
    {"Edit.PasteFromHistory", "opens a menu with no default"},
    {"Edit.InsertChar", "opens the character panel"},
    {"Edit.OpenFileAtCursor", "opens another file"},
    {"Search.Find", "opens the Find window: no default"},
    {"Search.Replace", "opens the Replace window: no default"},
    {"Search.GoTo", "opens a dialog with no default"},
    {"Search.FindInFiles", "opens the Find in Files window: no default"},
    {"Search.Mark", "opens the Mark window: no default"},
    {"Search.GoToSymbol", "opens a list with no default"},
    {"Search.GoToOffset", "opens a dialog with no default"},
    {"Search.GoToTime", "asks for a time: no default"},
    {"Mode.", "changes the window's mode"},
    {"View.LogHighlights", "opens a dialog with no default"},
    {"View.AlwaysOnTop", "acts on the window's place among others"},
    {"View.Transparent", "acts on the window's opacity"},
    {"View.MoveToOther", "moves the tab to the other pane (View.Split shows a second view)"},
    {"View.CloneToOther", "shows the tab in the other pane (View.Split shows a second view)"},
    {"View.FocusOther", "moves the focus to the other pane"},
    {"Panel.FileBrowser", "opens a panel that does not read the document"},
    {"Panel.Project", "opens a panel that does not read the document"},
    {"Panel.Clips", "opens a panel that does not read the document"},
    {"Panel.ClipboardHistory", "opens a panel that does not read the document"},
    {"Panel.CharacterMap", "opens a panel that does not read the document"},
    {"Panel.FindResults", "opens a panel that does not read the document"},
    {"Panel.Output", "opens a panel that does not read the document"},
    {"Panel.LuaConsole", "opens a panel that does not read the document"},
    {"Panel.Terminal", "opens a terminal"},
    {"Panel.HideAll", "hides panels"},
    {"Panel.ServerFiles", "acts on a server"},
    {"Language.Define", "opens a dialog with no default"},
    {"Language.UserFolder", "opens a folder in another program"},
    {"Hash.Files", "asks for files: no default"},
    {"Project.", "acts on projects, not on the document"},
    {"Tools.Run", "runs another program"},
    {"Tools.Configure", "opens a dialog with no default"},
    {"Tools.Stop", "stops another program"},
    {"Tools.Preferences", "opens a dialog with no default"},
    {"Tools.Shortcuts", "opens a dialog with no default"},
    {"Tools.Styles", "opens a dialog with no default"},
    {"Tools.EditSettings", "opens the settings file"},
    {"Tools.CommandPalette", "opens the palette: no default"},
    {"Macro.", "records or plays a macro: none here"},
    {"Script.", "runs or manages scripts: none here"},
    {"Compare.WithOpenFile", "compares with another open document: none is open"},
    {"Git.", "acts through git: the document is in no repository"},
    {"Code.GoToDefinition", "acts through a language server: none runs here"},
    {"Code.FindReferences", "acts through a language server: none runs here"},
    {"Code.RenameSymbol", "acts through a language server: none runs here"},
    {"Code.Format", "acts through a language server: none runs here"},
    {"Code.QuickFix", "acts through a language server: none runs here"},
    {"Code.ShowInformation", "acts through a language server: none runs here"},
    {"Code.NextProblem", "acts through a language server: none runs here"},
    {"Code.PreviousProblem", "acts through a language server: none runs here"},
    {"Code.StartServerHere", "acts through a language server: none runs here"},
    {"Code.RestartServer", "acts through a language server: none runs here"},
    {"Code.ShowServerLog", "acts through a language server: none runs here"},
    {"Code.ConfigureServers", "opens a dialog with no default"},
    {"Terminal.", "acts on the terminal"},
    {"Remote.", "acts on a server"},
    {"Plugins.", "opens a dialog with no default"},
    {"AI.", "asks an assistant over the network: none here"},
    {"Window.", "acts on the window's tabs or other windows"},
    {"Help.", "not a document command"},
    {"Spell.AddWord", "writes the user's dictionary"},
};

const char* WhyNotRun(const char* name) {
    const std::string_view n(name);
    for (const NotRun& row : kNotRun) {
        const std::string_view listed(row.name);
        if (listed.ends_with('.') ? n.starts_with(listed) : n == listed) return row.why;
    }
    return nullptr;
}

// The commands that cannot be stopped, by design, each with why: their Esc row says so, and checks
// instead that an Esc given meanwhile lost nothing (the text, and for a save the file, hold it whole)
// while the window answered.
const NotRun kNotStoppable[] = {
    {"File.Save", "a save writes the whole text, the old file kept until the new one stands; keys given meanwhile, Esc among them, wait for its end"},
};

const char* WhyNotStoppable(std::string_view name) {
    for (const NotRun& row : kNotStoppable)
        if (name == row.name) return row.why;
    return nullptr;
}

// How the view stands before a command: the whole text selected where a selection matters (the
// default), the caret in the first word of the middle line, many carets, or all lines but the first
// (or the last) selected, so that moving them has something to do.
// (the whole text in a rectangle 100 columns wide, or a word selected on every tenth line, 10,000 at most,
// for the rows of kVariants).
enum class Setup { All, Caret, Carets, AllButFirst, AllButLast, Rectangle, Words };

// Rows run again from another setup, where the command's work differs with the selection's shape.
struct Variant {
    const char* name;
    const char* label;  // the row's name is the command's with the label in brackets
    Setup setup;
};
const Variant kVariants[] = {
    {"Line.Duplicate", "rectangle", Setup::Rectangle},
    {"Line.Duplicate", "words", Setup::Words},
};

Setup SetupOf(std::string_view name) {
    static const std::string_view kCaret[] = {
        "Select.AddNext", "Select.AllOccurrences", "Select.Word", "Select.Line", "Select.Paragraph",
        "Search.FindNext", "Search.FindPrevious", "Search.FindSelectedNext", "Search.FindSelectedPrevious",
        "Search.NextResult", "Search.PreviousResult", "Search.MatchingBrace", "Search.SelectToBrace",
        "Bookmark.Toggle", "Bookmark.Next", "Bookmark.Previous", "Bookmark.Clear", "Edit.Complete",
        "Edit.ExpandSnippet", "Line.Transpose", "Line.Delete", "Spell.Ignore", "Fold.Current",
        "Fold.UnfoldCurrent"};
    if (name.starts_with("Mark.")) return Setup::Caret;
    for (std::string_view caret : kCaret)
        if (name == caret) return Setup::Caret;
    if (name == "Line.InsertAbove" || name == "Line.InsertBelow") return Setup::Carets;
    if (name == "Line.MoveUp") return Setup::AllButFirst;
    if (name == "Line.MoveDown") return Setup::AllButLast;
    return Setup::All;
}

void Prepare(EditorView& v, Setup setup) {
    const int64_t lines = v.Call(SCI_GETLINECOUNT);
    const int64_t middle = lines / 2;
    v.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(v.Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(middle))));
    const int64_t length = v.Call(SCI_GETLENGTH);
    switch (setup) {
    case Setup::All:
        v.Call(SCI_SETSELECTION, static_cast<uptr_t>(length), 0);
        break;
    case Setup::Caret: {
        const int64_t at = std::min(length, v.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(middle)) + 1);
        v.Call(SCI_SETSELECTION, static_cast<uptr_t>(at), at);
        break;
    }
    case Setup::Carets: {
        // A caret on every tenth line, 10,000 at most.
        v.Call(SCI_SETSELECTION, 0, 0);
        for (int64_t line = 10, n = 1; line < lines && n < 10000; line += 10, ++n) {
            const int64_t at = v.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            v.Call(SCI_ADDSELECTION, static_cast<uptr_t>(at), at);
        }
        break;
    }
    case Setup::Rectangle:
        // From the start to column 100 of the last line, in virtual space past its end: every line's
        // text but the longest lines' ends.
        v.Call(SCI_SETRECTANGULARSELECTIONANCHOR, 0);
        v.Call(SCI_SETRECTANGULARSELECTIONCARET, static_cast<uptr_t>(length));
        v.Call(SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE,
               static_cast<uptr_t>(std::max<int64_t>(0, 100 - v.Call(SCI_GETCOLUMN, static_cast<uptr_t>(length)))));
        break;
    case Setup::Words: {
        // A rectangle before (the last row's) stays one to the control through SCI_SETSELECTION.
        v.Call(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
        v.Call(SCI_CANCEL);
        v.Call(SCI_SETSELECTION, std::min<int64_t>(5, length), 0);
        for (int64_t line = 10, n = 1; line < lines && n < 10000; line += 10, ++n) {
            const int64_t at = v.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            const int64_t end = std::min(at + 5, v.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)));
            v.Call(SCI_ADDSELECTION, static_cast<uptr_t>(end), at);
        }
        break;
    }
    case Setup::AllButFirst:
        v.Call(SCI_SETSELECTION, static_cast<uptr_t>(length),
               lines > 1 ? v.Call(SCI_POSITIONFROMLINE, 1) : 0);
        break;
    case Setup::AllButLast:
        v.Call(SCI_SETSELECTION, static_cast<uptr_t>(lines > 1 ? v.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(lines - 2)) : length), 0);
        break;
    }
}

// The text's fingerprint, read a MiB at a time where the control holds it already in one piece: the
// piece across the control's gap is copied, so that reading moves nothing.
// The same of bytes read from a file, comparable with a text's.
uint64_t FingerprintOf(std::string_view text) {
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(text.size());
    constexpr size_t kChunk = size_t{1} << 20;
    for (size_t at = 0; at < text.size(); at += kChunk) h = (h ^ std::hash<std::string_view>{}(text.substr(at, kChunk))) * 1099511628211ull;
    return h;
}

uint64_t Fingerprint(EditorView& v) {
    const int64_t length = v.Call(SCI_GETLENGTH);
    const int64_t gap = v.Call(SCI_GETGAPPOSITION);
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(length);
    constexpr int64_t kChunk = int64_t{1} << 20;
    std::string copy;
    for (int64_t at = 0; at < length; at += kChunk) {
        const int64_t n = std::min(kChunk, length - at);
        std::string_view bytes;
        if (at < gap && at + n > gap) {
            copy = v.TextRange(at, at + n);
            bytes = copy;
        } else {
            bytes = {reinterpret_cast<const char*>(v.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(at), n)),
                     static_cast<size_t>(n)};
        }
        h = (h ^ std::hash<std::string_view>{}(bytes)) * 1099511628211ull;
    }
    return h;
}

// What the dialogs met during a row were asked, and how many.
int g_asked = 0;

const dialogs::Hooks& TableHooks() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        // Each dialog's default: a form's values as it shows them, OK; a question's default button.
        h.form = [](HWND, dialogs::Form&) {
            ++g_asked;
            return true;
        };
        h.ask = [](HWND, const std::wstring&, const std::wstring&, const std::vector<std::wstring>& buttons) {
            ++g_asked;
            return buttons.empty() ? -1 : 0;
        };
        h.askWithDefault = [](HWND, const std::wstring&, const std::wstring&, const std::vector<std::wstring>& buttons,
                              int defaultButton) {
            ++g_asked;
            return defaultButton >= 0 && defaultButton < static_cast<int>(buttons.size()) ? defaultButton : -1;
        };
        h.message = [](dialogs::MessageKind, HWND, const std::wstring&, const std::wstring&) { ++g_asked; };
        h.showText = [](HWND, const std::wstring&, const std::wstring&) { ++g_asked; };
        h.prompt = [](HWND, const std::wstring&, const std::wstring&, std::wstring&) {
            ++g_asked;
            return true;
        };
        h.chooseFont = [](HWND, std::wstring&, int&) {
            ++g_asked;
            return true;
        };
        return h;
    }();
    return hooks;
}

// One timed run: the command from its start to its return, and the longest wait of the window then and
// while the program's loop runs settleMs after it (drawing, the status bar, timers).
struct Timed {
    double seconds = 0;
    double longestMs = 0;
    int over = 0;
};

DWORD g_capMs = 120000;
DWORD g_settleMs = 300;

Timed TimeIt(Probe& probe, const char* kind, const char* name, const std::function<void()>& run) {
    probe.TakeLongestMs();
    AnswerFor(20);
    probe.TakeLongestMs();
    probe.Watch(g_capMs, [kind, name](double heldMs) {
        printf("held %s %s ms %.0f\n", kind, name, heldMs);
        fflush(stdout);
    });
    Timed timed;
    const auto start = Clock::now();
    run();
    timed.seconds = Seconds(start);
    RunLoopFor(g_settleMs);
    probe.Unwatch();
    timed.longestMs = probe.LongestMs();
    timed.over = probe.Over();
    return timed;
}

void PrintTimed(const char* kind, const char* name, const Timed& t) {
    printf("%s %s seconds %.3f longest_ms %.0f over250 %d", kind, name, t.seconds, t.longestMs, t.over);
}

// Whether the view stands where it stood: its main caret, its selections, its first visible line.
void PrintPlace(const ViewState& before, const ViewState& now) {
    const auto caret = [](const ViewState& s) {
        return s.selections.empty() ? int64_t{-1} : s.selections[static_cast<size_t>(s.mainSelection)].second;
    };
    printf(" caret %d selection %d top %d", caret(before) == caret(now) ? 1 : 0,
           before.selections == now.selections && before.rectangular == now.rectangular ? 1 : 0,
           before.firstLine == now.firstLine ? 1 : 0);
}

bool Listed(const std::vector<std::string>& only, std::string_view name) {
    if (only.empty()) return true;
    for (const std::string& o : only)
        if (o.ends_with('.') ? name.starts_with(o) : name == o) return true;
    return false;
}

// One row of the table: the command run from the setup, then its Undo and Redo when it changed the
// text, and for a command of a quarter of a second or more the same again with Esc in it.
void RunRow(Frame* frame, EditorView& view, Probe& probe, const Command& c, const char* rowName, Setup setup,
            uint64_t original) {
    probe.WatchRow(g_capMs * 5, rowName);
    view.Call(SCI_EMPTYUNDOBUFFER);
    if (c.id == cmd::FileSave) {
        // Something to save: a letter put in and taken out again.
        view.InsertText(0, "x");
        view.Call(SCI_DELETERANGE, 0, 1);
    }
    Prepare(view, setup);
    Pump();
    const uint64_t before = Fingerprint(view);
    const ViewState place = PlaceOf(view);
    const bool checked = frame->IsChecked(c.id);
    g_asked = 0;
    const Timed t = TimeIt(probe, "run", rowName, [&] { frame->RunCommand(static_cast<unsigned>(c.id)); });
    EditorView& v = frame->panes[frame->activePane].view;
    const uint64_t after = Fingerprint(v);
    const bool changed = after != before;
    const bool toggled = frame->IsChecked(c.id) != checked;
    PrintTimed("run", rowName, t);
    printf(" changed %d asked %d\n", changed ? 1 : 0, g_asked);
    fflush(stdout);
    if (toggled) {
        const Timed again = TimeIt(probe, "again", rowName, [&] { frame->RunCommand(static_cast<unsigned>(c.id)); });
        PrintTimed("again", rowName, again);
        printf("\n");
    }
    const bool undoable = changed && v.Call(SCI_CANUNDO);
    if (undoable) {
        const ViewState landed = PlaceOf(v);
        const Timed undo = TimeIt(probe, "undo", rowName, [&] { frame->RunCommand(cmd::EditUndo); });
        PrintTimed("undo", rowName, undo);
        printf(" text %d", Fingerprint(v) == before ? 1 : 0);
        PrintPlace(place, PlaceOf(v));
        printf("\n");
        const Timed redo = TimeIt(probe, "redo", rowName, [&] { frame->RunCommand(cmd::EditRedo); });
        PrintTimed("redo", rowName, redo);
        printf(" text %d", Fingerprint(v) == after ? 1 : 0);
        PrintPlace(landed, PlaceOf(v));
        printf("\n");
        frame->RunCommand(cmd::EditUndo);
    }
    if (!v.Call(SCI_GETALLLINESVISIBLE)) v.Call(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
    // Stopped with Esc four tenths of the way through: the time from the Esc to the end, and whether
    // the text and the view came back.
    if (t.seconds >= 0.25 && !toggled && &v == &view) {
        view.Call(SCI_EMPTYUNDOBUFFER);
        Prepare(view, setup);
        Pump();
        const ViewState stood = PlaceOf(view);
        const uint64_t was = Fingerprint(view);
        const DWORD delay = static_cast<DWORD>(std::max(50.0, t.seconds * 400));
        EscWhileLanding esc(view.hwnd, delay, false);
        const Timed stopped = TimeIt(probe, "esc", rowName, [&] { frame->RunCommand(static_cast<unsigned>(c.id)); });
        const auto end = Clock::now() - std::chrono::milliseconds(g_settleMs);
        esc.Stop();
        const bool back = Fingerprint(view) == was;
        if (const char* why = WhyNotStoppable(c.name)) {
            // Not stopped by design: whether the window answered and nothing was lost.
            printf("unstoppable %s longest_ms %.0f over250 %d text %d", rowName, stopped.longestMs, stopped.over,
                   back ? 1 : 0);
            if (c.id == cmd::FileSave) {
                std::string saved;
                const Document* doc = frame->ActiveDoc();
                printf(" saved %d", doc && ReadWholeFile(doc->path, saved) && FingerprintOf(saved) == was ? 1 : 0);
            }
            printf(" why %s\n", why);
        } else if (!esc.Pressed() || esc.At() > end) {
            printf("esc %s ended_before_esc 1 text %d\n", rowName, back ? 1 : 0);
        } else {
            printf("esc %s esc_to_end_ms %.0f longest_ms %.0f over250 %d text %d", rowName,
                   std::chrono::duration<double, std::milli>(end - esc.At()).count(), stopped.longestMs,
                   stopped.over, back ? 1 : 0);
            PrintPlace(stood, PlaceOf(view));
            printf("\n");
        }
        if (!back && view.Call(SCI_CANUNDO)) view.Call(SCI_UNDO);
        if (!view.Call(SCI_GETALLLINESVISIBLE)) view.Call(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
    }
    if (Fingerprint(view) != original) printf("changed_for_good %s\n", rowName);
    fflush(stdout);
    probe.RowDone();
}

// Every row of the command table on the open document: "skip NAME WHY", or a "run" row (and "again"
// for a switch, run once more to turn it back), then for a change of the text its "undo" and "redo"
// rows, and for a command that took a quarter of a second or more an "esc" row: the command again with
// Esc pressed four tenths of the way through it.
int RunTable(Frame* frame, EditorView& view, const std::vector<std::string>& only, const std::string& from) {
    TheSearchOptions.what = "zq-not-there";  // Find Next looks through the whole text
    TheSearchOptions.matchCase = true;
    Probe probe(frame->hwnd, nullptr, 20);
    const uint64_t original = Fingerprint(view);
    // Wine's own floor: the whole text copied out and a changed copy put in, as any command changing it.
    if (from.empty() && Listed(only, "floor")) {
        Prepare(view, Setup::Caret);
        const Timed t = TimeIt(probe, "run", "floor", [&] { Floor(frame, view); });
        PrintTimed("floor", "-", t);
        printf("\n");
        view.Call(SCI_UNDO);
        view.Call(SCI_EMPTYUNDOBUFFER);
    }
    bool started = from.empty();
    for (const Command& c : CommandTable) {
        const std::string_view name(c.name);
        if (!started) {
            started = name == from;
            continue;
        }
        if (!Listed(only, name)) continue;
        printf("start %s\n", c.name);
        fflush(stdout);
        if (const char* why = WhyNotRun(c.name)) {
            printf("skip %s %s\n", c.name, why);
            continue;
        }
        RunRow(frame, view, probe, c, c.name, SetupOf(name), original);
        // The same command from other setups where its work differs with them.
        for (const Variant& variant : kVariants) {
            if (name != variant.name) continue;
            const std::string row = std::string(c.name) + "[" + variant.label + "]";
            RunRow(frame, view, probe, c, row.c_str(), variant.setup, original);
        }
    }
    printf("end\n");
    fflush(stdout);
    return 0;
}

// Runs the program's loop after a step was given to the window until it rests (for quietMs nothing it
// handles takes over 20 ms: a caret's blink and its paint do not count), at most mostMs: returns the
// seconds from `since` to the end of the last message the window took longer than that over (or to
// the first moment its queue was empty, when none).
double Settle(Clock::time_point since, DWORD quietMs, DWORD mostMs) {
    constexpr auto kLong = std::chrono::milliseconds(20);
    const auto end = since + std::chrono::milliseconds(mostMs);
    auto busyUntil = since;
    auto emptied = Clock::time_point{};
    for (auto quietSince = Clock::now(); Clock::now() < end && Clock::now() - quietSince < std::chrono::milliseconds(quietMs);) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (emptied == Clock::time_point{}) emptied = Clock::now();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        const auto began = Clock::now();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        const auto ended = Clock::now();
        if (ended - began > kLong) busyUntil = quietSince = ended;
    }
    const auto last = busyUntil > since ? busyUntil : (emptied == Clock::time_point{} ? Clock::now() : emptied);
    return std::chrono::duration<double>(last - since).count();
}

// A key as the keyboard gives it to the focused editor, with Ctrl held when asked: the thread's key
// state says so while the key is handled.
void SendKey(HWND editor, UINT key, bool ctrl) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    if (ctrl) {
        state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        SetKeyboardState(state);
    }
    SendMessageW(editor, WM_KEYDOWN, key, 1);
    if (const UINT ch = ctrl ? 0 : MapVirtualKeyW(key, MAPVK_VK_TO_CHAR); ch >= 'A' && ch <= 'Z')
        SendMessageW(editor, WM_CHAR, ch - 'A' + 'a', 1);
    SendMessageW(editor, WM_KEYUP, key, 0xC0000001);
    if (ctrl) {
        state[VK_CONTROL] = state[VK_LCONTROL] = 0;
        SetKeyboardState(state);
    }
}

// The steps of the "oneline" mode, each given to the window as the user gives it (a command chosen, keys
// typed into the editor) and then the program's loop run until the window rests.
int OneLineSteps(const std::wstring& file, const std::vector<std::wstring>& steps) {
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    ShowWindow(frame->hwnd, SW_SHOWNORMAL);
    Settle(Clock::now(), 300, 5000);
    Probe probe(frame->hwnd);
    AnswerFor(60);
    auto post = [&](int id) { PostMessageW(frame->hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); };
    Document* big = nullptr;
    for (const std::wstring& step : steps) {
        EditorView& view = frame->panes[frame->activePane].view;
        const std::string name = ToUtf8(step);
        if (name == "tab") {
            // Away to another tab first, unmeasured; then back.
            frame->ShowDoc(TheApp.NewUntitled(), true, 0, true);
            Settle(Clock::now(), 300, 60000);
        }
        probe.TakeLongestMs();
        const auto start = Clock::now();
        if (name == "show") {
            std::wstring error;
            OpenOptions options;
            options.noLargeFile = true;
            std::unique_ptr<Document> opened = Document::Open(FullPath(file), options, error);
            if (!opened) {
                fwprintf(stderr, L"open failed: %ls\n", error.c_str());
                return 1;
            }
            fprintf(stderr, "opened %.3f\n", Seconds(start));
            big = TheApp.AddDoc(std::move(opened));
            frame->ShowDoc(big, true, -1, true);
            fprintf(stderr, "shown %.3f technology %d\n", Seconds(start), (int)frame->panes[0].view.Call(SCI_GETTECHNOLOGY));
        } else if (name == "wrap" || name == "unwrap") {
            post(cmd::ViewWordWrap);
        } else if (name == "split" || name == "unsplit") {
            post(cmd::ViewSplit);
        } else if (name == "tab") {
            frame->ActivateTab(0, frame->TabIndexOf(0, big), true);
        } else if (name == "layout") {
            // The control's own layout of the whole line, as it makes it for a line it cannot place by
            // arithmetic: every layout dropped (as a change of the view's settings drops them), then the
            // line's end asked for.
            view.Call(SCI_SETVIEWEOL, 1);
            view.Call(SCI_SETVIEWEOL, 0);
            view.Call(SCI_POINTXFROMPOSITION, 0, view.Call(SCI_GETLINEENDPOSITION, view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS))));
        } else if (name == "end") {
            SendKey(view.hwnd, VK_END, true);
        } else if (name == "home") {
            SendKey(view.hwnd, VK_HOME, true);
        } else if (name == "type") {
            SendKey(view.hwnd, 'X', false);
        } else if (name == "undo") {
            post(cmd::EditUndo);
        } else if (name == "redo") {
            post(cmd::EditRedo);
        } else if (name == "mark") {
            view.SetSel(1, 1);
            post(cmd::MarkStyle1);
        } else if (name == "upper") {
            view.Call(SCI_SELECTALL);
            post(cmd::CaseUpper);
        } else if (name == "base64") {
            post(cmd::CodeBase64Encode);
        } else if (name == "hex") {
            post(cmd::CodeHexEncode);
        } else if (name == "minify") {
            post(cmd::FormatJsonMinify);
        } else if (name == "replace") {
            TheSearchOptions.what.assign(1, 'a');
            TheSearchOptions.with.assign(1, 'A');
            TheSearchOptions.matchCase = true;
            int64_t stop = -1;
            ReplaceAllInView(view, false, stop);
        } else {
            fwprintf(stderr, L"no step %ls\n", step.c_str());
            return 2;
        }
        const double seconds = Settle(start, 500, 600000);
        printf("step %s seconds %.3f unanswered_ms %.0f length %lld\n", name.c_str(), seconds, probe.TakeLongestMs(),
               static_cast<long long>(frame->panes[frame->activePane].view.Call(SCI_GETLENGTH)));
        fflush(stdout);
    }
    probe.Stop();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"oneline") {
        OleInitialize(nullptr);
        Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
        ResetSettings();
        SetThemeName(L"Light");
        TheSettings.DetectChanges = false;
        TheSettings.LspEnabled = false;
        if (const char* render = std::getenv("TEXT_COMMANDS_BENCH_RENDER")) TheSettings.Render = std::atoi(render);
        // A blinking caret has the window draw twice a second: the steps' ends are judged by its rest.
        TheSettings.CaretBlink = false;
        RegisterFeatures(Features());
        StartFeatures();
        Languages::Load();
        dialogs::SetHooksForTests(&Hooks());
        const int status = OneLineSteps(argv[2], std::vector<std::wstring>(argv + 3, argv + argc));
        fflush(stdout);
        ExitProcess(static_cast<UINT>(status));
    }
    if (argc < 3) {
        fwprintf(stderr, L"usage: text_commands_bench COMMAND FILE [OUT [reader|walker|peeker]] | table FILE [only NAMES] [from NAME] [cap S]\n");
        return 2;
    }
    const bool withReader = argc > 4 && std::wstring(argv[4]) == L"reader";
    const bool withWalker = argc > 4 && std::wstring(argv[4]) == L"walker";
    const bool withPeeker = argc > 4 && std::wstring(argv[4]) == L"peeker";
    const std::wstring escMode = argc > 5 ? argv[4] : L"";
    // A stop while the work runs or while the result goes in, with the wait after the stop measured.
    const bool withStop = escMode == L"escwork" || escMode == L"escland";
    const bool withEsc = escMode == L"esc" || withStop;
    const DWORD settleMs = escMode == L"settle" ? static_cast<DWORD>(_wtoi(argv[5])) : 0;
    // Undo and Redo after the command, or Undo stopped by Esc.
    const bool withUndo = argc > 4 && (std::wstring(argv[4]) == L"undo" || std::wstring(argv[4]) == L"undoesc");
    const DWORD undoEscMs = withUndo && argc > 5 ? static_cast<DWORD>(_wtoi(argv[5])) : 0;
    const std::string name = ToUtf8(argv[1]);
    const BenchCommand* command = nullptr;
    for (const BenchCommand& c : kCommands)
        if (name == c.name) command = &c;
    // The command table walked: "table FILE [only NAME,NAME...] [from NAME] [cap SECONDS] [settle MS]".
    const bool table = name == "table";
    std::vector<std::string> only;
    std::string from;
    for (int i = 3; table && i + 1 < argc; i += 2) {
        const std::wstring key = argv[i];
        const std::string value = ToUtf8(argv[i + 1]);
        if (key == L"only") {
            for (size_t at = 0; at <= value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                if (comma > at) only.push_back(value.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (key == L"from") {
            from = value;
        } else if (key == L"settle") {
            g_settleMs = static_cast<DWORD>(_wtoi(argv[i + 1]));
        } else if (key == L"cap") {
            g_capMs = static_cast<DWORD>(_wtoi(argv[i + 1]) * 1000);
        }
    }
    if (!command && !table) {
        fwprintf(stderr, L"no command %ls\n", argv[1]);
        return 2;
    }
    OleInitialize(nullptr);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.DetectChanges = false;
    TheSettings.LspEnabled = false;
    RegisterFeatures(Features());
    StartFeatures();
    Languages::Load();
    dialogs::SetHooksForTests(table ? &TableHooks() : &Hooks());
    // A window of Advanced mode, or with TEXT_COMMANDS_BENCH_MODE=simple the window a new user has
    // (Simple mode, long lines wrapped).
    const char* mode = std::getenv("TEXT_COMMANDS_BENCH_MODE");
    // The table's rows run in a window of Expert mode, which offers every command.
    Frame* frame = TheApp.NewFrame(table ? UiMode::Expert
                                         : mode && std::string(mode) == "simple" ? UiMode::Simple : UiMode::Advanced);
    if (!frame) return 1;
    // The file opened as the user opens it: read in pieces into the editing control, which leaves the
    // room for growth it leaves after any text that came in pieces.
    std::wstring error;
    OpenOptions options;
    options.noLargeFile = true;
    std::unique_ptr<Document> opened = Document::Open(FullPath(argv[2]), options, error);
    if (!opened) {
        fwprintf(stderr, L"open failed: %ls\n", error.c_str());
        return 1;
    }
    frame->ShowDoc(TheApp.AddDoc(std::move(opened)), true, -1, false);
    EditorView& view = frame->panes[frame->activePane].view;
    const size_t docBytes = static_cast<size_t>(view.Call(SCI_GETLENGTH));
    view.Call(SCI_EMPTYUNDOBUFFER);
    view.Call(SCI_SETEOLMODE, SC_EOL_LF);
    view.SetSel(0, 0);
    if (name == "save") {
        // A change made and undone: the document counts as changed, its text as the file's.
        view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("x"));
        view.Call(SCI_DELETERANGE, 0, 1);
    }
    // The program's clipboard listener, which reads what is copied.
    if (name.starts_with("copy") && CreateIpcWindow(TheApp, GetModuleHandleW(nullptr)))
        AddClipboardFormatListener(TheApp.ipcWindow);
    const uint64_t beforeHash = withUndo ? TextHash(view) : 0;
    Pump();

    // Find All finds the Find Results panel shown, as after an earlier search (its first showing makes its
    // window, which is no part of the search); for "findallagain" holding the lines of that search.
    if (name.starts_with("findall")) {
        FindResultsPanelOf(frame, true);
        if (name == "findallagain") {
            const char* held = std::getenv("TEXT_COMMANDS_BENCH_HELD");
            FillFindResults(frame, held ? std::atoi(held) : 200000);
        }
        Pump();
    }
    if (table) {
        const int code = RunTable(frame, view, only, from);
        dialogs::SetHooksForTests(nullptr);
        ExitProcess(static_cast<UINT>(code));
    }
    const size_t rest = WorkingSet();
    Probe probe(frame->hwnd, view.hwnd, withStop ? 50 : 20);
    std::unique_ptr<Reader> reader;
    if (withReader) reader = std::make_unique<Reader>(frame->hwnd, view.hwnd, frame->statusBar.hwnd);
    std::unique_ptr<Walker> walker;
    if (withWalker) walker = std::make_unique<Walker>(frame->hwnd);
    std::unique_ptr<Peeker> peeker;
    if (withPeeker) peeker = std::make_unique<Peeker>(frame->hwnd);
    std::unique_ptr<EscWhileLanding> esc;
    if (withEsc && !withUndo)
        esc = std::make_unique<EscWhileLanding>(view.hwnd, static_cast<DWORD>(_wtoi(argv[5])), escMode != L"escwork");
    // Uppercase works on the selection it makes: the place it must keep is that one.
    if (name == "upper") view.Call(SCI_SELECTALL);
    const ViewState stood = PlaceOf(view);
    AnswerFor(60);  // the probe's first answers
    const auto start = Clock::now();
    command->run(frame, view);
    const double seconds = Seconds(start);
    const auto end = Clock::now();
    if (settleMs) RunLoopFor(settleMs);
    if (esc) {
        esc->Stop();
        if (!esc->Pressed()) {
            fwprintf(stderr, L"the result went in before Esc was pressed\n");
            return 1;
        }
        printf("esc_at %.3f\nesc_to_end_ms %.0f\n", std::chrono::duration<double>(esc->At() - start).count(),
               std::chrono::duration<double, std::milli>(end - esc->At()).count());
        if (withStop) printf("place_kept %d\n", PlaceOf(view) == stood ? 1 : 0);
    }
    const int reads = reader ? reader->Reads() : peeker ? peeker->Reads() : 0;
    const int walks = walker ? walker->Walks() : 0;
    const int calls = walker ? walker->Calls() : 0;
    AnswerFor(60);
    // The longest wait while the command ran; after a stop, what the window does next (the text taken
    // back drawn among it) is waited for as well.
    const double unanswered = probe.LongestMs();
    const double unansweredAt = probe.LongestAt(start);
    if (withStop) {
        probe.TakeLongestMs();
        RunLoopFor(3000);
        printf("after_unanswered_ms %.0f\n", probe.LongestMs());
    }
    probe.Stop();
    if (reader) reader->Stop();
    if (peeker) peeker->Stop();
    if (walker) walker->Stop();
    const size_t resultBytes = static_cast<size_t>(view.Call(SCI_GETLENGTH));
    printf("landing_at %.3f\n", probe.LandingAt(start));
    printf("seconds %.3f\nunanswered_ms %.0f\nunanswered_at %.3f\ndoc_bytes %zu\nrest_bytes %zu\npeak_bytes %zu\nresult_bytes %zu\n", seconds,
           unanswered, unansweredAt, docBytes, rest, probe.Peak(), resultBytes);
    if (reader) printf("reads %d\nlongest_read_ms %.0f\n", reads, reader->LongestReadMs());
    if (peeker) printf("reads %d\nlongest_read_ms %.0f\n", reads, peeker->LongestReadMs());
    if (walker)
        printf("reads %d\nlongest_read_ms %.0f\ncalls %d\nnodes %d\nlongest_value %zu\nlongest_text %zu\n", walks,
               walker->LongestWalkMs(), calls, walker->Nodes(), walker->LongestValue(), walker->LongestText());
    if (name.starts_with("findall")) printf("notice %s\n", ToUtf8(frame->noticeText).c_str());
    if (esc) printf("can_undo %d\ncan_redo %d\nmodified %d\n", static_cast<int>(view.Call(SCI_CANUNDO)),
                    static_cast<int>(view.Call(SCI_CANREDO)), static_cast<int>(view.Call(SCI_GETMODIFY)));
    if (withUndo) {
        // Undo of the command, and Redo of it, as the user gives them, each followed by the program's loop.
        RunLoopFor(1000);
        const uint64_t afterHash = TextHash(view);
        const ViewState after = PlaceOf(view);
        auto timed = [&](int id, const char* what, DWORD escMs) {
            Probe stepProbe(frame->hwnd);
            AnswerFor(60);
            std::unique_ptr<EscWhileLanding> stop;
            if (escMs) stop = std::make_unique<EscWhileLanding>(view.hwnd, escMs, false);
            const auto began = Clock::now();
            frame->RunCommand(id);
            const auto ended = Clock::now();
            printf("%s_seconds %.3f\n", what, std::chrono::duration<double>(ended - began).count());
            if (stop) {
                stop->Stop();
                printf("%s_esc_to_end_ms %.0f\n", what,
                       stop->Pressed() ? std::chrono::duration<double, std::milli>(ended - stop->At()).count() : -1.0);
            }
            RunLoopFor(1500);
            stepProbe.Stop();
            printf("%s_unanswered_ms %.0f\n", what, stepProbe.LongestMs());
        };
        timed(cmd::EditUndo, "undo", undoEscMs);
        if (undoEscMs) {
            printf("undo_esc_kept %d\n", TextHash(view) == afterHash && PlaceOf(view) == after &&
                                             view.Call(SCI_CANUNDO) && !view.Call(SCI_CANREDO) ? 1 : 0);
        } else {
            printf("undo_text %d\nundo_place %d\n", TextHash(view) == beforeHash ? 1 : 0, PlaceOf(view) == stood ? 1 : 0);
            timed(cmd::EditRedo, "redo", 0);
            printf("redo_text %d\nredo_place %d\n", TextHash(view) == afterHash ? 1 : 0, PlaceOf(view) == after ? 1 : 0);
        }
    }
    if (argc > 3 && name.starts_with("copy")) {
        const std::string copied = ToUtf8(ClipboardText(frame->hwnd));
        printf("copied_bytes %zu\n", copied.size());
        WriteFile(FullPath(argv[3]), copied.data(), copied.size());
    } else if (argc > 3 && name != "save") {
        const char* text = reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER));
        WriteFile(FullPath(argv[3]), text, resultBytes);
    }
    if (name == "save") printf("modified %d\n", static_cast<int>(view.Call(SCI_GETMODIFY)));
    if (name.starts_with("replace")) {
        Pump();
        Probe undoProbe(frame->hwnd);
        AnswerFor(60);
        const auto undoStart = Clock::now();
        frame->RunCommand(cmd::EditUndo);
        const double undoSeconds = Seconds(undoStart);
        AnswerFor(60);
        undoProbe.Stop();
        printf("undo_seconds %.3f\nundo_unanswered_ms %.0f\nundone_bytes %lld\n", undoSeconds, undoProbe.LongestMs(),
               static_cast<long long>(view.Call(SCI_GETLENGTH)));
    }
    fflush(stdout);
    dialogs::SetHooksForTests(nullptr);
    // The process ends here: tearing down a window of hundreds of MiB takes seconds and measures nothing.
    ExitProcess(0);
}
