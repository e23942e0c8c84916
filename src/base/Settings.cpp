#include "base/Settings.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "base/KeptFile.h"
#include "base/SafeWrite.h"
#include "base/Text.h"
#include "base/Translate.h"

Settings TheSettings;
IniFile SettingsFile;

// ---- The data folder ----

namespace {

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)) && path) out = path;
    CoTaskMemFree(path);
    return out;
}

std::optional<DataFolderChoice>& ChoiceForTests() {
    static std::optional<DataFolderChoice> choice;
    return choice;
}

const DataFolderChoice& Choice() {
    if (ChoiceForTests()) return *ChoiceForTests();
    static const DataFolderChoice choice = ChooseDataFolder(SystemDataFolderEnv());
    return choice;
}

}  // namespace

DataFolderEnv SystemDataFolderEnv() {
    DataFolderEnv env;
    env.packageFamilyName = [] { return PackageFamilyName(); };
    env.exeFolder = [] { return ExeFolder(); };
    env.localAppData = [] { return KnownFolder(FOLDERID_LocalAppData); };
    env.roamingAppData = [] { return KnownFolder(FOLDERID_RoamingAppData); };
    return env;
}

DataFolderChoice ChooseDataFolder(const DataFolderEnv& env) {
    DataFolderChoice c;
    std::wstring family = env.packageFamilyName();
    if (!family.empty()) {
        c.folder = JoinPath(JoinPath(JoinPath(env.localAppData(), L"Packages"), family), L"LocalState");
    } else {
        std::wstring exeFolder = env.exeFolder();
        // Only files count as markers: a folder of either name does not make the copy portable.
        if (FileExists(JoinPath(exeFolder, L"Orvane.ini")) || FileExists(JoinPath(exeFolder, L"portable"))) {
            c.folder = exeFolder;
            c.portable = true;
            return c;
        }
        c.folder = JoinPath(env.roamingAppData(), L"Orvane");
    }
    // A failure shows at the first save, not here.
    EnsureFolder(c.folder);
    return c;
}

void SetDataFolderForTests(const std::wstring& folder) {
    EnsureFolder(folder);
    ChoiceForTests() = DataFolderChoice{folder, false};
}

const std::wstring& DataFolder() { return Choice().folder; }
std::wstring DataPath(std::wstring_view name) { return JoinPath(DataFolder(), name); }
bool IsPortable() { return Choice().portable; }

// ---- Modes ----

const wchar_t* ModeKey(UiMode mode) {
    switch (mode) {
        case UiMode::Simple: return L"Simple";
        case UiMode::Advanced: return L"Advanced";
        default: return L"Expert";
    }
}

std::wstring ModeName(UiMode mode) { return Tr(ModeKey(mode)); }

std::optional<UiMode> ParseMode(std::wstring_view text) {
    static constexpr struct {
        const wchar_t* word;
        const wchar_t* digit;
        const wchar_t* letter;
        UiMode mode;
    } kModes[] = {{L"simple", L"0", L"s", UiMode::Simple},
                  {L"advanced", L"1", L"a", UiMode::Advanced},
                  {L"expert", L"2", L"e", UiMode::Expert}};
    for (const auto& m : kModes)
        if (EqualsNoCase(text, m.word) || text == m.digit || EqualsNoCase(text, m.letter)) return m.mode;
    return std::nullopt;
}

ModeLayout DefaultLayout(UiMode mode) {
    ModeLayout layout;  // the common record
    if (mode == UiMode::Simple) {
        layout.WordWrap = true;
        layout.MarkdownAutoPreview = true;
        return layout;
    }
    layout.FoldMargin = true;
    layout.BookmarkMargin = true;
    layout.ChangeHistory = true;
    layout.IndentGuides = true;
    layout.SmartHighlight = true;
    layout.AutoComplete = true;
    layout.AutoCloseBrackets = true;
    layout.AutoCloseTags = true;
    if (mode != UiMode::Advanced) layout.EdgeLine = true;
    return layout;
}

// ---- Reading and writing the keys ----

namespace {

// A whole number as a setting holds it: decimal whatever its leading zeros, or "0x" hexadecimal, with
// a sign, nothing after it, within 32 bits.
bool ParseWholeInt(std::wstring_view text, int& out) {
    long long n = 0;
    const size_t read = IniFile::ReadNumber(text, n);
    if (read == 0 || read != text.size() || n < INT_MIN || n > INT_MAX) return false;
    out = static_cast<int>(n);
    return true;
}

}  // namespace

SettingsIo SettingsIo::Reader(const IniFile& file, std::vector<SettingKey>* unusable) {
    return SettingsIo(&file, nullptr, unusable);
}
SettingsIo SettingsIo::Writer(IniFile& file) { return SettingsIo(nullptr, &file, nullptr); }

void SettingsIo::Unusable(std::wstring_view section, std::wstring_view key) {
    if (!unusable_) return;
    SettingKey noted{std::wstring(section), std::wstring(key)};
    if (std::find(unusable_->begin(), unusable_->end(), noted) == unusable_->end()) unusable_->push_back(std::move(noted));
}

void SettingsIo::Int(std::wstring_view section, std::wstring_view key, int& field, int low, int high) {
    if (!reader_) {
        writer_->SetInt(section, key, field);
        return;
    }
    // An empty value is no value: the default, without a word.
    const std::wstring value = reader_->GetString(section, key, L"");
    if (value.empty()) return;
    int n = 0;
    if (ParseWholeInt(value, n) && n >= low && n <= high) field = n;
    else Unusable(section, key);
}

void SettingsIo::Bool(std::wstring_view section, std::wstring_view key, bool& field) {
    if (!reader_) {
        writer_->SetInt(section, key, field ? 1 : 0);
        return;
    }
    const std::wstring value = reader_->GetString(section, key, L"");
    if (value.empty()) return;
    auto any = [&](std::initializer_list<const wchar_t*> words) {
        return std::any_of(words.begin(), words.end(), [&](const wchar_t* word) { return IniFile::NamesEqual(value, word); });
    };
    if (any({L"1", L"true", L"yes", L"on"})) field = true;
    else if (any({L"0", L"false", L"no", L"off"})) field = false;
    else Unusable(section, key);
}

void SettingsIo::String(std::wstring_view section, std::wstring_view key, std::wstring& field) {
    if (reader_) {
        if (reader_->Has(section, key)) field = reader_->GetString(section, key, L"");
    } else {
        writer_->SetString(section, key, field);
    }
}

void SettingsIo::Layout(std::wstring_view section, ModeLayout& l) {
    Bool(section, L"Toolbar", l.Toolbar);
    Bool(section, L"StatusBar", l.StatusBar);
    Bool(section, L"LineNumbers", l.LineNumbers);
    Bool(section, L"FoldMargin", l.FoldMargin);
    Bool(section, L"BookmarkMargin", l.BookmarkMargin);
    Bool(section, L"ChangeHistory", l.ChangeHistory);
    Bool(section, L"WordWrap", l.WordWrap);
    Bool(section, L"ShowWhitespace", l.ShowWhitespace);
    Bool(section, L"ShowEol", l.ShowEol);
    Bool(section, L"IndentGuides", l.IndentGuides);
    Bool(section, L"WrapSymbols", l.WrapSymbols);
    Bool(section, L"CurrentLine", l.CurrentLine);
    Bool(section, L"EdgeLine", l.EdgeLine);
    Int(section, L"EdgeColumn", l.EdgeColumn);
    Bool(section, L"SmartHighlight", l.SmartHighlight);
    Bool(section, L"AutoComplete", l.AutoComplete);
    Bool(section, L"AutoCloseBrackets", l.AutoCloseBrackets);
    Bool(section, L"AutoCloseTags", l.AutoCloseTags);
    Bool(section, L"BraceMatch", l.BraceMatch);
    Bool(section, L"SpellCheck", l.SpellCheck);
    Int(section, L"Panels", l.Panels);
    Int(section, L"LeftWidth", l.LeftWidth);
    Int(section, L"RightWidth", l.RightWidth);
    Int(section, L"BottomHeight", l.BottomHeight);
    Bool(section, L"MarkdownAutoPreview", l.MarkdownAutoPreview);
    Int(section, L"MarkdownSplit", l.MarkdownSplit);
}

void SettingsIo::All(Settings& s) {
    const wchar_t* g = L"General";
    String(g, L"Theme", s.Theme);
    String(g, L"Language", s.Language);
    String(g, L"FontFace", s.FontFace);
    Int(g, L"FontSize", s.FontSize, kFontSizeMin, kFontSizeMax);
    Int(g, L"Render", s.Render, 0, 1);

    const wchar_t* e = L"Editing";
    Int(e, L"TabWidth", s.TabWidth, 1, 16);
    Bool(e, L"UseTabs", s.UseTabs);
    Bool(e, L"AutoIndent", s.AutoIndent);
    Int(e, L"CaretWidth", s.CaretWidth);
    Bool(e, L"CaretBlink", s.CaretBlink);
    Bool(e, L"VirtualSpace", s.VirtualSpace);
    Bool(e, L"MultiPaste", s.MultiPaste);
    Bool(e, L"CopyLineWhenNoSelection", s.CopyLineWhenNoSelection);
    Bool(e, L"ScrollPastEnd", s.ScrollPastEnd);
    Bool(e, L"SnippetTabExpand", s.SnippetTabExpand);

    const wchar_t* f = L"Files";
    Int(f, L"NewEncoding", s.NewEncoding);
    Int(f, L"NewEol", s.NewEol, 0, 2);
    Bool(f, L"SafeSave", s.SafeSave);
    Bool(f, L"BackupOnSave", s.BackupOnSave);
    Bool(f, L"DetectChanges", s.DetectChanges);
    Bool(f, L"AutoReload", s.AutoReload);
    Bool(f, L"TrimOnSave", s.TrimOnSave);
    Bool(f, L"FinalNewline", s.FinalNewline);
    Int(f, L"LargeFileMB", s.LargeFileMB);
    Int(f, L"LargeModeMB", s.LargeModeMB);

    const wchar_t* w = L"Windows";
    Bool(w, L"SingleInstance", s.SingleInstance);
    Bool(w, L"SimpleOwnWindow", s.SimpleOwnWindow);
    Bool(w, L"RestoreSession", s.RestoreSession);
    Bool(w, L"RememberUnsaved", s.RememberUnsaved);
    Int(w, L"BackupInterval", s.BackupInterval, 2, 3600);
    Int(w, L"StartupMode", s.StartupMode, -1, 2);
    Int(w, L"LastMode", s.LastMode, 0, 2);
    Bool(w, L"AlwaysOnTop", s.AlwaysOnTop);
    Int(w, L"Opacity", s.Opacity, 20, 100);
    Bool(w, L"FullPathInTitle", s.FullPathInTitle);

    const wchar_t* m = L"Modes";
    String(m, L"Simple", s.Simple);
    String(m, L"Expert", s.Expert);
    Bool(m, L"BinaryToExpert", s.BinaryToExpert);

    const wchar_t* fd = L"Find";
    Bool(fd, L"MatchCase", s.MatchCase);
    Bool(fd, L"WholeWord", s.WholeWord);
    Bool(fd, L"Wrap", s.Wrap);
    Bool(fd, L"Recursive", s.Recursive);
    Bool(fd, L"Hidden", s.Hidden);
    Int(fd, L"Mode", s.Mode, 0, 2);

    const wchar_t* p = L"Print";
    Bool(p, L"Header", s.Header);
    Bool(p, L"Footer", s.Footer);
    Bool(p, L"LineNumbers", s.LineNumbers);
    Int(p, L"ColorMode", s.ColorMode);
    Int(p, L"MarginLeft", s.MarginLeft);
    Int(p, L"MarginTop", s.MarginTop);
    Int(p, L"MarginRight", s.MarginRight);
    Int(p, L"MarginBottom", s.MarginBottom);

    String(L"Spelling", L"Language", s.SpellingLanguage);
    Bool(L"Clipboard", L"CaptureAll", s.CaptureAll);
    Int(L"Clipboard", L"Max", s.ClipboardMax);

    const wchar_t* md = L"Markdown";
    Bool(md, L"SyncScroll", s.SyncScroll);
    Int(md, L"Engine", s.Engine, 0, 2);
    Bool(md, L"Math", s.Math);
    Bool(md, L"EditHelp", s.EditHelp);
    String(md, L"ImageFolder", s.ImageFolder);

    Bool(L"AI", L"Enabled", s.AiEnabled);
    Bool(L"Remote", L"Enabled", s.RemoteEnabled);
    String(L"Remote", L"SshFolder", s.SshFolder);
    String(L"AI", L"Model", s.Model);
    Int(L"AI", L"Effort", s.Effort);
    String(L"AI", L"BaseUrl", s.BaseUrl);
    String(L"AI", L"TranslateTo", s.TranslateTo);

    const wchar_t* u = L"Update";
    Int(u, L"Automatic", s.Automatic);
    String(u, L"Url", s.Url);
    String(u, L"TestKey", s.TestKey);
    Int(u, L"Delay", s.Delay);

    Bool(L"Git", L"Marks", s.Marks);
    Bool(L"Git", L"Blame", s.Blame);
    String(L"Git", L"Program", s.Program);
    Bool(L"Lsp", L"Enabled", s.LspEnabled);
    String(L"Lsp", L"Clangd", s.Clangd);
    String(L"Terminal", L"Shell", s.Shell);
    Int(L"Terminal", L"History", s.History);
    Int(L"Recent", L"Max", s.RecentMax, 0, 30);

    Layout(L"View.Simple", s.Layouts[UiMode::Simple]);
    Layout(L"View.Advanced", s.Layouts[UiMode::Advanced]);
    Layout(L"View.Expert", s.Layouts[UiMode::Expert]);
}

// ---- Loading, storing, saving ----

namespace {

struct ListKey {
    const wchar_t* section;
    const wchar_t* prefix;
    std::vector<std::wstring> Settings::*field;
};
constexpr ListKey kLists[] = {
    {L"Find", L"Find", &Settings::FindHistory},      {L"Find", L"Replace", &Settings::ReplaceHistory},
    {L"Find", L"Dir", &Settings::DirHistory},        {L"Find", L"Filter", &Settings::FilterHistory},
    {L"Recent", L"File", &Settings::RecentFiles},    {L"Recent", L"Project", &Settings::RecentProjects},
};

constexpr wchar_t kPlacement[] = L"Placement";
constexpr wchar_t kPlacementFormat[] = L"%d,%d,%d,%d,%d";
// The coordinates a window can have on any arrangement of screens.
constexpr int kCoordinateLimit = 32767;

// Reading "Orvane.ini" at start while another program holds it (a backup or a virus scanner): a few
// more attempts, a moment apart. The file is written in place, lines it cannot read kept.
KeptReadOptions ReadOptions(int attempts = kKeptStartAttempts) { return KeptOptions(KeptKind::Settings, attempts, true); }

std::wstring g_settingsPathForTests;

// What this run knows of "Orvane.ini".
IniFile g_base;              // SettingsFile as the file was read, or as its changes were last written
Settings g_baseSettings;     // TheSettings as loaded, or last stored into SettingsFile
// false: the file could not be read at start, and is never written; or another program held it past
// the wait (g_heldAtStart), and it is written once it was read again
bool g_writable = true;
bool g_heldAtStart = false;  // read again once let go: its settings then come in under this run's changes
bool g_existed = false;      // the file was there when it was read
KeptRead g_readProblem;      // why it could not be read at start
std::vector<SettingKey> g_unusable;
std::vector<IniFile::UnreadLine> g_unread;  // its lines that could not be read at start

// Why the last SaveSettings did not save.
enum class SaveProblem { None, NotReadAtStart, StillHeld, ReadFailed, WriteFailed };
SaveProblem g_saveProblem = SaveProblem::None;
KeptRead g_saveRead;
DWORD g_saveError = 0;

// Why a file could not be read, to follow "Orvane.ini could not be read: ", in the words of settings.
std::wstring ReadProblemText(const KeptRead& read) {
    switch (read.status) {
        case KeptRead::Damaged:
            return Tr(L"none of its lines reads as a section or a setting, so it is not a settings file Orvane "
                      L"understands.");
        case KeptRead::TooLarge:
            return Format(L"it is {0}, and a settings file is at most {1}.", FormatSize(read.size),
                          FormatSize(kSettingsFileLimit));
        default: return KeptReadProblem(read);
    }
}

bool SamePlacement(const ModePlacement& a, const ModePlacement& b) {
    return EqualRect(&a.Rect, &b.Rect) && a.Maximized == b.Maximized;
}

std::wstring PlacementText(const ModePlacement& p) {
    return Sprintf(kPlacementFormat, static_cast<int>(p.Rect.left), static_cast<int>(p.Rect.top),
                   static_cast<int>(p.Rect.right), static_cast<int>(p.Rect.bottom), p.Maximized ? 1 : 0);
}

// Every field of the record into the file.
void StoreSettingsInto(IniFile& file, Settings& s) {
    SettingsIo::Writer(file).All(s);
    for (const ListKey& list : kLists) file.SetList(list.section, list.prefix, s.*list.field);
    for (int mode = 0; mode < kModeCount; ++mode) {
        const ModePlacement& p = s.Placements[mode];
        if (IsRectEmpty(&p.Rect)) continue;
        file.SetString(kPlacement, ModeKey(static_cast<UiMode>(mode)), PlacementText(p));
    }
}

// The fields of TheSettings changed since they were loaded (or last stored) into SettingsFile; a field
// that is as it was leaves the file's value alone, even one that was not used.
void StoreChangedSettings() {
    Settings& s = TheSettings;
    IniFile then, now;
    SettingsIo::Writer(then).All(g_baseSettings);
    SettingsIo::Writer(now).All(s);
    SettingsFile.Apply(IniFile::Changes(then, now));
    for (const ListKey& list : kLists)
        if (s.*list.field != g_baseSettings.*list.field) SettingsFile.SetList(list.section, list.prefix, s.*list.field);
    for (int mode = 0; mode < kModeCount; ++mode) {
        const ModePlacement& p = s.Placements[mode];
        if (!IsRectEmpty(&p.Rect) && !SamePlacement(p, g_baseSettings.Placements[mode]))
            SettingsFile.SetString(kPlacement, ModeKey(static_cast<UiMode>(mode)), PlacementText(p));
    }
    g_baseSettings = s;
}

}  // namespace

bool ParsePlacement(std::wstring_view text, ModePlacement& placement) {
    const std::vector<std::wstring> parts = Split(text, L',');
    if (parts.size() != 5) return false;
    int n[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!ParseWholeInt(Trim(parts[i]), n[i])) return false;
        if (i < 4 && (n[i] < -kCoordinateLimit - 1 || n[i] > kCoordinateLimit)) return false;
    }
    const RECT rect{n[0], n[1], n[2], n[3]};
    if (IsRectEmpty(&rect)) return false;
    placement.Rect = rect;
    placement.Maximized = n[4] != 0;
    return true;
}

std::wstring SettingsPath() {
    return g_settingsPathForTests.empty() ? DataPath(L"Orvane.ini") : g_settingsPathForTests;
}

void ResetSettings() { TheSettings = Settings{}; }

void StartSettings() {
    IniFile file;
    // A file read as empty that is not (text that is no setting) is not one to write into either.
    const KeptRead read = ReadKeptIni(SettingsPath(), file, ReadOptions());
    g_writable = read.Usable();
    g_heldAtStart = read.status == KeptRead::Held;
    g_existed = read.status != KeptRead::Absent;
    g_readProblem = g_writable ? KeptRead{} : read;
    SettingsFile = read.status == KeptRead::Whole ? std::move(file) : IniFile{};
    LoadSettings();
}

bool SettingsWaitForFile() { return g_heldAtStart; }

bool ReadSettingsAgain() {
    if (!g_heldAtStart) return g_writable;
    IniFile file;
    const KeptRead read = ReadKeptIni(SettingsPath(), file, ReadOptions(1));
    if (read.status == KeptRead::Held) return false;
    g_heldAtStart = false;
    if (!read.Usable()) {
        // Something else than a program's hold keeps it from being read: it is left alone for the run.
        g_readProblem = read;
        TellKeptRead(SettingsPath(), read);
        return false;
    }
    // This run's changes so far, as keys of the file (a feature's own keys too), go onto the file as it
    // is: its settings come in, this run's stay on top of them, and the next save writes this run's.
    StoreChangedSettings();
    const std::vector<IniFile::Change> changes = IniFile::Changes(g_base, SettingsFile);
    g_existed = read.status == KeptRead::Whole;
    IniFile asRead = g_existed ? std::move(file) : IniFile{};
    SettingsFile = asRead;
    SettingsFile.Apply(changes);
    LoadSettings();
    g_base = std::move(asRead);
    g_writable = true;
    g_readProblem = KeptRead{};
    return true;
}

void LoadSettings() {
    ResetSettings();
    g_unusable.clear();
    Settings& s = TheSettings;
    SettingsIo::Reader(SettingsFile, &g_unusable).All(s);
    for (const ListKey& list : kLists) s.*list.field = SettingsFile.GetList(list.section, list.prefix);

    for (int mode = 0; mode < kModeCount; ++mode) {
        const wchar_t* key = ModeKey(static_cast<UiMode>(mode));
        if (!SettingsFile.Has(kPlacement, key)) continue;
        if (!ParsePlacement(SettingsFile.GetString(kPlacement, key, L""), s.Placements[mode])) {
            s.Placements[mode] = ModePlacement{};
            NoteUnusableSetting(kPlacement, key);
        }
    }
    g_base = SettingsFile;
    g_baseSettings = s;
    g_unread = SettingsFile.UnreadLines();
}

void BoundLoadedSetting(std::wstring_view section, std::wstring_view key, int Settings::*field, int low, int high) {
    int& value = TheSettings.*field;
    if (value >= low && value <= high) return;
    value = Settings{}.*field;
    g_baseSettings.*field = value;
    NoteUnusableSetting(section, key);
}

void NoteUnusableSetting(std::wstring_view section, std::wstring_view key) {
    SettingKey noted{std::wstring(section), std::wstring(key)};
    if (std::find(g_unusable.begin(), g_unusable.end(), noted) == g_unusable.end()) g_unusable.push_back(std::move(noted));
}

void ForgetUnusableSettings(std::wstring_view section) {
    std::erase_if(g_unusable, [&](const SettingKey& k) { return IniFile::NamesEqual(k.section, section); });
}

std::wstring SettingsStartNotice() {
    if (g_heldAtStart)
        return Format(L"Orvane.ini could not be read: {0} Your settings are read as soon as that program lets go of "
                      L"it; until then the defaults apply, and what you change meanwhile is saved with them.",
                      ReadProblemText(g_readProblem));
    if (!g_writable)
        return Format(L"Orvane.ini could not be read: {0} Your settings are left as they are; changes made now are "
                      L"not saved.",
                      ReadProblemText(g_readProblem));
    // A status line's worth of names.
    constexpr size_t kNamed = 5;
    auto named = [](size_t count, const std::function<std::wstring(size_t)>& name) {
        std::vector<std::wstring> names;
        for (size_t i = 0; i < count && i < kNamed; ++i) names.push_back(name(i));
        std::wstring list = Join(names, L", ");
        return count > kNamed ? Format(L"{0} and {1} more", list, count - kNamed) : list;
    };
    std::vector<std::wstring> notices;
    if (!g_unread.empty())
        notices.push_back(Format(
            L"Orvane.ini has lines that can't be read, so they are skipped (the file keeps them): {0}.",
            named(g_unread.size(), [](size_t i) {
                const IniFile::UnreadLine& line = g_unread[i];
                return line.why == IniFile::UnreadLine::Nul
                           ? Format(L"line {0} (a NUL byte)", line.number)
                           : Format(L"line {0} (bytes that are text in no encoding)", line.number);
            })));
    if (!g_unusable.empty())
        notices.push_back(Format(
            L"Orvane.ini has values that can't be used, so their defaults apply (the file keeps them): {0}.",
            named(g_unusable.size(),
                  [](size_t i) { return L"[" + g_unusable[i].section + L"] " + g_unusable[i].key; })));
    return Join(notices, L" ");
}

void StoreSettings() { StoreSettingsInto(SettingsFile, TheSettings); }

bool SaveSettings() {
    g_saveProblem = SaveProblem::None;
    // A file another program held at start is read first: its settings and this run's changes go in.
    if (g_heldAtStart && !ReadSettingsAgain() && g_heldAtStart) {
        g_saveProblem = SaveProblem::StillHeld;
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    if (!g_writable) {
        g_saveProblem = SaveProblem::NotReadAtStart;
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    StoreChangedSettings();
    const std::vector<IniFile::Change> changes = IniFile::Changes(g_base, SettingsFile);
    if (changes.empty() && g_existed) return true;

    // Onto the file as it is now: an edit made meanwhile (by hand, another program, another window)
    // stays, and this run's changes win only for the keys it changed.
    const std::wstring path = SettingsPath();
    IniFile written;
    const KeptRead read = ReadKeptIni(path, written, ReadOptions());
    if (read.status == KeptRead::Absent) {
        // A new file shows every setting there is, its sections in the order of the record with the
        // windows' placements last, and then the sections of others.
        written = IniFile{};
        StoreSettingsInto(written, TheSettings);
        written.Apply(IniFile::Changes(IniFile{}, SettingsFile));
    } else if (read.status != KeptRead::Whole) {
        g_saveProblem = SaveProblem::ReadFailed;
        g_saveRead = read;
        SetLastError(read.error ? read.error : ERROR_FILE_INVALID);
        return false;
    } else if (changes.empty()) {
        // Another window wrote the file this run found missing; it already holds what it should.
        g_existed = true;
        return true;
    } else {
        written.Apply(changes);
    }
    DWORD error = 0;
    if (!WriteWholeFileSafely(path, written.Bytes(), &error)) {
        g_saveProblem = SaveProblem::WriteFailed;
        g_saveError = error;
        SetLastError(error);
        return false;
    }
    // What the file holds beyond this run's view (edits made meanwhile) stays the file's: the next save
    // again writes only what changes from here on.
    g_base = SettingsFile;
    g_existed = true;
    return true;
}

std::optional<SettingsSaveFailure> TrySaveSettings() {
    if (SaveSettings()) return std::nullopt;
    SettingsSaveFailure failure;
    failure.path = SettingsPath();
    switch (g_saveProblem) {
        case SaveProblem::NotReadAtStart:
            failure.reason = Tr(L"Orvane.ini could not be read when Orvane started, so it is left as it is.");
            failure.toldAtStart = true;
            break;
        case SaveProblem::StillHeld:
            failure.reason = Format(L"Orvane.ini could not be read: {0} Another program still holds it.",
                                    ErrorText(ERROR_SHARING_VIOLATION));
            break;
        case SaveProblem::ReadFailed:
            failure.reason = Format(L"Orvane.ini could not be read again: {0}", ReadProblemText(g_saveRead));
            break;
        default: failure.reason = ErrorText(g_saveError); break;
    }
    return failure;
}

std::wstring SaveSettingsProblem() {
    const std::optional<SettingsSaveFailure> failure = TrySaveSettings();
    return failure ? Format(L"Could not save the settings: {0}", failure->reason) : std::wstring();
}

void SetSettingsPathForTests(std::wstring path) {
    g_settingsPathForTests = std::move(path);
    g_base = IniFile{};
    g_baseSettings = Settings{};
    g_writable = true;
    g_heldAtStart = false;
    g_existed = false;
    g_readProblem = KeptRead{};
    g_unusable.clear();
    g_unread.clear();
}

