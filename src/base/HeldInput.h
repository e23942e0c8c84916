// What the user gives the window's thread while long work holds it (a text command waiting for its
// worker, a script, a macro, a search, a result going into the editor): keys, clicks and commands are
// kept in their order and carried out once the work has ended, as if given then. Kept keys, clicks and
// wheel turns go back into the system's input: each key reaches the window that has the focus when it
// comes (a dialog, the palette or a menu that a kept shortcut opened), modal loops that a kept key
// starts take the kept input after it, clicks keep their place among keys, and each comes back in the
// keyboard and with the gestures it was given in. Esc asks the work to stop; the program's main window,
// the program or the session asked to close asks it to stop too, and the close is carried out after it,
// with its questions. Every kind of long work on the window's thread shares this, and the program's
// message loop carries out what was kept before it waits again.
// User-interface thread only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace held {

// One piece of long work on this thread, while the object lives. Pieces nest (a macro plays a command
// that lands a result): a stop asked while an inner one runs is seen by the outer ones too.
class Work {
public:
    Work();
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    // Whether Esc or a close asked the work to stop since this piece began.
    bool StopAsked() const;
    // Whether a close asked it (Esc did not, or not only).
    bool CloseAsked() const;

private:
    uint64_t stopsAtStart_;
    uint64_t closesAtStart_;
};

// Whether long work runs on this thread: a Work lives.
bool Busy();

// Whether the message this thread is handling came from outside the work: it was dispatched while the work
// answered other threads and programs, or while the window's thread only waits for a worker. A command
// given that way waits for the end of the work rather than run inside it.
bool FromOutside();
// Marks the thread as only answering, for a scope: messages handled meanwhile come from outside.
class Answering {
public:
    Answering();
    ~Answering();
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;
};

// Asks the work under way to stop; closing: a close asked for it (the close itself is kept apart).
void AskStop(bool closing);
// How many times Esc or a close asked work to stop, and how many of those were closes, ever: work that
// began at one count sees any stop after it.
uint64_t Stops();
uint64_t Closes();

// What Take did with a message.
enum class Taken {
    Pass,  // not input, or input meant for the window given as own: to be handled now
    Kept,  // kept, to be carried out after the work
    Gone,  // Esc (the work asked to stop), or input that is not carried out (mouse moves)
};

// Sorts one message just removed from the queue while long work runs. Keys, mouse clicks (in a window
// or on its frame) and wheel turns, commands posted to the program's windows and close requests are
// kept; input meant for own (the progress dialog) passes, but for its keys, which are kept as any other.
// Esc asks the work to stop, and so does a close of the program's main window (Alt+F4 typed in it, its
// close box, a close posted to it); a dialog or tool window asked to close closes after the work, as on
// an idle program. Alt+F4 on own is its Cancel, as Esc is. Alt+F4 typed after kept input that can lead
// it elsewhere (a shortcut that opens a window) is a key like that input, carried out where it leads.
// Everything else passes.
Taken Take(const MSG& msg, HWND own = nullptr);

// Takes what the user gave that waits in the queue, for work that handles nothing else meanwhile (a
// script, a search, a result going in): input in its order (Esc asks the work to stop, the rest is
// kept) and the commands and close requests posted to the program's windows. Other posted messages,
// painting and timers stay in the queue.
void TakeWaiting();

// Keeps a message to be carried out after the work. A quit request (WM_QUIT, no window) is carried out
// as PostQuitMessage. Past 4096 kept presses (keys, clicks, wheel turns, commands) further presses are
// dropped, each with its release; the release of a kept press is always kept.
void Keep(const MSG& msg);
// Keeps a command for the window, as if posted to it.
void KeepCommand(HWND window, int id);
// Keeps the command that closes the program for the end of the session that the window was told of
// (and answered not now); DropSessionEnd forgets it again when the session does not end after all.
void KeepSessionEnd(HWND window, int id);
void DropSessionEnd();

// Whether anything is kept, or being carried out.
bool Any();

// Carries out what was kept, in order. Keys, clicks and wheel turns go back into the system's input
// (when a window of this thread is in front: never into another program), the input still waiting
// behind them, to be handled as typed: the first key where it was typed (when the focus went elsewhere
// meanwhile: to the owner of the progress dialog that closed, say), each in the keyboard it was given in
// (the modifiers down as then, left and right apart, keys held since before the work among them, the
// locks as then), each click at the time it was given,
// so that clicks spaced out stay single and a double-click stays one; afterwards the keys, buttons and
// locks are as the user's own (a button whose release went elsewhere is let go where the pointer is).
// Commands and closes, and keys a program posted rather than typed, go through run (the program's
// handling of a message from its queue) once the input before them was taken, a posted key to the
// window that has the focus then (if any). What cannot be carried out (its window is gone, another
// program is in front) is dropped; what was dropped, then or past the limit while the work ran, is told
// once: the warning beep, and tellDropped (when given) shows a word of it. Work that kept input starts
// keeps what comes meanwhile in its place. Nothing while long work runs.
void CarryOut(void (*run)(MSG& msg), void (*tellDropped)() = nullptr);

// Tests: replaces MessageBeep for the beep of a dropped message; null restores it.
void SetBeepForTests(void (*beep)(unsigned type));
// Tests: takes the kept key-down messages out of what is kept, in their order, leaving the rest.
std::vector<MSG> TakeKeptKeysForTests();

}  // namespace held
