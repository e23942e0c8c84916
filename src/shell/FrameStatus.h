// The texts a window shows about its active document outside the editor: the title and the status
// bar's parts. The functions here compute them from plain values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Settings.h"
#include "shell/StatusBar.h"

// "*" when modified, the name, " [Read-Only]", the features' suffix (" [Recording]"), then " - Orvane".
std::wstring FrameTitle(bool modified, std::wstring_view name, bool readOnly, std::wstring_view suffix);
// The status bar's parts of a window of the mode, left to right, with empty texts.
std::vector<StatusBar::Part> StatusPartsFor(UiMode mode);
// "Ln %lld, Col %lld" for a 0-based line and column.
std::wstring PositionText(int64_t line, int64_t column);
// The selection part: a count of selections, else the characters and lines of one non-empty
// selection, else empty.
std::wstring SelectionText(int64_t selections, bool empty, int64_t characters, int64_t lines);
// "Length %s  Lines %s" with grouped numbers.
std::wstring LengthText(int64_t length, int64_t lines);
// The zoom in percent of the editor font size (tenths of a point) at a zoom level.
int ZoomPercent(int fontSize, int zoom);
std::wstring ZoomText(int fontSize, int zoom);
// "CRLF", "CR" or "LF" (any other mode gives "CRLF"), with "*" and a spoken text when mixed.
void LineEndingTexts(int eolMode, bool mixed, std::wstring& text, std::wstring& spoken);
// The mode's translated name followed by " ▾", and the name alone as the spoken text.
void ModeTexts(UiMode mode, std::wstring& text, std::wstring& spoken);
