// The window's command runner: the mode gate, the feature modules in their order, macro recording
// around a command, the generated id ranges, the view switches and panels, the text commands, and
// last the window's own commands; and the checked and enabled states of commands.
#include <windows.h>

#include <scintilla/Scintilla.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

#include "base/HeldInput.h"
#include "base/IniFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "document/Styling.h"
#include "panels/PanelHost.h"
#include "shell/ShortcutsDialog.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameCommands.h"
#include "shell/SaveDialogs.h"
#include "shell/Session.h"

using namespace idrange;

namespace {

// Both ends count as inside, so neighbouring id ranges must not share a border value.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

// The features that took a command's macro step, told when the command has run, however it ends.
class CommandSteps {
public:
    CommandSteps() = default;
    // A copy would tell the same features a second time that the step has ended, so the object
    // cannot be copied.
    CommandSteps(const CommandSteps&) = delete;
    CommandSteps& operator=(const CommandSteps&) = delete;
    // Offers the command to the features in registry order and remembers those that answer true.
    // The others hear nothing from the destructor, so a feature must return true if it counts on
    // CommandStepEnded.
    void Take(WindowHost& window, int id, EditorView& view) {
        for (Feature* feature : Features().All())
            if (feature->CommandStep(window, id, view)) taken_.push_back(feature);
    }
    // Runs on each way out of RunCommand after the steps were taken, so the many early returns
    // there need no call of their own. The features are told in reverse, the last to take the step
    // being the first to end it.
    ~CommandSteps() {
        for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) (*it)->CommandStepEnded();
    }

private:
    // Plain pointers, not owned: the features belong to the registry and must still exist when the
    // command ends.
    std::vector<Feature*> taken_;
};

// Opens one path in the window and activates it; an error box when it cannot be opened.
void OpenOne(Frame* frame, const std::wstring& path) { frame->OpenPaths({path}, true); }

// The language is set first, because the status bar and toolbar are then refreshed from the new
// state.
void SetDocLanguage(Frame* frame, Document* doc, Language* language) {
    frame->SetLanguage(doc, language);
    frame->UpdateStatus();
    frame->UpdateToolBar();
}

void SetDocEol(Frame* frame, Document* doc, EditorView&, int eol) {
    frame->SetEol(doc, eol);
    frame->UpdateStatus();
}

// Sets the document's readOnly flag and tells every view that shows it.
void SetDocReadOnly(Document* doc, bool on) {
    // The flag belongs to the document, while the editor control has to be told for each view. One
    // document can be shown in both panes and in several windows, so all frames are walked; panes
    // showing another document, or having no editor window yet, are left alone.
    doc->readOnly = on;
    for (Frame* f : TheApp.frames)
        for (Frame::Pane& pane : f->panes)
            if (pane.view.doc == doc && pane.view.hwnd) pane.view.Call(SCI_SETREADONLY, on ? 1 : 0);
    TheApp.RefreshDoc(doc);
}

// The name a tab is sorted by, from the first of these that gives one: the title of a virtual
// document, the name from its source, the file name of its path, and last the untitled number, as
// in "Untitled 2".
std::wstring SortName(const Document* doc) {
    if (doc->isVirtual && !doc->title.empty()) return doc->title;
    // A source with an empty name does not end the search: the path and then the untitled number
    // still get their turn.
    if (const DocumentSource* source = doc->Source())
        if (std::wstring name = source->Name(); !name.empty()) return name;
    if (!doc->path.empty()) return FileName(doc->path);
    return Format(L"Untitled {0}", doc->untitledNumber);
}

}  // namespace

// ---- Shared pieces ----

std::vector<CommandModule> DefaultCommandModules() {
    // The list starts empty, so RunCommand's module loop takes no command until something is added
    // to the list that CommandModules returns.
    return {
    };
}

// Built on the first call and handed out by reference, so a change made by one caller is seen by
// RunCommand at the next command. Adding to or removing from it while a module runs would upset
// the loop in RunCommand.
std::vector<CommandModule>& CommandModules() {
    static std::vector<CommandModule> modules = DefaultCommandModules();
    return modules;
}

// The one table from command id to layout switch: RunCommand flips the value through the pointer
// and IsChecked reads it, so the two cannot disagree. The pointer leads into the caller's layout
// and is good only as long as that layout is. Null means the id is no switch, and callers then go
// on looking.
bool* SwitchFor(ModeLayout& layout, int id) {
    switch (id) {
        case cmd::ViewToolbar: return &layout.Toolbar;
        case cmd::ViewStatusBar: return &layout.StatusBar;
        case cmd::ViewWordWrap: return &layout.WordWrap;
        case cmd::ViewLineNumbers: return &layout.LineNumbers;
        case cmd::ViewWhitespace: return &layout.ShowWhitespace;
        case cmd::ViewEndOfLine: return &layout.ShowEol;
        case cmd::ViewIndentGuides: return &layout.IndentGuides;
        case cmd::ViewWrapSymbol: return &layout.WrapSymbols;
        case cmd::ViewCurrentLine: return &layout.CurrentLine;
        case cmd::ViewLongLineMarker: return &layout.EdgeLine;
        case cmd::ViewFoldMargin: return &layout.FoldMargin;
        case cmd::ViewBookmarkMargin: return &layout.BookmarkMargin;
        case cmd::ViewChangeHistory: return &layout.ChangeHistory;
        case cmd::ViewSmartHighlight: return &layout.SmartHighlight;
        case cmd::ToolsSpellCheck: return &layout.SpellCheck;
        case cmd::ViewMarkdownOpenWithPreview: return &layout.MarkdownAutoPreview;
        default: return nullptr;
    }
}

// The ids from PanelFileBrowser to PanelTerminal must run without gaps in the order of the panel
// kinds, since the subtraction gives the kind: the third id of the run gives 2. PanelServerFiles
// lies outside the run and is matched by itself. Kind 0 is a real panel, so "no panel" is -1 and
// callers test for >= 0.
int PanelKindOfCommand(int id) {
    if (id >= cmd::PanelFileBrowser && id <= cmd::PanelTerminal) return id - cmd::PanelFileBrowser;
    if (id == cmd::PanelServerFiles) return kPanelServerFiles;
    return -1;
}

// The editor takes UTF-8, so the text is converted first. A selection is replaced, and with none
// the text goes in at the caret; a view without an editor window is left alone.
void InsertText(EditorView& view, std::wstring_view text) {
    if (!view.hwnd) return;
    view.ReplaceSelection(ToUtf8(text));
}

// Turns a typed code point into UTF-16 text: hexadecimal by default or after "U+", decimal after
// "#". "20AC", "U+20AC" and "#8364" all give the euro sign. Nothing is returned for an answer that
// names no character, and the insert command then leaves the text as it is.
std::optional<std::wstring> CodePointText(std::wstring_view answer) {
    const std::wstring text = Trim(answer);
    std::wstring_view digits = text;
    int base = 16;
    if (digits.size() >= 2 && (digits[0] == L'U' || digits[0] == L'u') && digits[1] == L'+') {
        digits.remove_prefix(2);
    } else if (!digits.empty() && digits[0] == L'#') {
        digits.remove_prefix(1);
        base = 10;
    }
    uint64_t value = 0;
    for (wchar_t c : digits) {
        int d = -1;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F') d = c - L'A' + 10;
        // Reading stops at the first character that is no digit of the base, and what follows is
        // ignored: "41 xyz" gives 0x41, the letter A. An answer with no leading digit leaves the
        // value at 0, which is refused below.
        if (d < 0) break;
        value = value * base + static_cast<uint64_t>(d);
        // Tested after each digit, so the value is at most 0x10FFFF before the next multiplication
        // and a very long row of digits cannot overflow it.
        if (value > 0x10FFFF) return std::nullopt;
    }
    // A surrogate code is half of a pair, no character of its own.
    if (value < 1 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    std::wstring out;
    if (value < 0x10000) {
        out += static_cast<wchar_t>(value);
    } else {
        // Splits a value above 0xFFFF into a surrogate pair. 0xD7C0 is 0xD800 less 0x40, which
        // takes off the 0x10000 that UTF-16 leaves out. For 0x1F600 the shift gives 0x7D and the
        // first half 0xD83D; the low ten bits are 0x200 and the second half 0xDE00.
        out += static_cast<wchar_t>((value >> 10) + 0xD7C0);
        out += static_cast<wchar_t>((value & 0x3FF) | 0xDC00);
    }
    return out;
}

std::wstring TerminalParameters(std::wstring_view folder) {
    // The terminal reads its command line by the usual rules of Windows programs and then splits it
    // into its own commands at ";": a ";" is escaped as "\;", and backslashes before the closing
    // quotation mark are doubled so that they stay backslashes.
    std::wstring quoted = L"\"";
    // Backslashes are held back and counted, because how many must be written depends on the
    // character after them: as many as there were before an ordinary character, more before a
    // quotation mark.
    size_t backslashes = 0;
    for (wchar_t c : folder) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Twice the count plus one: the pairs are read back as the backslashes that were
            // there, and the odd one makes the quotation mark part of the text instead of the end
            // of the argument.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        // The held backslashes are already written here, so this one stands directly before the
        // semicolon. The folder C:\a;b becomes "C:\a\;b".
        if (c == L';') quoted += L'\\';
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return L"-d " + quoted;
}

// Walks the command table in its own order and lists the commands that the mode allows and that
// have at least one shortcut. The keys come from ShortcutsOf, so the text shows the assignments in
// force at the moment of the call.
std::wstring ShortcutsHelpText(UiMode mode) {
    std::wstring text = Format(L"Keyboard shortcuts available in {0} mode\r\n", ModeName(mode));
    text += Tr(L"(Change them in Expert mode: Tools > Keyboard Shortcuts.)\r\n\r\n");
    for (const Command& c : CommandTable) {
        if (!CommandAllowed(c.id, mode)) continue;
        const ShortcutList& keys = ShortcutsOf(c.id);
        if (keys.empty()) continue;
        std::wstring joined;
        for (const Shortcut& s : keys) {
            if (!joined.empty()) joined += L", ";
            joined += ShortcutText(s, true);
        }
        // Pads the keys to 28 characters so that the labels line up in a fixed-width font:
        // "Ctrl+S" has 6 and gets 22 spaces. A longer list of keys is not cut; its label just
        // follows after the one space added below.
        if (joined.size() < 28) joined.append(28 - joined.size(), L' ');
        text += joined + L" " + PlainMenuLabel(Tr(c.label)) + L"\r\n";
    }
    text += Tr(L"\r\nEditor keys: Alt+drag or Alt+Shift+arrows for column selection, Ctrl+click to add carets,\r\n"
               L"Ctrl+mouse wheel to zoom, Ctrl+Backspace/Delete to delete words, Insert toggles overtype.\r\n");
    return text;
}

std::wstring CommandLineHelpText() {
    return Tr(L"Orvane [options] [file ...]\r\n"
              L"\r\n"
              L"  file[:line[:column]]   Open a file, optionally at a position\r\n"
              L"  -n<line>  -c<column>   Go to a line / column in the next file\r\n"
              L"  -m simple|advanced|expert   Open in a specific mode\r\n"
              L"  -l <language id>       Force a language (e.g. -l python)\r\n"
              L"  -e <encoding>          Force an encoding (utf-8, utf-16le, ansi, 1252, ...)\r\n"
              L"  -r                     Open read-only\r\n"
              L"  -new                   Open in a new window\r\n"
              L"  -multi                 Start a separate Orvane process\r\n"
              L"  -nosession             Do not restore the previous session\r\n"
              L"  -noplugins             Start with every plugin off (when Orvane isn't running)\r\n"
              L"  -z <ignored>           Skip the next argument (used when Orvane replaces Notepad)\r\n"
              L"\r\n"
              L"Files that default to Simple mode (text files) open in their own lightweight window;\r\n"
              L"code files open as tabs in your Advanced or Expert window. Change this under\r\n"
              L"View > Mode > Mode Preferences.");
}

std::wstring ModesHelpText() {
    return Tr(
        L"Orvane has three modes. Each window has its own mode, shown in the top-right corner and in the status "
        L"bar; Ctrl+Shift+1 / 2 / 3 switch at any time.\r\n\r\n"
        L"SIMPLE\r\nA clean, fast single-document editor: syntax highlighting, find and replace with regular "
        L"expressions, go to line, encodings and line endings, word wrap, zoom, bookmarks, line duplicate, move and "
        L"sort, case conversion, printing, always-on-top and transparency, and the live Markdown preview (Ctrl+E "
        L"beside the editor, F12 as a reading view).\r\n\r\n"
        L"ADVANCED\r\nEverything in Simple, plus tabs and split views, about 110 languages with folding, find in "
        L"files with a results panel, mark and style tokens, smart highlighting, auto-completion, auto-closing "
        L"brackets and tags, multi-cursor and column editing, line and blank operations, comments, macros, sessions "
        L"that remember unsaved changes, function list, document map, folder workspace, run command, hashes, spell "
        L"check, a command palette, language servers and a terminal.\r\n\r\n"
        L"EXPERT\r\nEverything: the text tools, encoders and decoders, number bases, JSON and XML formatting, "
        L"projects with magic folders, text clips and templates, external tools with captured output and clickable "
        L"errors, clipboard history, character map, hex view, file compare, Lua scripting with a console, custom "
        L"keyboard shortcuts, a style configurator and user-defined languages.\r\n\r\n"
        L"Which mode opens by default depends on the file type: plain text files such as .txt, .log, .md and .ini "
        L"open in Simple mode, source code in Advanced mode, binary files in Expert mode's hex view. View > Mode > "
        L"Mode Preferences changes the rules.");
}

// Collects the documents named in a session file from entries whose key begins with "Pane" and
// contains ".Tab", in the order the file gives them. Only the first field of the value, up to the
// first "|", is used. Files that no longer exist are left out, and a session that cannot be loaded
// gives an empty list, so the caller opens nothing.
std::vector<std::wstring> SessionTabPaths(const std::wstring& sessionFile) {
    std::vector<std::wstring> paths;
    IniFile ini;
    if (!ini.Load(sessionFile)) return paths;
    for (const std::wstring& section : ini.SectionNames()) {
        for (const auto& [key, value] : ini.Entries(section)) {
            // The length is tested first because the comparison reads four characters of the key.
            // "Pane" matches in upper or lower case, while ".Tab" must be written just so.
            if (key.size() <= 3 || CompareStringOrdinal(key.c_str(), 4, L"Pane", 4, TRUE) != CSTR_EQUAL ||
                key.find(L".Tab") == std::wstring::npos)
                continue;
            // An empty split result has no element 0, so that is asked before indexing.
            const std::wstring first = Split(value, L'|').empty() ? std::wstring() : Split(value, L'|')[0];
            if (!first.empty() && FileExists(first)) paths.push_back(first);
        }
    }
    return paths;
}

// Makes the folder and the readme on first use and returns the readme's path. A readme that is
// already there is not written again, so a user's notes in it stay. The path is returned whether
// or not the write worked.
std::wstring UserLanguagesReadme() {
    const std::wstring folder = DataPath(L"languages");
    EnsureFolder(folder);
    const std::wstring readme = JoinPath(folder, L"_README.txt");
    if (!FileExists(readme) || FolderExists(readme))
        WriteWholeFileSafely(readme,
                             "User language overrides live in Orvane.ini, one section per language id:\r\n\r\n"
                             "[Language.python]\r\nExtensions=py;pyw;pyi;sconstruct\r\nAddKeywords1=match case\r\n\r\n"
                             "Keys: Extensions, FileNames, Keywords1..9 (replace), AddKeywords1..9 (append),\r\n"
                             "LineComment, BlockStart, BlockEnd. Restart Orvane after editing.\r\n");
    return readme;
}

// StrCmpLogicalW compares runs of digits as numbers, so "Untitled 2" comes before "Untitled 10".
// The result is a strict "less", as the sort requires. By path, documents without a path share the
// empty key, and the stable sort in SortTabs keeps them in their present order.
bool TabOrderLess(const Document* a, const Document* b, bool byPath) {
    const std::wstring ka = byPath ? a->path : SortName(a);
    const std::wstring kb = byPath ? b->path : SortName(b);
    return StrCmpLogicalW(ka.c_str(), kb.c_str()) < 0;
}

// ---- The runner ----

void Frame::RunCommand(int id) {
    if (id == 0) return;
    // Given while long work of this thread only answers (a command sent by another program, a screen
    // reader's): it waits for the end of the work, as the keys typed meanwhile do.
    if (held::FromOutside()) {
        held::KeepCommand(hwnd, id);
        return;
    }
    // The gate stands before everything that could act on the id, so neither a feature nor a
    // module sees a command the mode does not allow. Without a notice text the command is dropped
    // silently.
    if (!CommandAllowed(id, mode)) {
        const std::wstring notice = CommandRefusedNotice(id);
        if (!notice.empty()) Notify(notice, 5000);
        return;
    }
    // A command that changes the settings (a view switch, a panel, the theme, the font, the mode) has
    // them saved a moment later.
    const SettingsWatch watch(this);
    const FeatureRegistry& registry = Features();
    for (Feature* feature : registry.All()) {
        // First pass: only the features above the boundary, which run before any macro step is
        // taken. Stopping at the first one below relies on the registry listing those above the
        // boundary first.
        if (registry.BelowBoundary(feature->id)) break;
        // A window need not have a part for each feature. The first part that returns true has
        // taken the command, and nothing after it sees the id.
        if (WindowPart* part = Part(feature->id); part && part->Run(id)) return;
        // A part may have closed this window even though it did not take the command. The next
        // turn of the loop would then read members of a destroyed frame, so the run ends here.
        if (!host::Alive(this)) return;
    }
    for (const CommandModule& module : CommandModules())
        if (module.run(this, id)) return;

    // Looked up only now, because the parts and modules asked so far may have changed the active
    // pane or tab.
    Pane& pane = panes[activePane];
    EditorView& v = pane.view;
    Document* d = ActiveDoc();

    // Lives until RunCommand returns, so the end of the step is reported after the command's work,
    // on whichever path it ends. Commands taken above this line never become a macro step this
    // way.
    CommandSteps steps;
    steps.Take(*this, id, v);

    for (Feature* feature : registry.All()) {
        // Second pass: the features below the boundary, now inside the macro step. Together the
        // two loops ask each feature at most once.
        if (!registry.BelowBoundary(feature->id)) continue;
        if (WindowPart* part = Part(feature->id); part && part->Run(id)) return;
        if (!host::Alive(this)) return;
    }
    for (const IdRange& range : registry.Contributed().ranges) {
        // The handler gets the place within its range, not the id: the range's first id arrives as
        // 0. A range without a handler still uses up its ids, so they do not fall through to the
        // ranges and commands below.
        if (!InRange(id, range.first, range.last)) continue;
        if (range.run) range.run(*this, id - range.first);
        return;
    }

    // Generated ids.
    if (InRange(id, kRecentFirst, kRecentLast)) {
        const size_t index = static_cast<size_t>(id - kRecentFirst);
        // The id range is fixed while the list varies in length, so an id can lie past the list's
        // end; such a command does nothing.
        if (index >= TheSettings.RecentFiles.size()) return;
        // A copy, because opening the file reorders the list and the question below can stay open
        // for a while. Removal also goes by value, so it finds the right entry even if the list
        // has moved in the meantime.
        const std::wstring path = TheSettings.RecentFiles[index];
        if (!FileExists(path)) {
            // Ask returns the index of the chosen button, so 0 is Remove; with another answer the
            // entry stays in the list.
            if (savedlg::Ask(hwnd, Format(L"{0} no longer exists.", path), Tr(L"Remove it from the recent files list?"),
                             {Tr(L"&Remove")}, 0) == 0)
                std::erase(TheSettings.RecentFiles, path);
            return;
        }
        OpenOne(this, path);
        return;
    }
    if (InRange(id, kLanguageFirst, kLanguageLast)) {
        const size_t index = static_cast<size_t>(id - kLanguageFirst);
        if (index < Languages::all.size()) SetDocLanguage(this, d, Languages::all[index].get());
        return;
    }
    if (InRange(id, kConvertFirst, kConvertLast) || InRange(id, kReopenFirst, kReopenLast)) {
        // Both ranges are offsets into the same encoding list and differ only in what is done with
        // the document. This test tells them apart only as long as the reopen ids lie above the
        // convert ids.
        const bool reopen = id >= kReopenFirst;
        const size_t index = static_cast<size_t>(id - (reopen ? kReopenFirst : kConvertFirst));
        if (!d || index >= EncodingList().size()) return;
        ReopenWithEncoding(d, EncodingList()[index].encoding, reopen);
        UpdateStatus();
        return;
    }
    if (InRange(id, kThemeFirst, kThemeLast)) {
        // The names are asked for at each use, here and in IsChecked, and the id counts into that
        // list. Its order must therefore be the one the theme menu was built from.
        const std::vector<std::wstring> names = ThemeNames();
        const size_t index = static_cast<size_t>(id - kThemeFirst);
        if (index < names.size()) {
            TheSettings.Theme = names[index];
            TheApp.ApplyTheme();
        }
        return;
    }
    if (InRange(id, kTabFirst, kTabLast)) {
        // The number counts through the tabs of both panes, the first pane before the second. With
        // three tabs in pane 0, number 4 is past its end, 4 - 3 leaves 1, and the second tab of
        // pane 1 is activated. A number past both panes does nothing.
        int n = id - kTabFirst;
        for (int p = 0; p < 2; ++p) {
            const int count = static_cast<int>(panes[p].tabs.size());
            if (n < count) {
                ActivateTab(p, n, true);
                return;
            }
            n -= count;
        }
        return;
    }

    // View switches of the mode's layout.
    if (bool* field = SwitchFor(TheSettings.Layouts[mode], id)) {
        *field = !*field;
        // The value belongs to the layout of this window's mode, so the other modes keep their own
        // setting of the same switch.
        const bool on = *field;
        // Three ways to bring a switch into effect: smart highlighting is done by the parts, which
        // are told as if the view had settled; the Markdown switch matters only when a file is
        // opened, so the user gets a notice instead; the others change the look of the window and
        // go through ApplyModeLayout.
        if (id == cmd::ViewSmartHighlight) {
            // The highlight follows the switch now, as after the view came to rest.
            EachPart([](WindowPart& part) { part.ViewSettled(); });
        } else if (id == cmd::ViewMarkdownOpenWithPreview) {
            Notify(on ? Format(L"Markdown files open with the preview in {0} mode.", ModeName(mode))
                      : Format(L"Markdown files open without the preview in {0} mode.", ModeName(mode)),
                   5000);
        } else {
            ApplyModeLayout();
        }
        UpdateToolBar();
        return;
    }

    // Panels.
    if (const int kind = PanelKindOfCommand(id); kind >= 0) {
        // Without a panel host nothing can be shown, but the id is still used up and does not go
        // on to RunOwnCommand.
        if (panelHost) {
            const bool shown = panelHost->IsShown(static_cast<PanelKind>(kind));
            ShowPanel(static_cast<PanelKind>(kind), !shown);
        }
        return;
    }

    RunOwnCommand(id);
}

// ---- The window's own commands ----

void Frame::RunOwnCommand(int id) {
    // Looked up again instead of being passed in, since a feature asked in the second pass may
    // have switched the pane or tab without taking the command.
    Pane& pane = panes[activePane];
    EditorView& v = pane.view;
    Document* d = ActiveDoc();
    // The view must really hold the active document: if it were empty or still showing another
    // one, an edit command would change the wrong text. Most editing commands below depend on this
    // test.
    const bool hasView = d && v.hwnd && v.doc == d;
    const bool hasPath = d && !d->path.empty();

    switch (id) {
        // ---- File ----
        case cmd::FileNew: ShowDoc(TheApp.NewUntitled(), true, -1, true); break;
        case cmd::FileOpen: OpenDialog(); break;
        case cmd::FileOpenFolder: OpenFolderDialog(); break;
        case cmd::FileNewWindow:
            if (Frame* frame = TheApp.NewFrame(mode)) frame->ShowDoc(TheApp.NewUntitled(), true, -1, true);
            break;
        case cmd::FileReopenClosed:
            // Goes back through the closed files, the newest being at the end, until one still
            // exists as a file. Entries are removed as they are tried, so missing ones are gone
            // for good, and repeating the command reaches older files. The inner break leaves this
            // loop only.
            while (!TheApp.ClosedFiles.empty()) {
                const std::wstring path = TheApp.ClosedFiles.back();
                TheApp.ClosedFiles.pop_back();
                if (FileExists(path) && !FolderExists(path)) {
                    OpenOne(this, path);
                    break;
                }
            }
            break;
        case cmd::FileReload:
            if (hasPath) ReloadDoc(d, std::nullopt, true);
            break;
        case cmd::FileSave:
            if (d) SaveDoc(d, false, false, true);
            break;
        case cmd::FileSaveAs:
            if (d) SaveDoc(d, true, false, false);
            break;
        case cmd::FileSaveCopy:
            if (d) SaveDoc(d, false, true, false);
            break;
        case cmd::FileSaveAll: SaveAll(); break;
        case cmd::FileRename: RenameDoc(d); break;
        case cmd::FileClose:
            if (pane.activeTab >= 0) CloseTab(activePane, pane.activeTab, true);
            break;
        case cmd::FileCloseAll: CloseAllBut(nullptr); break;
        case cmd::FileCloseOthers: CloseAllBut(d); break;
        case cmd::FileCloseLeft:
        case cmd::FileCloseRight: {
            if (pane.activeTab < 0) break;
            // The documents are gathered before the first one is closed, since each closing shifts
            // the tab indexes. With four tabs and index 2 active, closing to the left collects 0
            // and 1, closing to the right only 3.
            std::vector<KeptDoc> docs;
            for (int i = 0; i < static_cast<int>(pane.tabs.size()); ++i)
                if (id == cmd::FileCloseLeft ? i < pane.activeTab : i > pane.activeTab)
                    docs.emplace_back(pane.tabs[i].doc);
            // The pane is fixed at the start, because closing tabs may change which pane is
            // active.
            const int p = activePane;
            for (const KeptDoc& kept : docs) {
                Document* doc = kept.Get();
                // The index is looked up anew for each document: closing the one before has moved
                // the tabs, and its question may have let the user close this one too. A tab that
                // stays open, as when the user cancels, ends the whole command.
                const int index = doc ? TabIndexOf(p, doc) : -1;
                if (index >= 0 && !CloseTab(p, index, true)) break;
            }
            break;
        }
        case cmd::FileCloseUnchanged: {
            std::vector<KeptDoc> docs;
            for (Document* doc : OpenDocs()) docs.emplace_back(doc);
            // Whether a document is modified is asked when its turn comes, not when the list was
            // made. Modified documents stay open, so there is nothing to ask the user about.
            for (const KeptDoc& kept : docs)
                if (Document* doc = kept.Get(); doc && !doc->modified) CloseDoc(doc, false);
            break;
        }
        case cmd::FileRecycle: RecycleDoc(d); break;
        case cmd::FileExplorer:
            if (hasPath) ShellOpen(d->path, true);
            break;
        case cmd::FileTerminal:
            if (hasPath) {
                // Both by their full paths: by a bare name the shell would also look in the current
                // folder and the document's folder, where a planted program of that name would run.
                const std::wstring folder = ParentFolder(d->path);
                // When Windows Terminal cannot be started, the command prompt is tried. It gets
                // the folder as its working directory, where the terminal gets it in its
                // parameters, so no quoting is needed there.
                if (!ShellStart(hwnd, L"", WindowsTerminalPath(), TerminalParameters(folder), L""))
                    ShellStart(hwnd, L"", CommandPromptPath(), L"", folder);
            }
            break;
        case cmd::FileProperties:
            if (hasPath) SHObjectProperties(hwnd, SHOP_FILEPATH, d->path.c_str(), nullptr);
            break;
        case cmd::FileLoadSession: {
            const std::wstring file =
                savedlg::OpenFile(hwnd, Tr(L"Load Session"), Tr(L"Orvane session"), L"*.ovsession");
            if (file.empty()) break;
            // Only the file paths are taken from the session. They are added to this window, and
            // its present tabs stay.
            const std::vector<std::wstring> paths = SessionTabPaths(file);
            if (!paths.empty()) OpenPaths(paths, true);
            break;
        }
        case cmd::FileSaveSession: {
            const std::wstring file = dialogs::SaveFile(hwnd, L"session.ovsession", Tr(L"Save Session"),
                                                        Tr(L"Orvane session"), L"*.ovsession", L"ovsession", L"");
            if (file.empty()) break;
            WriteSession(file);
            // WriteSession reports its result through this flag, so it must be read before
            // anything else can write a session.
            if (TheApp.sessionSaved) {
                Notify(Format(L"Session saved to {0}", file), 5000);
            } else {
                // Fetched before any other call, since later calls may overwrite the thread's
                // error code. With code 0 the box shows no system text.
                const DWORD code = GetLastError();
                savedlg::ShowError(hwnd, Format(L"Could not save {0}", file), code ? ErrorText(code) : std::wstring());
            }
            break;
        }
        case cmd::FileExit: TheApp.CloseAll(); break;
        case cmd::FileClearRecent: TheSettings.RecentFiles.clear(); break;
        case cmd::FileOpenAllRecent:
            // A copy: opening the files reorders the list.
            OpenPaths(std::vector<std::wstring>(TheSettings.RecentFiles), true);
            break;

        // ---- Edit ----
        case cmd::EditUndo:
            if (hasView) v.UndoStep(false);
            break;
        case cmd::EditRedo:
            if (hasView) v.UndoStep(true);
            break;
        case cmd::EditCut:
            if (hasView) v.CutSelection(TheSettings.CopyLineWhenNoSelection);
            break;
        case cmd::EditCopy:
            if (hasView) v.CopySelection(TheSettings.CopyLineWhenNoSelection);
            break;
        case cmd::EditPaste:
            if (hasView) v.PasteClipboard();
            break;
        case cmd::EditDelete:
            if (hasView) v.DeleteSelection();
            break;
        case cmd::EditSelectAll:
            if (hasView) v.Call(SCI_SELECTALL);
            break;
        case cmd::EditCopyPath:
            if (hasPath) SetClipboardText(hwnd, d->path);
            break;
        case cmd::EditCopyName:
            if (d) SetClipboardText(hwnd, d->DisplayName());
            break;
        case cmd::EditCopyDir:
            if (hasPath) SetClipboardText(hwnd, ParentFolder(d->path));
            break;
        case cmd::EditAppendToClipboard:
            if (hasView) {
                std::wstring whole;
                // On failure neither the features nor the user are told anything. On success
                // "whole" holds the text handed on to the features, and they are skipped if it is
                // empty.
                if (!v.AppendToClipboard(hwnd, whole)) break;
                if (!whole.empty())
                    for (Feature* feature : Features().All()) feature->ClipboardCopied(whole);
                Notify(Tr(L"Appended to the clipboard."), 5000);
            }
            break;
        case cmd::EditDateTime:
        case cmd::EditDateTimeLong:
            if (hasView) InsertText(v, DateTimeText(id == cmd::EditDateTimeLong));
            break;
        case cmd::EditInsertFileName:
            if (hasView) InsertText(v, d->DisplayName());
            break;
        case cmd::EditInsertFilePath:
            if (hasView && hasPath) InsertText(v, d->path);
            break;
        case cmd::EditInsertGuid:
            if (hasView) InsertText(v, NewGuidText());
            break;
        case cmd::EditInsertChar:
            if (hasView) {
                const auto answer = savedlg::Prompt(hwnd, Tr(L"Insert Character"),
                                                    Tr(L"Code point (hex like 20AC or U+1F600, or decimal like #8364):"),
                                                    L"");
                if (!answer) break;
                // An answer that is no valid code point inserts nothing and gives no message;
                // cancelling the prompt ended the command above.
                if (const auto text = CodePointText(*answer)) InsertText(v, *text);
            }
            break;
        case cmd::EditReadOnly:
            if (d) SetDocReadOnly(d, !d->readOnly);
            break;
        case cmd::EditOpenFileAtCursor: OpenFileAtCursor(); break;

        // ---- Search ----

        // ---- Mode and view ----
        case cmd::ModeSimple: SetMode(UiMode::Simple); break;
        case cmd::ModeAdvanced: SetMode(UiMode::Advanced); break;
        case cmd::ModeExpert: SetMode(UiMode::Expert); break;
        case cmd::ViewFont: ChooseEditorFont(); break;
        case cmd::ViewZoomIn:
        case cmd::ViewZoomOut:
        case cmd::ViewZoomReset:
            // Zoom is a property of the view, so an editor window is enough here and no matching
            // document is asked for. The status bar is refreshed after each of the three.
            if (!v.hwnd) break;
            if (id == cmd::ViewZoomIn) v.Call(SCI_ZOOMIN);
            if (id == cmd::ViewZoomOut) v.Call(SCI_ZOOMOUT);
            if (id == cmd::ViewZoomReset) v.Call(SCI_SETZOOM, 0);
            UpdateStatus();
            break;
        case cmd::ViewAlwaysOnTop:
            TheSettings.AlwaysOnTop = !TheSettings.AlwaysOnTop;
            // The setting is shared by the whole program, so it is applied to each open window.
            // The zeros for position and size are ignored because of the two flags.
            for (Frame* frame : TheApp.frames)
                SetWindowPos(frame->hwnd, TheSettings.AlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE);
            break;
        case cmd::ViewTransparent:
            // Any opacity below 100 goes back to 100, and only a fully opaque state goes to 80. A
            // setting of 60 therefore becomes 100 first and 80 the next time.
            TheSettings.Opacity = TheSettings.Opacity < 100 ? 100 : 80;
            for (Frame* frame : TheApp.frames) {
                LONG_PTR style = GetWindowLongPtrW(frame->hwnd, GWL_EXSTYLE);
                if (TheSettings.Opacity < 100) {
                    // The layered style has to be there first, since SetLayeredWindowAttributes
                    // fails on a window without it. An opacity of 80 gives an alpha of 80 * 255 /
                    // 100 = 204. Taking the style away again makes the window opaque.
                    SetWindowLongPtrW(frame->hwnd, GWL_EXSTYLE, style | WS_EX_LAYERED);
                    SetLayeredWindowAttributes(frame->hwnd, 0, static_cast<BYTE>(TheSettings.Opacity * 255 / 100),
                                               LWA_ALPHA);
                } else {
                    SetWindowLongPtrW(frame->hwnd, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
                }
            }
            break;
        case cmd::ViewFullScreen:
            // In distraction-free mode this command ends that mode instead of switching full
            // screen. IsChecked fits this: it does not show full screen as checked while
            // distraction-free is on.
            if (distractionFree) {
                SetDistractionFree(false);
            } else {
                SetFullScreen(!fullScreen);
            }
            break;
        case cmd::ViewDistractionFree: SetDistractionFree(!distractionFree); break;
        case cmd::ViewMonitor:
            if (!hasPath) break;
            d->monitoring = !d->monitoring;
            if (d->monitoring) {
                // A monitored document is made read-only, so that typing does not mix with the
                // text that comes from the file. When monitoring ends, the flag is taken from
                // readOnlyOnDisk.
                d->readOnly = true;
                if (hasView) {
                    v.Call(SCI_SETREADONLY, 1);
                    v.Call(SCI_DOCUMENTEND);
                }
                Notify(Format(L"Monitoring {0} - the view follows changes to the file.", d->DisplayName()), 5000);
            } else {
                d->readOnly = d->readOnlyOnDisk;
                if (hasView) v.Call(SCI_SETREADONLY, d->readOnly ? 1 : 0);
            }
            TheApp.RefreshDoc(d);
            break;
        case cmd::ViewSplit:
            // The command works as a toggle: with two views it removes the split, with one it
            // clones the current tab into the other view, just as ViewCloneToOther does.
            if (split) {
                SetSplit(false);
            } else {
                MoveToOtherView(true);
            }
            break;
        case cmd::ViewMoveToOther: MoveToOtherView(false); break;
        case cmd::ViewCloneToOther: MoveToOtherView(true); break;
        case cmd::ViewSplitHorizontal:
            splitHorizontal = !splitHorizontal;
            Layout();
            break;
        case cmd::ViewSyncVertical:
            // Panes are numbered 0 and 1, so 1 - activePane is the other one. It is lined up with
            // the active view once; the two do not stay tied together when scrolled later.
            if (split) panes[1 - activePane].view.Call(SCI_SETFIRSTVISIBLELINE, v.Call(SCI_GETFIRSTVISIBLELINE));
            break;
        case cmd::ViewSyncHorizontal:
            if (split) panes[1 - activePane].view.Call(SCI_SETXOFFSET, v.Call(SCI_GETXOFFSET));
            break;
        case cmd::ViewFocusOther:
            // The other pane's current tab is activated again, which moves the focus there. A pane
            // without a current tab has nothing to activate.
            if (split && panes[1 - activePane].activeTab >= 0)
                ActivateTab(1 - activePane, panes[1 - activePane].activeTab, true);
            break;
        case cmd::PanelHideAll:
            if (panelHost) panelHost->HideAll();
            Layout();
            UpdateToolBar();
            break;

        // ---- Line endings and languages ----
        case cmd::EolCrLf: SetDocEol(this, d, v, SC_EOL_CRLF); break;
        case cmd::EolLf: SetDocEol(this, d, v, SC_EOL_LF); break;
        case cmd::EolCr: SetDocEol(this, d, v, SC_EOL_CR); break;
        case cmd::LanguagePlainText:
            // The first entry of the language list is taken as plain text, so that entry must keep
            // its place. IsChecked recognises plain text in another way, by an empty lexer name.
            if (!Languages::all.empty()) SetDocLanguage(this, d, Languages::all[0].get());
            break;

        case cmd::LanguageDefine:
        case cmd::LanguageUserFolder: {
            // Called for both commands, because it also creates the folder, which must exist
            // before the shell can show it.
            const std::wstring readme = UserLanguagesReadme();
            const std::wstring folder = DataPath(L"languages");
            if (id == cmd::LanguageDefine) {
                OpenOne(this, readme);
            } else {
                ShellOpen(folder, false);
            }
            break;
        }

        // ---- Tools, macros, compare ----
        case cmd::ToolsEditSettings: {
            // The settings are written out before the file is opened, so that the user edits the
            // current values and not those of the last save. If that fails, the problem is shown
            // in place of the restart notice.
            const std::wstring problem = SaveSettingsProblem();
            OpenOne(this, DataPath(L"Orvane.ini"));
            Notify(problem.empty() ? std::wstring(Tr(L"Changes to Orvane.ini take effect after restarting Orvane."))
                                   : problem,
                   5000);
            break;
        }
        case cmd::ToolsShortcuts: ShowShortcutsDialog(this); break;

        // ---- Window and help ----
        case cmd::WindowNextTab:
        case cmd::WindowPreviousTab: {
            const int count = static_cast<int>(pane.tabs.size());
            if (count < 2) break;
            // Wraps around at both ends. With three tabs and index 0 active, the previous one is
            // (0 + 3 - 1) % 3 = 2; adding the count keeps the left side of % from going negative.
            const int next = id == cmd::WindowNextTab ? (pane.activeTab + 1) % count : (pane.activeTab + count - 1) % count;
            ActivateTab(activePane, next, true);
            break;
        }
        case cmd::WindowSortByName:
        case cmd::WindowSortByPath: SortTabs(id == cmd::WindowSortByPath); break;
        case cmd::WindowMoveToNewWindow: MoveTabToNewWindow(); break;
        case cmd::WindowMergeAll: MergeAllWindows(); break;
        case cmd::HelpShortcuts: savedlg::ShowText(hwnd, Tr(L"Keyboard Shortcuts"), ShortcutsHelpText(mode)); break;
        case cmd::HelpCommandLine: savedlg::ShowText(hwnd, Tr(L"Command Line Options"), CommandLineHelpText()); break;
        case cmd::HelpModes: savedlg::ShowText(hwnd, Tr(L"About the Modes"), ModesHelpText()); break;
        case cmd::HelpSettingsFolder:
            // Saved first, so the files in the folder are up to date when it opens. A problem is
            // reported, but the folder is shown all the same.
            if (const std::wstring problem = SaveSettingsProblem(); !problem.empty()) Notify(problem, 5000);
            ShellOpen(DataFolder(), false);
            break;
        default: break;
    }
}

void Frame::OpenFolderDialog() {
    Document* d = ActiveDoc();
    // The dialog starts in the folder of the active document; for a document without a path it
    // gets no starting folder.
    const std::wstring start = d && !d->path.empty() ? ParentFolder(d->path) : std::wstring();
    const std::wstring folder = dialogs::PickFolder(hwnd, start, Tr(L"Open Folder as Workspace"));
    if (!folder.empty()) OpenPaths({folder}, true);
}

void Frame::ChooseEditorFont() {
    std::wstring face = ToWide(EditorFontName());
    if (face.empty()) face = L"Consolas";
    int size = TheSettings.FontSize;
    // The dialog takes the present face and size as its starting values and writes the choice back
    // into the same variables. They are copies, so cancelling leaves the settings untouched.
    if (!dialogs::ChooseFont(hwnd, face, size)) return;
    TheSettings.FontFace = face;
    // The dialog may give a size outside the editor's limits, so it is brought into the range
    // before it is stored.
    TheSettings.FontSize = std::clamp(size, kFontSizeMin, kFontSizeMax);
    TheApp.ApplyTheme();
}

void Frame::RenameDoc(Document* d) {
    if (!d || d->path.empty()) return;
    // Keeps track of the document while the prompt is open, so that afterwards Get tells whether
    // it still exists. The raw pointer must not be used again before that.
    const KeptDoc kept(d);
    const std::wstring oldName = FileName(d->path);
    const auto answer = savedlg::Prompt(hwnd, Tr(L"Rename"), Tr(L"New file name:"), oldName);
    // The prompt's message loop may have closed the document.
    if (!answer || answer->empty() || *answer == oldName || !(d = kept.Get()) || d->path.empty()) return;
    const std::wstring target = JoinPath(ParentFolder(d->path), *answer);
    // A change of case only names the file itself, which is no other file in the way.
    const bool sameFile = EqualsNoCase(target, d->path);
    // Gives a clear message for the usual case of a file in the way. A folder of that name is not
    // caught here; the move itself then fails and reports the system's reason.
    if (!sameFile && FileExists(target) && !FolderExists(target)) {
        savedlg::ShowError(hwnd, Format(L"A file named {0} already exists.", *answer), L"");
        return;
    }
    // Another tab may hold a document of that path whose file is gone: two documents on one path would
    // overwrite each other's saves.
    if (!sameFile && TheApp.FindDoc(target)) {
        savedlg::ShowError(hwnd, Tr(L"Could not rename the file."),
                           Tr(L"A file of this name is open in another tab. Close that tab first, or choose "
                              L"another name."));
        return;
    }
    // Without the replace flag the move fails if something of that name exists, so a file that
    // appeared after the checks is not overwritten. The document is changed only after the move
    // has worked; on failure it keeps its old path.
    if (!MoveFileExW(d->path.c_str(), target.c_str(), 0)) {
        savedlg::ShowError(hwnd, Tr(L"Could not rename the file."), ErrorText(GetLastError()));
        return;
    }
    d->path = target;
    // Must follow the change of path, so that the stamp is taken from the file under its new name.
    d->RefreshDiskStamp();
    // The language is chosen anew from the new name, so renaming notes.txt to notes.py also
    // changes the highlighting. This replaces a language the user had picked by hand.
    SetDocLanguage(this, d, Languages::ForFile(target, ""));
    AddRecentFile(target);
    TheApp.RefreshDoc(d);
    EachPart([](WindowPart& part) { part.ContextChanged(); });
}

void Frame::RecycleDoc(Document* d) {
    if (!d || d->path.empty()) return;
    // The questions run message loops in which the document may be closed: it is found again after each.
    const KeptDoc kept(d);
    if (savedlg::Ask(hwnd, Format(L"Move {0} to the Recycle Bin?", d->DisplayName()), d->path,
                     {Tr(L"&Move to Recycle Bin")}, 0) != 0)
        return;
    if (!(d = kept.Get()) || d->path.empty()) return;
    // Unsaved changes would go with the tab: ask about them first, as closing does.
    if (d->modified) {
        // Cancel stops the whole command. Yes goes on only if the save worked, so a failed save
        // does not cost the changes. With No the file is recycled and the changes are dropped.
        const int answer = AskSave(d);
        if (answer == IDCANCEL || !(d = kept.Get())) return;
        if (answer == IDYES && !SaveDoc(d)) return;
        if (!(d = kept.Get())) return;
    }
    std::wstring from = d->path;
    // pFrom is a list of names that ends with an empty one, so two null characters must follow the
    // path. One is added here, the other comes with c_str; without the first, the function would
    // read past the end of the string.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.hwnd = hwnd;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_ALLOWUNDO is what sends the file to the Recycle Bin; without it FO_DELETE removes it for
    // good. The shell's own confirmation is turned off because the user has already been asked.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    // If the file was not moved, its tab stays open.
    if (SHFileOperationW(&op) != 0 || op.fAnyOperationsAborted) return;
    // Closed without asking, since unsaved changes were dealt with above.
    if ((d = kept.Get())) CloseDoc(d, false);
}

void Frame::OpenFileAtCursor() {
    Pane& pane = panes[activePane];
    EditorView& v = pane.view;
    Document* d = ActiveDoc();
    if (!d || !v.hwnd) return;
    std::string candidate;
    if (v.SelectionEmpty()) {
        const int64_t caret = v.Call(SCI_GETCURRENTPOS);
        const int64_t line = v.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
        const std::string text = v.LineText(line);
        // The caret's place within its line, in bytes: a caret at 112 in a line starting at 100
        // gives 12. The text is UTF-8 and the stop characters are all ASCII, so none of them can
        // match inside a longer character.
        const size_t at = static_cast<size_t>(std::max<int64_t>(0, caret - v.Call(SCI_POSITIONFROMLINE, line)));
        auto stop = [](char c) {
            return c == '"' || c == '\'' || c == '\t' || c == ' ' || c == '(' || c == ')' || c == '<' || c == '>' ||
                   c == '|' || c == '\r' || c == '\n';
        };
        // Both ends start at the caret, limited to the length of the line text, and move outward
        // to the nearest stop character. In the line open "a.txt" now, a caret anywhere in the
        // name gives a.txt. A caret between two spaces gives an empty text, and the command ends.
        size_t start = std::min(at, text.size()), end = start;
        while (start > 0 && !stop(text[start - 1])) --start;
        while (end < text.size() && !stop(text[end])) ++end;
        candidate = text.substr(start, end - start);
    } else {
        // A selection is taken as it is, stop characters included. This is the way to open a path
        // that contains spaces.
        candidate = v.TextRange(v.Call(SCI_GETSELECTIONSTART), v.Call(SCI_GETSELECTIONEND));
    }
    std::wstring path = Trim(ToWide(candidate));
    if (path.empty()) return;
    // Kept for the notice, so that it shows what stands in the text and not the path put together
    // below.
    const std::wstring shown = path;
    // A relative path counts from the document's folder. A document without a path has no such
    // folder, so its path is left as written.
    if (PathIsRelativeW(path.c_str()) && !d->path.empty()) path = JoinPath(ParentFolder(d->path), path);
    if (!FileExists(path) && !FolderExists(path)) {
        Notify(Format(L"File not found: {0}", shown), 5000);
        return;
    }
    OpenOne(this, path);  // a folder goes to the folder workspace
}

void Frame::SortTabs(bool byPath) {
    Pane& pane = panes[activePane];
    Tab* current = pane.CurrentTab();
    // The document is remembered instead of the index, because sorting changes the index.
    Document* active = current ? current->doc : nullptr;
    // The active tab keeps its caret and scroll position: they are taken from the view into the tab
    // before the tabs move (activating it again below restores them).
    if (current && current->doc == pane.view.doc && pane.view.hwnd) pane.view.SaveViewState(current->state);
    std::stable_sort(pane.tabs.begin(), pane.tabs.end(),
                     [&](const Tab& a, const Tab& b) { return TabOrderLess(a.doc, b.doc, byPath); });
    while (!pane.tabBar.items.empty()) pane.tabBar.Remove(static_cast<int>(pane.tabBar.items.size()) - 1);
    // The tab bar holds its items in the same order as pane.tabs, and the two are matched by
    // index. It is therefore emptied and filled again from the sorted list.
    for (size_t i = 0; i < pane.tabs.size(); ++i) pane.tabBar.Insert(static_cast<int>(i), MakeTabItem(pane.tabs[i].doc));
    // The old index would now name some other tab. It is cleared until the active document has
    // been found at its new place.
    pane.activeTab = -1;
    if (active) ActivateTab(activePane, TabIndexOf(activePane, active), true);
}

void Frame::MoveTabToNewWindow() {
    Tab* tab = panes[activePane].CurrentTab();
    // The new window is made only when there is a tab to move. If it cannot be created, the tab
    // stays where it is.
    if (!tab) return;
    Document* doc = tab->doc;
    Frame* frame = TheApp.NewFrame(mode);
    if (!frame) return;
    // An extra count holds the document while it changes windows, so that closing the old tab
    // cannot drop the last use of it. It is given back when the move is over.
    ++doc->viewCount;
    frame->ShowDoc(doc, true, -1, true);
    // Looked up after the document is shown in the new window, since the tabs here may have
    // shifted by then. It is closed without a question, because the document remains open over
    // there.
    const int index = TabIndexOf(activePane, doc);
    if (index >= 0) CloseTab(activePane, index, false);
    --doc->viewCount;
}

void Frame::MergeAllWindows() {
    // Collected into a list of its own, so the loops below do not walk TheApp.frames while windows
    // are being destroyed.
    std::vector<Frame*> others;
    for (Frame* f : TheApp.frames)
        if (f != this) others.push_back(f);
    // A disabled window has a dialog open above it. Closing it would take the window away beneath
    // that dialog, so nothing is merged until it is answered.
    for (Frame* f : others)
        if (!IsWindowEnabled(f->hwnd)) {
            Notify(Tr(L"Another Orvane window is waiting for an answer. Answer it first."), 5000);
            return;
        }
    // All windows are asked before the first document is moved, so one refusal leaves everything
    // as it was.
    for (Frame* f : others)
        if (!f->AskParts([](WindowPart& part) { return part.MayClose(true); })) return;
    for (Frame* f : others) {
        for (Document* doc : f->OpenDocs()) {
            // The extra count keeps the document alive between the two windows. Untouched new
            // documents are not brought over; they are only closed there, and once the extra count
            // is given back a count of zero has them released here.
            ++doc->viewCount;
            if (!doc->IsPristine()) ShowDoc(doc, false, -1, false);
            f->CloseDoc(doc, false);
            --doc->viewCount;
            if (doc->viewCount == 0) TheApp.ReleaseDoc(doc);
        }
        // Set before the window is destroyed, so that code running during the destruction can
        // already see it.
        f->closing = true;
        DestroyWindow(f->hwnd);
    }
}

// ---- Checked and enabled ----

bool Frame::IsChecked(int id) {
    Document* d = ActiveDoc();
    // Asked in a similar order as the command runs: layout switches, then the parts, then the id
    // ranges and the window's own commands. The first that knows the id gives the answer.
    if (bool* field = SwitchFor(TheSettings.Layouts[mode], id)) return *field;
    for (auto& part : parts_)
        if (part)
            if (auto r = part->Checked(id)) return *r;
    if (InRange(id, kConvertFirst, kConvertLast)) {
        const size_t index = static_cast<size_t>(id - kConvertFirst);
        // A document shown as binary has no text encoding in use, so none is checked for it.
        return d && index < EncodingList().size() && EncodingList()[index].encoding == d->encoding && !d->binary;
    }
    // Reopening is an action and not a state, so these entries never carry a check mark.
    if (InRange(id, kReopenFirst, kReopenLast)) return false;
    // This needs language->index to be the language's place in Languages::all, the same number
    // RunCommand gets from the id.
    if (InRange(id, kLanguageFirst, kLanguageLast))
        return d && d->language && d->language->index == id - kLanguageFirst;
    if (InRange(id, kThemeFirst, kThemeLast)) {
        const std::vector<std::wstring> names = ThemeNames();
        const size_t index = static_cast<size_t>(id - kThemeFirst);
        return index < names.size() && EqualsNoCase(names[index], TheSettings.Theme);
    }
    switch (id) {
        case cmd::EditReadOnly: return d && d->readOnly;
        case cmd::ModeSimple: return mode == UiMode::Simple;
        case cmd::ModeAdvanced: return mode == UiMode::Advanced;
        case cmd::ModeExpert: return mode == UiMode::Expert;
        case cmd::ViewAlwaysOnTop: return TheSettings.AlwaysOnTop;
        case cmd::ViewTransparent: return TheSettings.Opacity < 100;
        case cmd::ViewFullScreen: return fullScreen && !distractionFree;
        case cmd::ViewDistractionFree: return distractionFree;
        case cmd::ViewMonitor: return d && d->monitoring;
        case cmd::ViewSplit: return split;
        case cmd::ViewSplitHorizontal: return splitHorizontal;
        case cmd::EolCrLf: return d && d->eolMode == SC_EOL_CRLF;
        case cmd::EolLf: return d && d->eolMode == SC_EOL_LF;
        case cmd::EolCr: return d && d->eolMode == SC_EOL_CR;
        case cmd::LanguagePlainText: return d && d->language && d->language->lexer.empty();
        default: break;
    }
    if (const int kind = PanelKindOfCommand(id); kind >= 0)
        return panelHost && panelHost->IsShown(static_cast<PanelKind>(kind));
    return false;
}

// The first part that has an answer decides. An empty result means that no part knows the command,
// which differs from "disabled": IsEnabled then goes on with its own rules.
std::optional<bool> Frame::PartsEnabled(int id) {
    for (auto& part : parts_)
        if (part)
            if (auto r = part->Enabled(id)) return r;
    return std::nullopt;
}

bool Frame::IsEnabled(int id) {
    Document* d = ActiveDoc();
    EditorView& v = panes[activePane].view;
    // Blocking is asked of all parts before any of them may say "enabled", so one part's objection
    // outweighs another's consent.
    for (auto& part : parts_)
        if (part && part->Blocks(id)) return false;
    if (auto r = PartsEnabled(id)) return *r;
    const bool hasPath = d && !d->path.empty();
    // Commands not named here count as enabled. RunCommand does not ask this method, so the
    // commands keep their own tests for a path, a view or a split, and those must stay even where
    // the state here seems to cover them.
    switch (id) {
        case cmd::FileReopenClosed: return !TheApp.ClosedFiles.empty();
        case cmd::FileReload:
        case cmd::FileRename:
        case cmd::FileRecycle:
        case cmd::FileExplorer:
        case cmd::FileTerminal:
        case cmd::FileProperties:
        case cmd::EditCopyPath:
        case cmd::EditCopyName:
        case cmd::EditCopyDir:
        case cmd::EditInsertFileName:
        case cmd::EditInsertFilePath:
        case cmd::ViewMonitor: return hasPath;
        case cmd::FileClearRecent:
        case cmd::FileOpenAllRecent: return !TheSettings.RecentFiles.empty();
        // Undo, redo and paste ask the editor itself, so the state follows the text and the
        // clipboard at the moment of the call.
        case cmd::EditUndo: return d && v.hwnd && v.Call(SCI_CANUNDO) != 0;
        case cmd::EditRedo: return d && v.hwnd && v.Call(SCI_CANREDO) != 0;
        case cmd::EditPaste: return d && v.hwnd && v.Call(SCI_CANPASTE) != 0;
        case cmd::ViewMoveToOther:
        // Simple mode works with a single document, so a second view is offered only in the other
        // two modes.
        case cmd::ViewCloneToOther: return d && mode != UiMode::Simple;
        case cmd::ViewSyncVertical:
        case cmd::ViewSyncHorizontal:
        case cmd::ViewFocusOther: return split;
        case cmd::WindowMergeAll: return TheApp.frames.size() > 1;
        default: return true;
    }
}
