// Case conversion of the selections: upper, lower, title, sentence, inverted and random case.
#pragma once
#include <string>
#include <string_view>

class EditorView;

namespace text {
// Case.Upper ... Case.Random (1069-1074) on every selection, or on the word at a single caret; all
// selections change in one undo step and stay selected over their new text.
void ChangeCase(EditorView& view, int id);

// The text in the case of the id; any other id gives it back unchanged. Upper and lower case follow
// the user's locale (linguistic casing); title, sentence, invert and random case go one UTF-16 unit
// at a time.
std::wstring ConvertCase(std::wstring text, int id);
// The same on UTF-8 text, a piece at a time; bytes that are not UTF-8 come back as they were.
std::string ConvertCaseUtf8(std::string_view text, int id);

// The text mapped by LCMapStringEx in the user's default locale with the flags; a mapping the system
// refuses gives the text back unchanged.
std::wstring MapString(const std::wstring& text, unsigned flags);

// Where upper and lower case come from: MapString unless a test puts another mapper in; null puts
// MapString back. Returns the mapper it replaces.
using CaseMapper = std::wstring (*)(const std::wstring& text, unsigned flags);
CaseMapper SetCaseMapper(CaseMapper mapper);
}  // namespace text
