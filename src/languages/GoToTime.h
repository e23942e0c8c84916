// Search > Go to Time: the caret to the first line of a log whose time stamp is at or after a time the
// user types. Ordinary documents are searched by halving over their lines, documents in large-file
// mode through their LargeFile. Every stamp is rolled forward against the document's first one, so
// logs that pass midnight or New Year stay in order and stamps of another kind are ignored.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "languages/LogLines.h"

class EditorView;
class WindowHost;

namespace logs {

// Lines at the top of a document that decide whether it has times at all.
constexpr int64_t kTimesProbeLines = 64;
// How far above the caret the prompt looks for a time to offer.
constexpr int64_t kDefaultTimeLookBack = 200;

// The enabled state of Go to Time: the active document has a stamp in its first 64 lines. The answer
// is cached for one document until its text changes.
bool HasTimes(WindowHost* window);
// The typed time placed relative to the document's first time; none for text that is not a time.
std::optional<Stamp> ParseUserTime(std::wstring_view text, const Stamp& first);
// The prompt's accept check: the typed text (bound to the form's edit field) parsed against the first
// time into *result; refused input gets an error box over the form and keeps it open.
std::function<bool(HWND dialog)> CheckGoToTimeInput(const std::wstring* text, Stamp first,
                                                    std::optional<Stamp>* result);

// The first 256 bytes of a line of the view, without its line end.
std::string LineHead(EditorView& view, int64_t line);
// Where the halving search reads lines: the head of line n.
using LineHeads = std::function<std::string(int64_t line)>;
// The first line in [from, to) whose stamp rolls forward against the reference; out receives the
// rolled stamp. -1 when none does.
int64_t FindStampedLine(const LineHeads& heads, int64_t from, int64_t to, const Stamp& reference, Stamp& out);
int64_t FindStampedLine(EditorView& view, int64_t from, int64_t to, const Stamp& reference, Stamp& out);
// The first line in [first stamped line, last stamped line] whose rolled stamp is at or after the
// target, by halving; found receives its stamp. -1 when every stamp is earlier.
int64_t FindTimeLine(const LineHeads& heads, int64_t firstLine, int64_t lastLine, const Stamp& first,
                     const Stamp& target, Stamp& found);

// The command.
void GoToTime(WindowHost* window);

}  // namespace logs
