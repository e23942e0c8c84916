// The shape of the text commands' and text tools' tables: each row hands a run of command ids to
// one handler.
#pragma once
#include <cstddef>

class EditorView;
class WindowHost;

namespace text {

struct CommandRow {
    int first;
    int last;
    void (*run)(WindowHost* frame, EditorView& view, int id);
};

// Runs the id through the row that holds it; false when no row does.
template <size_t N>
bool RunRow(const CommandRow (&rows)[N], WindowHost* frame, EditorView& view, int id) {
    for (const CommandRow& row : rows) {
        if (id < row.first || id > row.last) continue;
        row.run(frame, view, id);
        return true;
    }
    return false;
}

}  // namespace text
