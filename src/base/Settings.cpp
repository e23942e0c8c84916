#include "base/Settings.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>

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

SettingsIo SettingsIo::Reader(const IniFile& file) { return SettingsIo(&file, nullptr); }
SettingsIo SettingsIo::Writer(IniFile& file) { return SettingsIo(nullptr, &file); }

void SettingsIo::Int(std::wstring_view section, std::wstring_view key, int& field) {
    if (reader_) field = reader_->GetInt(section, key, field);
    else writer_->SetInt(section, key, field);
}

void SettingsIo::Bool(std::wstring_view section, std::wstring_view key, bool& field) {
    if (reader_) field = reader_->GetBool(section, key, field);
    else writer_->SetInt(section, key, field ? 1 : 0);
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
    Int(g, L"FontSize", s.FontSize);
    Int(g, L"Render", s.Render);

    const wchar_t* e = L"Editing";
    Int(e, L"TabWidth", s.TabWidth);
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
    Int(f, L"NewEol", s.NewEol);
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
    Int(w, L"BackupInterval", s.BackupInterval);
    Int(w, L"StartupMode", s.StartupMode);
    Int(w, L"LastMode", s.LastMode);
    Bool(w, L"AlwaysOnTop", s.AlwaysOnTop);
    Int(w, L"Opacity", s.Opacity);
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
    Int(fd, L"Mode", s.Mode);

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
    Int(md, L"Engine", s.Engine);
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
    Int(L"Recent", L"Max", s.RecentMax);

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

}  // namespace

void ResetSettings() { TheSettings = Settings{}; }

void LoadSettings() {
    ResetSettings();
    Settings& s = TheSettings;
    SettingsIo::Reader(SettingsFile).All(s);
    for (const ListKey& list : kLists) s.*list.field = SettingsFile.GetList(list.section, list.prefix);

    for (int mode = 0; mode < kModeCount; ++mode) {
        ModePlacement& p = s.Placements[mode];
        p = ModePlacement{};
        const wchar_t* key = ModeKey(static_cast<UiMode>(mode));
        if (!SettingsFile.Has(kPlacement, key)) continue;
        std::wstring value = SettingsFile.GetString(kPlacement, key, L"");
        int l = 0, t = 0, r = 0, b = 0, max = 0;
        if (swscanf(value.c_str(), kPlacementFormat, &l, &t, &r, &b, &max) == 5) {
            p.Rect = RECT{l, t, r, b};
            p.Maximized = max != 0;
        }
    }

    // Values that would break the program are brought into range; the rest is taken as read.
    s.TabWidth = std::clamp(s.TabWidth, 1, 16);
    s.FontSize = std::clamp(s.FontSize, kFontSizeMin, kFontSizeMax);
    s.Opacity = std::clamp(s.Opacity, 20, 100);
    s.BackupInterval = std::clamp(s.BackupInterval, 2, 3600);
    s.RecentMax = std::clamp(s.RecentMax, 0, 30);
    if (s.LastMode < 0 || s.LastMode > 2) s.LastMode = 0;
}

void StoreSettings() {
    Settings& s = TheSettings;
    SettingsIo::Writer(SettingsFile).All(s);
    for (const ListKey& list : kLists) SettingsFile.SetList(list.section, list.prefix, s.*list.field);
    for (int mode = 0; mode < kModeCount; ++mode) {
        const ModePlacement& p = s.Placements[mode];
        if (IsRectEmpty(&p.Rect)) continue;
        SettingsFile.SetString(kPlacement, ModeKey(static_cast<UiMode>(mode)),
                               Sprintf(kPlacementFormat, static_cast<int>(p.Rect.left), static_cast<int>(p.Rect.top),
                                       static_cast<int>(p.Rect.right), static_cast<int>(p.Rect.bottom),
                                       p.Maximized ? 1 : 0));
    }
}

namespace {
std::wstring g_settingsPathForTests;
}  // namespace

bool SaveSettings() {
    StoreSettings();
    return SettingsFile.Save(g_settingsPathForTests.empty() ? DataPath(L"Orvane.ini") : g_settingsPathForTests);
}

std::wstring SaveSettingsProblem() {
    if (SaveSettings()) return {};
    return Format(L"Could not save the settings: {0}", ErrorText(GetLastError()));
}

void SetSettingsPathForTests(std::wstring path) { g_settingsPathForTests = std::move(path); }
