#include "scripting/QueueWatch.h"

#include <windows.h>


#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "shell/Host.h"

namespace {

uint64_t (*g_workClock)() = nullptr;

}  // namespace

uint64_t WorkClock() { return g_workClock ? g_workClock() : GetTickCount64(); }

void SetWorkClockForTests(uint64_t (*clock)()) { g_workClock = clock; }

QueueStop LookAtQueue() {
    const uint64_t stops = held::Stops(), closes = held::Closes();
    // First: a close sent meanwhile is kept, asking the work to stop (held::AskStop); so is one posted
    // or given with the close box or Alt+F4, taken with what else the user gave.
    AnswerOutside();
    held::TakeWaiting();
    if (held::Closes() != closes) return QueueStop::Closing;
    return held::Stops() != stops ? QueueStop::Esc : QueueStop::None;
}

void ShowWorkNotice(WindowHost* frame, const std::wstring& text) {
    if (!frame || !host::Alive(frame)) return;
    frame->Notify(text, 600000);
    frame->PaintStatusNow();
}

void ClearWorkNotice(WindowHost* frame, const std::wstring& text) {
    if (frame && host::Alive(frame) && frame->NoticeText() == text) frame->Notify(L"", 0);
}
