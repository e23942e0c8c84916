// Number Lines and Add Prefix/Suffix, each with its small dialog.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EditorView;
class WindowHost;

namespace ted {
// Text.NumberLines (1208).
void NumberLinesDialog(WindowHost* frame, EditorView& view);
// Text.PrefixSuffix (1209).
void PrefixSuffixDialog(WindowHost* frame, EditorView& view);

// How Number Lines writes its numbers. The format is UTF-8 with its tabs already in place.
struct Numbering {
    int64_t start = 1;
    int64_t step = 1;
    int width = 0;
    bool zeros = false;
    std::string format = "{n}. ";
    bool skipBlank = false;
};
// The number in decimal, filled in front (a minus sign included) with zeros or spaces to the width.
std::string NumberText(int64_t number, int width, bool zeros);
// Each line given its number through the format; with skipBlank, lines of only white space keep
// their text and take no number.
void NumberLines(std::vector<std::string>& lines, const Numbering& numbering);
// The numbering of one run, a line at a time: writes the line with its number (or as it is) to out.
class LineNumberer {
public:
    explicit LineNumberer(const Numbering& numbering);
    void Write(std::string_view line, std::string& out);

private:
    Numbering numbering_;
    int64_t counter_;
    std::vector<std::string> pieces_;  // the format between its "{n}"s
};
// Each line between the prefix and the suffix; with skipEmpty, lines without any byte stay empty.
void AddPrefixSuffix(std::vector<std::string>& lines, std::string_view prefix, std::string_view suffix,
                     bool skipEmpty);
}  // namespace ted
