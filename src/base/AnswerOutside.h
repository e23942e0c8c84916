// What a window's thread does for other threads and programs while long work holds it away from its
// message loop (a script, a macro, a search, a command waiting for its worker): it answers them, and
// nothing else. Those are the messages sent to the thread's windows (a window asked whether it answers,
// a screen reader's WM_GETOBJECT) and the calls that COM brings into the thread's apartment, which arrive
// as messages posted to COM's own hidden window (every IAccessible call a screen reader makes after
// WM_GETOBJECT). Input, painting and the program's own posted messages stay in the queue, in their order.
#pragma once
#include <cstdint>
#include <functional>

// Answers what waits. A screen reader's one read is a row of calls, each made once the one before was
// answered: after answering something this goes on answering while more comes within a few tens of
// milliseconds, so that a whole read completes within a call or a few; the waits for more add up to a
// tenth of the time the thread worked between them at most (50 ms in hand at the most, none at the
// start of a piece of work, after the thread answered nothing for a second), so a reader that asks again
// and again costs the work little, a short piece of work too. Returns at once when nothing waits, and
// when all it answered were pings (WM_NULL: a program asking whether the window answers), which nothing
// follows.
// What it handles comes from outside the work (held::FromOutside). Safe to call from the message
// handlers it runs (it does nothing there).
void AnswerOutside();

// Waits for the handle (a thread, an event) to be signalled, answering meanwhile what AnswerOutside
// answers as it comes. For a short piece of work the window's thread hands to a worker and must wait for.
void AnswerOutsideUntil(void* handle);

// Gives a step to the thread that runs AnswerOutsideWhile, and waits until it ran there.
using OnWaitingThread = std::function<void(const std::function<void()>& step)>;
// Runs work on a worker while the calling thread answers as AnswerOutsideUntil does, and returns once it
// is done; an exception the work throws comes out here. A step that must run on the calling thread (a
// call into a window or control that thread owns) goes there through the OnWaitingThread the work is
// given, the worker waiting for it (an exception the step throws comes out in the work). Without a
// worker all of it runs on the calling thread.
void AnswerOutsideWhile(const std::function<void(const OnWaitingThread&)>& work);

// Answers only the calls COM brings, in the same way: for a handler of the window's own posted messages,
// which are queued behind what the program itself posts (a flood of them holds the calls back) while
// the messages sent to the window reach it from its message loop before anything posted. Those sent
// ones are left there: a close or the session's end carried out inside the handler would take its
// window away under it.
void AnswerComCalls();

// Tests: the millisecond clock by which the thread's pauses and its work between answers are told
// (null: GetTickCount64); the waits for a read's next call keep the real one.
void SetAnswerOutsideClockForTests(uint64_t (*clock)());
