// What the tests of the Markdown editing commands share: before-and-after tables run on an editing
// control, with the selections written into the texts (support/MarkedText.h).
#pragma once
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <string>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "support/MarkedText.h"
#include "text/TextTestSupport.h"

namespace mdedittest {

struct EditCase {
    std::string name;
    std::string before;  // marked text
    std::string after;   // marked text
    int eolMode = SC_EOL_LF;
};

// Runs the command on each case's "before" and compares the text and selections with "after"; one
// Undo must then give the "before" text back exactly and leave nothing more to undo. A case has at
// least the fields of EditCase; `check` adds what a table checks besides.
template <typename Case, typename Command, typename Check>
void RunEditTable(EditorView& view, const std::vector<Case>& cases, Command&& command, Check&& check) {
    for (const Case& c : cases) {
        testsupport::SetMarked(view, c.before, c.eolMode);
        command(c);
        EXPECT_EQ(testsupport::ReadMarked(view), c.after) << c.name;
        check(c);
        view.Call(SCI_UNDO);
        EXPECT_EQ(texttest::TextOf(view), testsupport::ParseMarked(c.before).text) << c.name << ": after one undo";
        EXPECT_FALSE(view.Call(SCI_CANUNDO)) << c.name << ": more than one undo step";
    }
}

template <typename Case, typename Command>
void RunEditTable(EditorView& view, const std::vector<Case>& cases, Command&& command) {
    RunEditTable(view, cases, command, [](const Case&) {});
}

}  // namespace mdedittest
