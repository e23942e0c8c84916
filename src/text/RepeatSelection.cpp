/*
 * Replaces the selection with several copies of itself, a separator between each two.
 * RepeatSelection checks the selection, asks for count and separator, and lets RepeatText build
 * the whole text before a single ReplaceRange puts it in.
 */
#include "text/RepeatSelection.h"

#include "base/Translate.h"
#include "dialogs/Form.h"
#include "document/EditorView.h"
#include "shell/Host.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The dialog's last values, kept for the rest of the run.
int g_times = 2;
std::wstring g_separator;

}  // namespace

std::string RepeatText(std::string_view text, int times, std::string_view separator) {
    std::string out;
    // Also keeps a negative count from becoming a huge size in the cast below.
    if (times < 1) return out;
    // Counts one separator more than is written: "ab" three times with "," reserves 9 bytes for
    // the 8 of "ab,ab,ab".
    out.reserve((text.size() + separator.size()) * static_cast<size_t>(times));
    out.append(text);
    for (int i = 1; i < times; ++i) {
        out.append(separator);
        out.append(text);
    }
    return out;
}

void RepeatSelection(WindowHost* frame, EditorView& view) {
    if (view.SelectionEmpty()) {
        Notify(Tr(L"Select the text to repeat first."));
        return;
    }
    // The replacement below covers one start and one end, so several selections are refused.
    if (view.Call(SCI_GETSELECTIONS) >= 2) {
        Notify(Tr(L"Repeat Selection works on one selection at a time."));
        return;
    }
    dialogs::Form form(Tr(L"Repeat Selection"), 380);
    form.AddNumber(Tr(L"Times"), &g_times, 1, 100000);
    form.AddEdit(Tr(L"Separator"), &g_separator);
    form.AddNote(Tr(L"Use \\n for a line break and \\t for a tab."));
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    const std::string separator = TypedText(g_separator, view.EolText());
    text::ReplaceRange(view, view.Call(SCI_GETSELECTIONSTART), view.Call(SCI_GETSELECTIONEND),
                       RepeatText(view.SelText(), g_times, separator), true);
}

}  // namespace ted
