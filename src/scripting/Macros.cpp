#include "scripting/Macros.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <future>
#include <optional>
#include <set>

#include "base/HeldInput.h"
#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "document/EditorView.h"
#include "scripting/LuaHost.h"
#include "scripting/QueueWatch.h"
#include "scripting/SciApi.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"

bool MacroRecording = false;
std::vector<MacroStep> RecordedMacro;
std::vector<SavedMacro> SavedMacros;
RunMultipleChoices RunMultipleRemembered;

namespace {

int g_recordingPaused = 0;
// The sections of "macros.ini" whose macros were too long to load, kept in the file when it is saved.
std::vector<std::wstring> g_leftOut;

// What a reading of the file gives.
struct ReadMacros {
    KeptRead read;
    std::vector<SavedMacro> macros;
    std::vector<std::wstring> leftOut;
    KeptEntries entries;  // every section of the file, as a merge sees them
};
// The sections of the file as it was last read or written, by which a save merges what another program
// changed since; and whether a save waits for the file, which another program holds.
KeptEntries g_asRead;
bool g_waiting = false;
// The reading that start-up left to a worker thread, until something needs its result.
std::future<ReadMacros> g_reading;

// Playing looks at the queue every so often; a play that lasts shows its progress, refreshed now and
// then.
constexpr uint64_t kPlayLookEveryMs = 50;
constexpr uint64_t kPlayProgressAfterMs = 1000;
constexpr uint64_t kPlayProgressEveryMs = 250;

// The messages the editing control reports while it records (and nothing else is played back): text
// put in, the caret's and selection's moves, deletions, clipboard and line operations. Display changes
// are never reported.
constexpr const char* kRecordedMessages[] = {
    "Cut", "Copy", "Paste", "Clear", "ReplaceSel", "AddText", "InsertText", "AppendText", "ClearAll", "SelectAll",
    "GotoLine", "GotoPos", "SearchAnchor", "SearchNext", "SearchPrev", "LineDown", "LineDownExtend", "ParaDown",
    "ParaDownExtend", "LineUp", "LineUpExtend", "ParaUp", "ParaUpExtend", "CharLeft", "CharLeftExtend",
    "CharRight", "CharRightExtend", "WordLeft", "WordLeftExtend", "WordRight", "WordRightExtend", "WordPartLeft",
    "WordPartLeftExtend", "WordPartRight", "WordPartRightExtend", "WordLeftEnd", "WordLeftEndExtend",
    "WordRightEnd", "WordRightEndExtend", "Home", "HomeExtend", "LineEnd", "LineEndExtend", "HomeWrap",
    "HomeWrapExtend", "LineEndWrap", "LineEndWrapExtend", "DocumentStart", "DocumentStartExtend", "DocumentEnd",
    "DocumentEndExtend", "StutteredPageUp", "StutteredPageUpExtend", "StutteredPageDown",
    "StutteredPageDownExtend", "PageUp", "PageUpExtend", "PageDown", "PageDownExtend", "EditToggleOvertype",
    "Cancel", "DeleteBack", "Tab", "BackTab", "FormFeed", "VCHome", "VCHomeExtend", "VCHomeWrap",
    "VCHomeWrapExtend", "VCHomeDisplay", "VCHomeDisplayExtend", "DelWordLeft", "DelWordRight", "DelWordRightEnd",
    "DelLineLeft", "DelLineRight", "LineCopy", "LineCut", "LineDelete", "LineTranspose", "LineReverse",
    "LineDuplicate", "LowerCase", "UpperCase", "LineScrollDown", "LineScrollUp", "DeleteBackNotLine",
    "HomeDisplay", "HomeDisplayExtend", "LineEndDisplay", "LineEndDisplayExtend", "SetSelectionMode",
    "LineDownRectExtend", "LineUpRectExtend", "CharLeftRectExtend", "CharRightRectExtend", "HomeRectExtend",
    "VCHomeRectExtend", "LineEndRectExtend", "PageUpRectExtend", "PageDownRectExtend", "SelectionDuplicate",
    "CopyAllowLine", "VerticalCentreCaret", "MoveSelectedLinesUp", "MoveSelectedLinesDown", "ScrollToStart",
    "ScrollToEnd",
};

// The row of a message the control records; null for any other message.
const SciApiRow* RecordedRow(uint32_t message) {
    static const std::set<uint32_t> recorded = [] {
        std::set<uint32_t> numbers;
        for (const char* name : kRecordedMessages)
            if (const SciApiRow* row = FindSciRow(name)) numbers.insert(row->message);
        return numbers;
    }();
    return recorded.count(message) ? FindSciMessage(message) : nullptr;
}

// A number as the standard decimal conversion reads it (leading blanks and a sign, trailing characters
// ignored); false without digits or out of range.
bool ReadUnsigned(const std::string& field, uint64_t max, uint64_t& value) {
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(start, &end, 10);
    if (end == start || errno == ERANGE || read > max) return false;
    value = read;
    return true;
}

// A position or line read as the control takes it: a signed 64-bit number, also when the file holds
// its unsigned form (as the text form writes -1).
bool ReadPosition(const std::string& field, uint64_t& value) {
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(start, &end, 10);
    if (end == start) return false;
    if (errno != ERANGE) {
        value = static_cast<uint64_t>(read);
        return true;
    }
    if (read < 0) return false;
    return ReadUnsigned(field, UINT64_MAX, value);
}

// The smallest position or line a message takes in its wParam, for the messages whose wParam is one:
// SCI_INSERTTEXT takes -1 for the caret.
std::optional<int64_t> LeastPosition(uint32_t message) {
    switch (message) {
        case SCI_INSERTTEXT: return -1;
        case SCI_GOTOPOS:
        case SCI_GOTOLINE: return 0;
        default: return std::nullopt;
    }
}

// Whether a position is one the view's document has: from 0 to its length, and not inside a character.
bool FitsDocument(const EditorView& view, int64_t position) {
    if (position < 0 || position > static_cast<int64_t>(view.Call(SCI_GETLENGTH))) return false;
    const auto byte = static_cast<unsigned char>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(position)));
    return position == static_cast<int64_t>(view.Call(SCI_GETLENGTH)) || byte < 0x80 || byte >= 0xC0;
}

bool ReadSigned(const std::string& field, int64_t& value) {
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE) return false;
    value = read;
    return true;
}

// The translated text with its number put in place of the printf placeholder.
std::wstring Counted(const wchar_t* text, const wchar_t* placeholder, size_t number) {
    return ReplaceAll(Tr(text), placeholder, std::to_wstring(number));
}

bool Alive(WindowHost* frame) { return host::Alive(frame) && !frame->Closing(); }

EditorView& ActiveEditor(WindowHost* frame) { return frame->ActiveView(); }

bool Send(const EditorView& view, const MacroStep& step) {
    if (!PlayableMessageStep(step)) return false;
    // A position the document does not have (past its end, inside a character) skips the step; a
    // line past the end is taken as the last, as the control does.
    const auto position = static_cast<int64_t>(step.wParam);
    if ((step.message == SCI_INSERTTEXT && position != -1) || step.message == SCI_GOTOPOS)
        if (!FitsDocument(view, position)) return false;
    const SciApiRow* row = FindSciMessage(step.message);
    if (step.hasText) {
        // The length the control reads is always that of the step's own text.
        const uptr_t wParam = (row->flags & kSciLengthArgument) ? step.text.size() : static_cast<uptr_t>(step.wParam);
        view.Call(step.message, wParam, reinterpret_cast<sptr_t>(step.text.c_str()));
    } else {
        view.Call(step.message, static_cast<uptr_t>(step.wParam), static_cast<sptr_t>(step.lParam));
    }
    return true;
}

// The character a step types, as the control reports a typed one (a byte, or the code point of a
// character of several bytes); 0 when the step puts in anything else. The control records each typed
// character, and each half of a line end, as the selection replaced by it.
int TypedCharacter(const MacroStep& step) {
    if (step.message != SCI_REPLACESEL || !step.hasText || step.text.empty()) return 0;
    const std::wstring wide = ToWide(step.text);
    if (step.text.size() == 1) return static_cast<unsigned char>(step.text[0]);
    if (ToUtf8(wide) != step.text) return 0;
    if (wide.size() == 1) return wide[0];
    if (wide.size() == 2 && IS_HIGH_SURROGATE(wide[0]) && IS_LOW_SURROGATE(wide[1]))
        return 0x10000 + ((wide[0] - 0xD800) << 10) + (wide[1] - 0xDC00);
    return 0;
}

void RunCommandStep(WindowHost* frame, const MacroStep& step) {
    if (step.hasFindState) {
        TheSearchOptions.what = step.findText;
        TheSearchOptions.with = step.replaceText;
        TheSearchOptions.matchCase = step.matchCase;
        TheSearchOptions.wholeWord = step.wholeWord;
        TheSearchOptions.wrap = step.wrapAround;
        TheSearchOptions.inSelection = step.inSelection;
        TheSearchOptions.mode = static_cast<SearchMode>(step.searchMode);
    }
    frame->RunCommand(static_cast<int>(step.command));
}

bool IsMacroSection(std::wstring_view section) {
    return section.size() > 5 && IniFile::NamesEqual(section.substr(0, 6), L"Macro.");
}

bool NamedLike(const std::wstring& a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool HasSavedMacro(std::wstring_view name) {
    return std::any_of(SavedMacros.begin(), SavedMacros.end(),
                       [&](const SavedMacro& macro) { return NamedLike(macro.name, name); });
}

// Appends a recorded step; a recording that reaches the most steps a macro holds stops there.
void AddRecordedStep(MacroStep&& step) {
    RecordedMacro.push_back(std::move(step));
    if (RecordedMacro.size() < kMaxMacroSteps) return;
    WindowHost* frame = host::Latest();
    if (!frame) {
        MacroRecording = false;
        return;
    }
    ToggleMacroRecording(frame);
    frame->Notify(Format(L"The macro reached {0} steps, the most a macro holds: recording stopped.",
                         std::to_wstring(kMaxMacroSteps)),
                  8000);
}

// What keeps a play stoppable: between steps the queue is looked at, and a long play shows how far it
// got in the status bar.
class PlayWatch {
public:
    PlayWatch(WindowHost* frame, size_t steps, int times, bool untilEnd)
        : frame_(frame), steps_(steps), times_(times), untilEnd_(untilEnd) {
        started_ = lastLook_ = WorkClock();
    }
    ~PlayWatch() {
        ClearWorkNotice(frame_, progress_);
    }
    PlayWatch(const PlayWatch&) = delete;
    PlayWatch& operator=(const PlayWatch&) = delete;

    // After a step of the run (both counted from 1): false when the play is to stop.
    bool GoOn(int run, size_t step) {
        const uint64_t now = WorkClock();
        if (now - lastLook_ < kPlayLookEveryMs) return true;
        lastLook_ = now;
        // Shown before the look, which answers screen readers: what they read is the progress.
        if (now - started_ >= kPlayProgressAfterMs && now - lastProgress_ >= kPlayProgressEveryMs) {
            lastProgress_ = now;
            const std::wstring steps = std::to_wstring(steps_);
            progress_ = untilEnd_ ? Format(L"Playing macro: run {0}, step {1} of {2}. Esc stops.", std::to_wstring(run),
                                           std::to_wstring(step), steps)
                                  : Format(L"Playing macro: run {0} of {1}, step {2} of {3}. Esc stops.",
                                           std::to_wstring(run), std::to_wstring(times_), std::to_wstring(step), steps);
            ShowWorkNotice(frame_, progress_);
        }
        stop_ = LookAtQueue();
        // An Esc or a close taken by a script that a step ran stops the play too.
        if (stop_ == QueueStop::None && work_.StopAsked())
            stop_ = work_.CloseAsked() ? QueueStop::Closing : QueueStop::Esc;
        return stop_ == QueueStop::None;
    }
    QueueStop Stop() const { return stop_; }
    void ClearProgress() { ClearWorkNotice(frame_, progress_); }

private:
    WindowHost* frame_;
    size_t steps_;
    int times_;
    bool untilEnd_;
    held::Work work_;  // the window's thread is busy with the play
    uint64_t started_ = 0;
    uint64_t lastLook_ = 0;
    uint64_t lastProgress_ = 0;
    QueueStop stop_ = QueueStop::None;
    std::wstring progress_;
};

std::vector<std::wstring> SplitBars(std::wstring_view text) {
    std::vector<std::wstring> fields(1);
    for (wchar_t c : text) {
        if (c == L'|')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace

// ---- Steps and the file ----

std::string EscapeStepText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            case '|': out += "\\p"; break;
            case ' ':
                if (i == 0 || i + 1 == text.size())
                    out += "\\s";
                else
                    out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

std::string UnescapeStepText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'p': out += '|'; break;
            case 's': out += ' '; break;
            default: out += next;
        }
    }
    return out;
}

std::wstring MacroStepText(const MacroStep& step) {
    std::string text;
    if (step.kind == 0) {
        text = "S|" + std::to_string(step.message) + "|" + std::to_string(step.wParam) + "|";
        if (step.hasText) {
            text += 's';
            text += EscapeStepText(step.text);
        } else {
            text += std::to_string(step.lParam);
        }
    } else {
        const Command* row = FindCommand(static_cast<int32_t>(step.command));
        text = std::string("C|") + (row ? row->name : "?");
        if (step.hasFindState) {
            text += '|';
            for (bool flag : {step.matchCase, step.wholeWord, step.wrapAround, step.inSelection}) text += flag ? '1' : '0';
            text += static_cast<char>('0' + step.searchMode);
            text += '|';
            text += EscapeStepText(step.findText);
            text += '|';
            text += EscapeStepText(step.replaceText);
        }
    }
    return ToWide(text);
}

bool PlayableMessageStep(const MacroStep& step) {
    if (step.kind != 0) return false;
    const SciApiRow* row = RecordedRow(step.message);
    if (!row) return false;
    if (const auto least = LeastPosition(step.message); least && static_cast<int64_t>(step.wParam) < *least)
        return false;
    if (row->wParam == kSciAbsent && step.wParam != 0) return false;
    if (row->lParam == kSciString) return step.hasText;
    if (step.hasText) return false;
    return row->lParam != kSciAbsent || step.lParam == 0;
}

bool ParseMacroStep(std::wstring_view value, MacroStep& step) {
    const std::string utf8 = ToUtf8(value);
    std::vector<std::string> fields;
    for (const std::wstring& field : SplitBars(value)) fields.push_back(ToUtf8(field));
    MacroStep parsed;
    if (fields.size() >= 4 && fields[0] == "S") {
        uint64_t message = 0;
        if (!ReadUnsigned(fields[1], UINT32_MAX, message)) return false;
        const bool position = LeastPosition(static_cast<uint32_t>(message)).has_value();
        if (!(position ? ReadPosition(fields[2], parsed.wParam) : ReadUnsigned(fields[2], UINT64_MAX, parsed.wParam)))
            return false;
        parsed.kind = 0;
        parsed.message = static_cast<uint32_t>(message);
        if (!fields[3].empty() && fields[3][0] == 's') {
            // Everything after the third bar and the "s", further bars included.
            size_t at = 0;
            for (int bars = 0; bars < 3; ++bars) at = utf8.find('|', at) + 1;
            parsed.hasText = true;
            parsed.text = UnescapeStepText(std::string_view(utf8).substr(at + 1));
        } else if (!ReadSigned(fields[3], parsed.lParam)) {
            return false;
        }
        if (!PlayableMessageStep(parsed)) return false;
    } else if (fields.size() >= 2 && fields[0] == "C") {
        const Command* row = FindCommandByName(fields[1]);
        if (!row) return false;
        parsed.kind = 1;
        parsed.command = static_cast<uint32_t>(row->id);
        if (fields.size() >= 5 && fields[2].size() > 4) {
            const std::string& flags = fields[2];
            // A mode outside the three makes no step: it would be cast to a search mode unchecked.
            if (flags[4] < '0' || flags[4] > '2') return false;
            parsed.hasFindState = true;
            parsed.matchCase = flags[0] == '1';
            parsed.wholeWord = flags[1] == '1';
            parsed.wrapAround = flags[2] == '1';
            parsed.inSelection = flags[3] == '1';
            parsed.searchMode = flags[4] - '0';
            parsed.findText = UnescapeStepText(fields[3]);
            parsed.replaceText = UnescapeStepText(fields[4]);
        }
    } else {
        return false;
    }
    step = std::move(parsed);
    return true;
}

std::wstring MacrosPath() { return DataPath(L"macros.ini"); }

namespace {

constexpr wchar_t kKeyBreak = L'\x1F';
constexpr wchar_t kEntryBreak = L'\x1E';

// A section is named by its name, and holds all its keys and values.
KeptEntries EntriesOf(const IniFile& ini) {
    KeptEntries entries;
    for (const std::wstring& section : ini.SectionNames()) {
        std::wstring value;
        for (const auto& [key, text] : ini.Entries(section)) {
            if (!value.empty()) value += kEntryBreak;
            value += key + kKeyBreak + text;
        }
        entries.push_back({Lower(section), std::move(value), section});
    }
    return entries;
}

IniFile IniOf(const KeptEntries& entries) {
    IniFile ini;
    for (const KeptEntry& entry : entries) {
        IniFile::Section& section = ini.FindOrAddSection(entry.label);
        section.entries.clear();
        for (const std::wstring& line : Split(entry.value, kEntryBreak, true)) {
            const size_t at = line.find(kKeyBreak);
            if (at != std::wstring::npos) section.entries.emplace_back(line.substr(0, at), line.substr(at + 1));
        }
    }
    return ini;
}

// The macros of a file's sections.
void MacrosOf(const IniFile& ini, ReadMacros& read) {
    for (const std::wstring& section : ini.SectionNames()) {
        if (!IsMacroSection(section)) continue;
        SavedMacro macro;
        macro.name = section.substr(6);
        const std::vector<std::wstring> texts = ini.GetList(section, L"Step");
        if (texts.size() > kMaxMacroSteps) {
            read.leftOut.push_back(section);
            continue;
        }
        for (const std::wstring& text : texts) {
            MacroStep step;
            if (ParseMacroStep(text, step)) macro.steps.push_back(std::move(step));
        }
        if (!macro.steps.empty()) read.macros.push_back(std::move(macro));
    }
    read.entries = EntriesOf(ini);
}

const KeptFormat& MacrosFormat() {
    static const KeptFormat format{
        ParseIniEntries([](const IniFile& ini) { return EntriesOf(ini); }),
        [](const KeptEntries& entries, std::string_view) { return IniOf(entries).Text(); }};
    return format;
}

// Reads the file; touches nothing but the file (and the kept files' record), so that it can run on a
// worker thread.
ReadMacros ReadMacrosFile(const std::wstring& path) {
    ReadMacros read;
    IniFile ini;
    read.read = ReadKeptIni(path, ini, KeptOptions(KeptKind::Macros));
    if (!read.read.Readable()) return read;
    MacrosOf(ini, read);
    return read;
}

// Takes what a reading found in place of the saved macros; a file that could not be read is told, one
// that another program held only if it is still held when the macros are needed (ReadAgainWhenHeld).
void TakeReading(ReadMacros read) {
    SavedMacros = std::move(read.macros);
    g_leftOut = std::move(read.leftOut);
    g_asRead = std::move(read.entries);
    g_waiting = false;
    if (read.read.status != KeptRead::Held) TellKeptRead(MacrosPath(), read.read);
}

// A file another program held when it was read is read again before anything offers or writes its
// macros: once it reads whole, they come first, then those saved in this run meanwhile (which the file
// could not take), each in place of a macro of its name.
void ReadAgainWhenHeld() {
    const std::wstring path = MacrosPath();
    if (!KeptFileHeld(path)) return;
    ReadMacros again = ReadMacrosFile(path);
    if (again.read.status != KeptRead::Whole) TellKeptRead(path, again.read);
    if (!again.read.Readable()) return;
    std::vector<SavedMacro> savedMeanwhile = std::move(SavedMacros);
    SavedMacros = std::move(again.macros);
    for (SavedMacro& macro : savedMeanwhile) {
        std::erase_if(SavedMacros, [&](const SavedMacro& kept) { return NamedLike(kept.name, macro.name); });
        SavedMacros.push_back(std::move(macro));
    }
    g_leftOut = std::move(again.leftOut);
    g_asRead = std::move(again.entries);
}

// Takes the result of the reading left to the worker thread, waiting for it when it has not ended.
void FinishReading() {
    if (g_reading.valid()) {
        TakeReading(g_reading.get());
        const std::wstring notice = MacroLoadNotice();
        if (WindowHost* frame = host::Latest(); frame && !notice.empty()) frame->Notify(notice, 15000);
    }
    ReadAgainWhenHeld();
}

}  // namespace

void LoadMacros() {
    // A reading left to the worker is superseded.
    if (g_reading.valid()) g_reading.get();
    TakeReading(ReadMacrosFile(MacrosPath()));
}

void StartLoadingMacros() {
    if (g_reading.valid()) g_reading.get();
    SavedMacros.clear();
    g_leftOut.clear();
    // The path is taken here: the worker reads nothing that the window's thread may change meanwhile.
    g_reading = std::async(std::launch::async, ReadMacrosFile, MacrosPath());
}

std::wstring MacroLoadNotice() {
    if (g_leftOut.empty()) return {};
    std::wstring names;
    for (const std::wstring& section : g_leftOut) names += (names.empty() ? L"" : L", ") + section.substr(6);
    return Format(L"Macros of more than {0} steps were not loaded: {1}. macros.ini keeps them.",
                  std::to_wstring(kMaxMacroSteps), names);
}

bool SaveMacros() {
    FinishReading();
    const std::wstring path = MacrosPath();
    // The file as this run has it: the saved macros, and a macro left out for its length as the file has
    // it, unless one saved since took its name.
    std::erase_if(g_leftOut, [](const std::wstring& section) { return HasSavedMacro(section.substr(6)); });
    IniFile ini;
    for (const SavedMacro& macro : SavedMacros) {
        std::vector<std::wstring> texts;
        for (const MacroStep& step : macro.steps) texts.push_back(MacroStepText(step));
        ini.SetList(L"Macro." + macro.name, L"Step", texts);
    }
    KeptEntries mine = EntriesOf(ini);
    for (const KeptEntry& entry : g_asRead)
        if (std::any_of(g_leftOut.begin(), g_leftOut.end(),
                        [&](const std::wstring& section) { return Lower(section) == entry.key; }))
            mine.push_back(entry);
    DWORD error = 0;
    switch (WriteKeptEntries(path, MacrosFormat(), KeptOptions(KeptKind::Macros), g_asRead, mine, &error)) {
        case KeptWrite::Written: {
            // What another program changed meanwhile is in the file now, and in the list.
            ReadMacros merged;
            MacrosOf(IniOf(mine), merged);
            SavedMacros = std::move(merged.macros);
            g_leftOut = std::move(merged.leftOut);
            g_waiting = false;
            return true;
        }
        case KeptWrite::Waiting:
            // Kept, and written once the other program lets go of the file.
            g_waiting = true;
            TellKeptRead(path, KeptRead{KeptRead::Held, error});
            ReadKeptFileWhenLetGo(path, [] {
                if (g_waiting) SaveMacros();
            });
            SetLastError(error);
            return false;
        default: SetLastError(error ? error : ERROR_FILE_INVALID); return false;
    }
}

bool MacrosWaitForFile() { return g_waiting; }

size_t RemoveSavedMacro(std::wstring_view name) {
    FinishReading();
    const size_t before = SavedMacros.size();
    std::erase_if(SavedMacros, [&](const SavedMacro& macro) { return NamedLike(macro.name, name); });
    return before - SavedMacros.size();
}

std::vector<std::wstring> MacroNames() {
    FinishReading();
    std::vector<std::wstring> names;
    for (const SavedMacro& macro : SavedMacros) names.push_back(macro.name);
    return names;
}

// ---- Recording and playing ----

void ToggleMacroRecording(WindowHost* frame) {
    if (!frame) return;
    if (MacroRecording) {
        MacroRecording = false;
        for (WindowHost* each : host::Windows())
            for (int pane = 0; pane < 2; ++pane) each->View(pane).Call(SCI_STOPRECORD);
        frame->Notify(Counted(L"Macro recorded (%zu steps). Play it with Ctrl+Shift+M.", L"%zu", RecordedMacro.size()),
                      5000);
    } else {
        RecordedMacro.clear();
        MacroRecording = true;
        // Both panes: typing in the other pane belongs to the macro too.
        for (int pane = 0; pane < 2; ++pane) frame->View(pane).Call(SCI_STARTRECORD);
        frame->Notify(Tr(L"Recording macro... press Ctrl+Shift+R to stop."), 600000);
    }
    frame->UpdateTitle();
    frame->UpdateToolBar();
}

void PauseMacroRecording(bool pause) { g_recordingPaused += pause ? 1 : -1; }

void RecordMacroMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!MacroRecording || g_recordingPaused > 0) return;
    MacroStep step;
    step.kind = 0;
    step.message = message;
    step.wParam = wParam;
    const char* text = reinterpret_cast<const char*>(lParam);
    if (text && (message == SCI_ADDTEXT || message == SCI_APPENDTEXT)) {
        step.hasText = true;
        step.text.assign(text, static_cast<size_t>(wParam));
    } else if (text && (message == SCI_INSERTTEXT || message == SCI_REPLACESEL || message == SCI_SEARCHNEXT ||
                        message == SCI_SEARCHPREV)) {
        step.hasText = true;
        step.text = text;
    } else {
        step.lParam = lParam;
    }
    AddRecordedStep(std::move(step));
}

void RecordMacroCommand(int id) {
    if (!MacroRecording) return;
    MacroStep step;
    step.kind = 1;
    step.command = static_cast<uint32_t>(id);
    if (id == cmd::SearchFindNext || id == cmd::SearchFindPrevious) {
        step.hasFindState = true;
        step.findText = TheSearchOptions.what;
        step.replaceText = TheSearchOptions.with;
        step.matchCase = TheSearchOptions.matchCase;
        step.wholeWord = TheSearchOptions.wholeWord;
        step.wrapAround = TheSearchOptions.wrap;
        step.inSelection = TheSearchOptions.inSelection;
        step.searchMode = static_cast<int>(TheSearchOptions.mode);
    }
    AddRecordedStep(std::move(step));
}

void PlayMacro(WindowHost* frame, const std::vector<MacroStep>& given, int times, bool untilEnd) {
    if (!frame || given.empty()) return;
    // A copy: a step may change the lists the steps came from.
    const std::vector<MacroStep> steps = given;
    EditorView& first = ActiveEditor(frame);
    SendMessageW(first.hwnd, WM_SETREDRAW, FALSE, 0);
    PlayWatch watch(frame, steps.size(), times, untilEnd);
    int runs = 0;
    bool alive = true;
    bool stopped = false;
    for (;;) {
        if (!untilEnd && runs >= times) break;
        const sptr_t caret = first.Call(SCI_GETCURRENTPOS);
        const sptr_t length = first.Call(SCI_GETLENGTH);
        {
            // One undo step per run, closed on its document even when a step closed the window.
            ScriptUndo undo(ActiveEditor(frame));
            EditorView& view = ActiveEditor(frame);
            const int pane = &view == &frame->View(1) ? 1 : 0;
            for (size_t i = 0; i < steps.size(); ++i) {
                const MacroStep& step = steps[i];
                if (step.kind == 1) {
                    RunCommandStep(frame, step);
                } else if (Send(view, step)) {
                    // A typed character sets off the editing help it did when it was typed.
                    if (const int typed = TypedCharacter(step)) frame->ReplayTyped(pane, typed);
                }
                if (!Alive(frame)) {
                    alive = false;
                    break;
                }
                if (!watch.GoOn(runs + 1, i + 1)) {
                    stopped = true;
                    break;
                }
            }
        }
        if (!alive || stopped) break;
        ++runs;
        if (!untilEnd) continue;
        const sptr_t caretNow = first.Call(SCI_GETCURRENTPOS);
        const sptr_t lengthNow = first.Call(SCI_GETLENGTH);
        if ((caretNow == caret && lengthNow == length) || caretNow >= lengthNow || runs >= kMaxMacroRuns) break;
    }
    if (!alive) return;
    SendMessageW(first.hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(first.hwnd, nullptr, TRUE);
    first.Call(SCI_SCROLLCARET);
    watch.ClearProgress();
    if (watch.Stop() == QueueStop::Esc)
        frame->Notify(Format(L"Macro stopped with Esc after {0} runs.", std::to_wstring(runs)), 5000);
    else if (watch.Stop() == QueueStop::Closing)
        frame->Notify(Tr(L"Macro stopped because a window is closing."), 5000);
    else if (runs >= 2)
        frame->Notify(Counted(L"Macro ran %d times.", L"%d", static_cast<size_t>(runs)), 5000);
}

void PlaySavedMacro(WindowHost* frame, size_t index) {
    FinishReading();
    if (index < SavedMacros.size()) PlayMacro(frame, SavedMacros[index].steps, 1, false);
}

void SaveMacroDialog(WindowHost* frame) {
    if (!frame || RecordedMacro.empty()) return;
    FinishReading();
    std::wstring name = Counted(L"Macro %zu", L"%zu", SavedMacros.size() + 1);
    if (!dialogs::Prompt(frame->Window(), Tr(L"Save Macro"), Tr(L"Name for the recorded macro:"), name)) return;
    name = Trim(name);
    if (name.empty()) return;
    RemoveSavedMacro(name);
    SavedMacros.push_back({name, RecordedMacro});
    if (SaveMacros())
        frame->Notify(Format(L"Saved macro \"{0}\" (Tools > Macro > Saved Macros).", name), 5000);
    else if (MacrosWaitForFile())
        frame->Notify(Format(L"Saved macro \"{0}\". {1} is held by another program: the macro is written to it as "
                             L"soon as it lets go.",
                             name, MacrosPath()),
                      8000);
    else
        frame->Notify(Format(L"Could not write {0}: the macro is kept until Orvane closes.", MacrosPath()), 8000);
}

void RunMacroMultipleDialog(WindowHost* frame) {
    if (!frame) return;
    FinishReading();
    RunMultipleChoices chosen = RunMultipleRemembered;
    std::vector<std::wstring> entries{Tr(L"Current recorded macro")};
    for (const SavedMacro& macro : SavedMacros) entries.push_back(macro.name);
    dialogs::Form form(Tr(L"Run a Macro Multiple Times"), 420);
    form.AddChoice(Tr(L"Macro"), entries, &chosen.entry);
    form.AddRadio(Tr(L"Run"), {Tr(L"A number of times"), Tr(L"Until the end of the file")}, &chosen.mode);
    form.AddNumber(Tr(L"Times"), &chosen.times, 1, kMaxMacroRuns);
    if (!form.Run(frame->Window())) return;
    RunMultipleRemembered = chosen;
    // A remembered entry of a macro deleted since plays the last saved one, or the recorded one when
    // none is left.
    const std::vector<MacroStep>* steps = &RecordedMacro;
    if (chosen.entry >= 1 && !SavedMacros.empty()) {
        const size_t index = std::min(static_cast<size_t>(chosen.entry - 1), SavedMacros.size() - 1);
        steps = &SavedMacros[index].steps;
    }
    PlayMacro(frame, *steps, std::max(1, chosen.times), chosen.mode == 1);
}

void DeleteMacroDialog(WindowHost* frame) {
    if (!frame) return;
    FinishReading();
    if (SavedMacros.empty()) {
        // A file another program holds may well have macros: it is named, not taken for none.
        if (KeptFileHeld(MacrosPath()))
            frame->Notify(KeptFileRefusal(MacrosPath()), 8000);
        else
            frame->Notify(Tr(L"There are no saved macros."), 5000);
        return;
    }
    int chosen = 0;
    dialogs::Form form(Tr(L"Delete Saved Macro"), 380);
    form.okCaption = Tr(L"Delete");
    form.AddChoice(Tr(L"Macro"), MacroNames(), &chosen);
    if (!form.Run(frame->Window())) return;
    const int last = static_cast<int>(SavedMacros.size()) - 1;
    SavedMacros.erase(SavedMacros.begin() + std::clamp(chosen, 0, last));
    if (!SaveMacros())
        frame->Notify(Format(L"Could not write {0}: the change is kept until Orvane closes.", MacrosPath()), 8000);
}
