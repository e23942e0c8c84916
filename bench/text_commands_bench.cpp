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
// With TEXT_COMMANDS_BENCH_MODE=simple the window is of Simple mode (lines wrapped), else of Advanced.
//   text_commands_bench COMMAND FILE OUT settle MS
//                                            After the command the program's loop runs for MS
//                                            milliseconds (drawing, the status bar, timers), the probe
//                                            still sending: "unanswered_ms" covers that time too.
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
#include "search/Search.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "shell/Frame.h"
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
    // The longest wait so far, the probe starting again from none.
    double TakeLongestMs() { return longestMs_.exchange(0); }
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
            SendMessageTimeoutW(self->window_, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double waited = Seconds(sent) * 1000;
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
    TheSearchOptions.with = "N";
    TheSearchOptions.matchCase = true;
    TheSearchOptions.mode = SearchMode::RegularExpression;
    int64_t stop = -1;
    ReplaceAllInView(v, false, stop);
    TheSearchOptions.mode = SearchMode::Normal;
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
         TheSearchOptions.what = "a";
         TheSearchOptions.with = "A";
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
            TheSearchOptions.what = "a";
            TheSearchOptions.with = "A";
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
        fwprintf(stderr, L"usage: text_commands_bench COMMAND FILE [OUT [reader|walker|peeker]]\n");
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
    const std::string name = ToUtf8(argv[1]);
    const BenchCommand* command = nullptr;
    for (const BenchCommand& c : kCommands)
        if (name == c.name) command = &c;
    if (!command) {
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
    dialogs::SetHooksForTests(&Hooks());
    // A window of Advanced mode, or with TEXT_COMMANDS_BENCH_MODE=simple the window a new user has
    // (Simple mode, long lines wrapped).
    const char* mode = std::getenv("TEXT_COMMANDS_BENCH_MODE");
    Frame* frame = TheApp.NewFrame(mode && std::string(mode) == "simple" ? UiMode::Simple : UiMode::Advanced);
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
    Pump();

    const size_t rest = WorkingSet();
    Probe probe(frame->hwnd, view.hwnd, withStop ? 50 : 20);
    std::unique_ptr<Reader> reader;
    if (withReader) reader = std::make_unique<Reader>(frame->hwnd, view.hwnd, frame->statusBar.hwnd);
    std::unique_ptr<Walker> walker;
    if (withWalker) walker = std::make_unique<Walker>(frame->hwnd);
    std::unique_ptr<Peeker> peeker;
    if (withPeeker) peeker = std::make_unique<Peeker>(frame->hwnd);
    std::unique_ptr<EscWhileLanding> esc;
    if (withEsc)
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
    if (esc) printf("can_undo %d\ncan_redo %d\nmodified %d\n", static_cast<int>(view.Call(SCI_CANUNDO)),
                    static_cast<int>(view.Call(SCI_CANREDO)), static_cast<int>(view.Call(SCI_GETMODIFY)));
    if (argc > 3) {
        const char* text = reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER));
        WriteFile(FullPath(argv[3]), text, resultBytes);
    }
    if (name.starts_with("replace")) {
        Pump();
        Probe undoProbe(frame->hwnd);
        AnswerFor(60);
        const auto undoStart = Clock::now();
        view.Call(SCI_UNDO);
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
