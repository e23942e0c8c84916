// The Filter Lines dialog: lines that contain a text or match an expression kept or removed, in
// place or into a new untitled document.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Regex.h"

class EditorView;
class WindowHost;

namespace ted {
// Text.Filter (1207).
void FilterDialog(WindowHost* frame, EditorView& view);

// What a line must hold to match: a regular expression found anywhere in it, or else the needle
// (already lower-cased unless matching case).
struct LineTest {
    std::shared_ptr<const regex::Pattern> pattern;
    std::shared_ptr<const regex::Pattern> pattern8;  // the same for UTF-8 lines
    std::wstring needle;
    std::string needle8;  // the needle in UTF-8
    bool matchCase = false;
};
// The test for the typed text; null pattern and an error when the expression does not compile.
bool MakeLineTest(const std::wstring& typed, bool isRegex, bool matchCase, LineTest& test);

// The outcome of one filter run over a line list.
struct FilterCount {
    size_t lines = 0;        // the lines of the list
    size_t kept = 0;
    ptrdiff_t gaveUp = -1;   // the index of the line the expression gave up on, -1 when none
};
// Keeps the matching lines (keepMatching) or the others, in order. When the expression gives up on
// a line, the list stays as it was and gaveUp says where.
FilterCount FilterLineList(std::vector<std::string>& lines, const LineTest& test, bool keepMatching);
FilterCount FilterLineList(std::vector<std::string_view>& lines, const LineTest& test, bool keepMatching);
}  // namespace ted
