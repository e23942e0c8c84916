// What long work on the window's thread (a running script, a macro played many times) does to stay
// stoppable without handing the window back: it looks at the message queue now and then, answering what
// other threads and programs ask (AnswerOutside: screen readers among them) and dispatching nothing else.
// Esc stops the work; a window asked to close (its close message, its close command or button,
// Alt+F4) or the program asked to quit stops it too, and the request does its work once the work has
// ended; every other key, click and command given meanwhile is kept and carried out, in its order,
// after the work (base/HeldInput.h). The work holds a held::Work while it runs. The clock of every limit and look of such work is a seam for tests.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

class WindowHost;

enum class QueueStop { None, Esc, Closing };

// Milliseconds: GetTickCount64, or the clock a test gave.
uint64_t WorkClock();
// Tests: the clock of long work (null: GetTickCount64).
void SetWorkClockForTests(uint64_t (*clock)());

// Looks at the queue once: what other threads and programs ask is answered, what the user gave is taken
// (Esc answered, the rest kept, closes among it: held::TakeWaiting).
QueueStop LookAtQueue();

// A notice about the work in the window's status bar, painted at once: the window paints nothing else
// while the work goes on.
void ShowWorkNotice(WindowHost* frame, const std::wstring& text);
// Takes the notice back when the window still shows it.
void ClearWorkNotice(WindowHost* frame, const std::wstring& text);
