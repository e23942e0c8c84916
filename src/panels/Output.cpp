#include "panels/Output.h"

#include <shlwapi.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "base/DarkMode.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "document/LexerStyles.h"
#include "panels/FindResults.h"
#include "shell/App.h"
#include "shell/Host.h"

const Language* OutputLanguage() {
    static const std::unique_ptr<Language> language = [] {
        std::unique_ptr<Language> made = NewLanguage();
        made->id = "errorlist";
        made->displayName = L"Output";
        made->lexer = "errorlist";
        made->lexerStyles = FindLexerStyles("errorlist");
        return made;
    }();
    return language.get();
}

namespace output {

namespace {

// Group 1 is the path, group 2 the line and group 3 (where there is one) the column.
constexpr std::array<const wchar_t*, 4> kShapes = {
    LR"re(^\s*([^()\r\n]+?)\((\d+)(?:,(\d+))?\)\s*:)re",
    LR"re(File "([^"]+)", line (\d+))re",
    LR"re(at (?:[^(]+ \()?((?:[A-Za-z]:)?[^:()]+):(\d+):(\d+))re",
    LR"re(^\s*((?:[A-Za-z]:)?[^:*?"<>|\r\n]+?):(\d+)(?::(\d+))?)re",
};

// Compiled once for the whole run; a shape that does not compile (never expected) is skipped.
const std::array<std::shared_ptr<const regex::Pattern>, 4>& Patterns() {
    static const std::array<std::shared_ptr<const regex::Pattern>, 4> patterns = [] {
        std::array<std::shared_ptr<const regex::Pattern>, 4> made;
        for (size_t i = 0; i < kShapes.size(); ++i) made[i] = regex::Pattern::Compile(std::wstring_view(kShapes[i]), {});
        return made;
    }();
    return patterns;
}

// The leading ASCII digits of a group as a number (saturating); 0 when it took no part.
int NumberOf(std::wstring_view line, const regex::Span& span) {
    if (!span.Matched()) return 0;
    long long value = 0;
    for (auto i = static_cast<size_t>(span.start); i < static_cast<size_t>(span.end); ++i) {
        const wchar_t c = line[i];
        if (c < L'0' || c > L'9') break;
        value = std::min<long long>(value * 10 + (c - L'0'), INT_MAX);
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<Location> FindLocation(std::wstring_view line, const std::wstring& baseFolder) {
    const auto& patterns = Patterns();
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!patterns[i]) continue;
        regex::Matcher matcher(patterns[i]);
        // An expression that gave up on a pathological line counts as no match.
        if (matcher.Find(line) != regex::Result::Match) continue;
        const regex::Span pathSpan = matcher.Group(1);
        std::wstring path = pathSpan.Matched()
                                ? Trim(line.substr(static_cast<size_t>(pathSpan.start), pathSpan.Length()))
                                : std::wstring();
        if (path.empty()) continue;
        if (PathIsRelativeW(path.c_str()) && !baseFolder.empty()) path = JoinPath(baseFolder, path);
        if (!FileExists(path)) continue;
        Location found;
        found.path = FullPath(path);
        found.line = NumberOf(line, matcher.Group(2));
        found.column = matcher.GroupCount() >= 3 ? NumberOf(line, matcher.Group(3)) : 0;
        found.shape = static_cast<int>(i) + 1;
        return found;
    }
    return std::nullopt;
}

}  // namespace output

// ---- The panel ----

bool OutputPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    if (!InitPanelView(view, hwnd, false)) return false;
    if (!view.doc) view.languageOverride = OutputLanguage();
    view.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(MakeLexer("errorlist")));
    view.Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>("lexer.errorlist.value.separate"), reinterpret_cast<sptr_t>("1"));
    view.Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>("lexer.errorlist.escape.sequences"), reinterpret_cast<sptr_t>("1"));
    view.Restyle(true);
    return true;
}

void OutputPanel::ThemeChanged() {
    SetExplorerTheme(view.hwnd, CurrentTheme().dark);
    view.Restyle(true);
}

void OutputPanel::Focus() {
    if (view.hwnd) SetFocus(view.hwnd);
}

void OutputPanel::Layout(int width, int height) {
    if (view.hwnd) MoveWindow(view.hwnd, 0, 0, width, height, TRUE);
}

LRESULT OutputPanel::OnNotify(NMHDR* header) {
    if (!header || header->hwndFrom != view.hwnd || header->code != SCN_DOUBLECLICK) return 0;
    const auto* notification = reinterpret_cast<SCNotification*>(header);
    OpenLocation(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(notification->position)));
    return 0;
}

void OutputPanel::Append(std::string_view text) {
    if (text.empty() || !view.hwnd) return;
    const int64_t caretLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    const int64_t lines = view.Call(SCI_GETLINECOUNT);
    // Left to itself the view grows its text and style buffers by a sixth to a third at a time, and
    // each time copies both into new memory that it clears first: a tool's long output spent most of
    // its run there. Asking for half as much again as is needed copies a long output a few times.
    const int64_t needed = view.Call(SCI_GETLENGTH) + static_cast<int64_t>(text.size());
    if (needed > room) {
        room = needed + needed / 2;
        view.Call(SCI_ALLOCATE, static_cast<uptr_t>(room));
        // Memory for the extra half may be missing where the text itself still fits.
        if (view.Call(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
            view.Call(SCI_SETSTATUS, SC_STATUS_OK);
            room = needed;
        }
    }
    view.Call(SCI_SETREADONLY, 0);
    view.Call(SCI_APPENDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    view.Call(SCI_SETREADONLY, 1);
    if (caretLine >= lines - 2) {
        view.Call(SCI_GOTOPOS, static_cast<uptr_t>(view.Call(SCI_GETLENGTH)));
        view.Call(SCI_SCROLLCARET);
    }
}

void OutputPanel::OpenLocation(int64_t line) {
    if (!frame || !view.hwnd || line < 0 || line >= view.Call(SCI_GETLINECOUNT)) return;
    const std::optional<output::Location> location = output::FindLocation(ToWide(view.LineText(line)), baseFolder);
    if (!location) return;
    // The window's own opening of a path: a project file becomes the window's project, an open
    // document is activated (a large file in the window that has it), any other file is read, and a
    // file that cannot be read is reported.
    WindowHost* owner = frame;
    owner->OpenPaths({location->path}, true);
    Document* doc = TheApp.FindDoc(location->path);
    if (!doc) return;
    WindowHost* target = nullptr;
    if (owner->HasDoc(doc)) {
        target = owner;
    } else {
        for (WindowHost* other : host::Windows())
            if (other->HasDoc(doc)) target = other;
    }
    if (!target || !target->Window()) return;
    SetForegroundWindow(target->Window());
    EditorView& editor = target->ActiveView();
    if (editor.doc != doc || !editor.hwnd) return;
    const int64_t docLine = std::max(location->line - 1, 0);
    editor.GoToLine(docLine);
    if (location->column >= 1) {
        // A tab counts as the columns it spans.
        const int64_t pos = editor.Call(SCI_FINDCOLUMN, static_cast<uptr_t>(docLine), location->column - 1);
        editor.SetSel(pos, pos);
        editor.ScrollCaret();
    }
    SetFocus(editor.hwnd);
}

// ---- The window's entry point ----

OutputPanel* OutputPanelOf(WindowHost* window, bool show) {
    return window ? dynamic_cast<OutputPanel*>(window->BottomPanel(kPanelOutput, show)) : nullptr;
}
