// What other programs read of an editing control through its window messages and its accessible object:
// the editor's whole text by the messages' contract, at a cost bounded by what each read gives.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// From now until the control is destroyed:
// - WM_GETTEXTLENGTH answers the document's whole length in UTF-16 code units, counted once and then
//   kept as the document changes (control::WindowTextLength), and WM_GETTEXT as much of the text as the
//   caller's buffer holds, read where the control keeps it (its gap stays where it is), never half a
//   surrogate pair, converted only that far. The control itself copied and converted the whole document
//   at every read, however small the buffer.
// - WM_GETOBJECT's client object is the program's own: the name given, the role of editable text and no
//   value. The system's proxy took its name from the window text, so that a tool walking the window read
//   the document at every node.
void AnswerForTheEditor(HWND control, std::wstring name);

// Test seam: the bytes the window text's conversions and counts looked at so far.
uint64_t WindowTextBytesLookedAtForTests();

// UTF-8 turned into UTF-16 as the window text gives it: each valid sequence as its code units, each byte
// outside one as U+FFFD. Fed in pieces, which may cut a sequence; without `out` it only counts.
class Utf16Writer {
public:
    // Writes at most `room` code units to `out` (null: counts them all).
    Utf16Writer(wchar_t* out, size_t room) : out_(out), room_(out ? room : SIZE_MAX) {}
    // Takes the next piece; `last` says no piece follows, so an unfinished sequence at its end is bytes
    // outside a sequence. Once the room is full the rest is not looked at.
    void Feed(std::string_view bytes, bool last);
    size_t Units() const { return units_; }

private:
    // Decodes from the start until the position `until` (or the end); returns where it stopped.
    size_t Walk(std::string_view bytes, bool last, size_t until);
    size_t WalkOver(std::string_view bytes, bool last, size_t until);
    void Put(uint32_t codePoint);

    wchar_t* out_;
    size_t room_;
    size_t units_ = 0;
    bool full_ = false;
    std::string carry_;  // an unfinished sequence at the end of the last piece
};
