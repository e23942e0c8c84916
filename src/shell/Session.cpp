#include "shell/Session.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/FileIdentity.h"
#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/DocumentSource.h"
#include "document/EditorView.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"

namespace {

constexpr wchar_t kSession[] = L"Session";
constexpr wchar_t kOwner[] = L"Owner";

std::wstring& FolderOverride() {
    static std::wstring folder;
    return folder;
}

std::wstring SessionFolder() { return FolderOverride().empty() ? DataFolder() : FolderOverride(); }

// ---- Which process a section belongs to ----

struct OwnerId {
    DWORD pid = 0;
    unsigned long long started = 0;  // creation time as one 64-bit FILETIME value
    int generation = 0;
};

unsigned long long FileTimeValue(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

const OwnerId& Self() {
    static const OwnerId self = [] {
        OwnerId id;
        id.pid = GetCurrentProcessId();
        FILETIME created{}, exited{}, kernel{}, user{};
        if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) id.started = FileTimeValue(created);
        return id;
    }();
    return self;
}

// The generation of this process's own sections. It moves on when this process stops showing the
// session it wrote (its last window of Advanced or Expert mode went), so that what it left behind is
// kept and restored like the session of a process that ended.
int g_generation = 0;
bool g_wroteTakenOver = false;
// Why the last write of the session file failed; 0 when it was written (or never tried), or when it was
// left alone for a reason the user was told when it was read.
DWORD g_sessionWriteError = 0;

// The first backup (or session file) of a save that could not be written, and why; told once until a
// save writes everything again.
struct BackupProblem {
    std::wstring file;
    DWORD error = 0;
};
BackupProblem g_backupProblem;
bool g_backupProblemTold = false;
// How long the notice of a backup that could not be written shows.
constexpr int kBackupProblemMs = 30000;

// Owners whose sections this process restored (lower case; "" for sections without an owner): their
// sections are now this process's windows and are not carried on by its saves.
std::set<std::wstring>& Adopted() {
    static std::set<std::wstring> adopted;
    return adopted;
}

bool ParseOwner(std::wstring_view tag, OwnerId& id) {
    std::wstring text(tag);
    unsigned long pid = 0;
    unsigned long long started = 0;
    int generation = 0;
    if (swscanf(text.c_str(), L"%lu-%llx-%d", &pid, &started, &generation) != 3) return false;
    id = {static_cast<DWORD>(pid), started, generation};
    return true;
}

bool ProcessRunning(DWORD pid, unsigned long long started) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
        // A process we may not look at is taken as running: its sections are kept, never taken.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    bool running = false;
    FILETIME created{}, exited{}, kernel{}, user{};
    DWORD code = 0;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user) && FileTimeValue(created) == started &&
        GetExitCodeProcess(process, &code) && code == STILL_ACTIVE)
        running = true;
    CloseHandle(process);
    return running;
}

// ---- The backups this process holds ----

// Backup files of this process, held open for reading without delete sharing (lower-cased name ->
// handle): another process's clean-up cannot delete them while this one runs.
std::map<std::wstring, HANDLE>& Holds() {
    static std::map<std::wstring, HANDLE> holds;
    return holds;
}

void Hold(const std::wstring& name) {
    const std::wstring key = Lower(name);
    if (Holds().count(key)) return;
    HANDLE file = CreateFileW(JoinPath(BackupFolder(), name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) Holds()[key] = file;
}

void Release(const std::wstring& name) {
    auto it = Holds().find(Lower(name));
    if (it == Holds().end()) return;
    CloseHandle(it->second);
    Holds().erase(it);
}

// The backups this process wrote or restored (lower-cased name -> name and the identity of the file):
// the only ones it ever deletes, and only while the file there is still that file, however the folder
// is reached (a data folder or backup folder that is a link to another). Anything else in the folder
// (another program's files, backups of a session it could not read) is not its to remove.
struct MadeBackup {
    std::wstring name;
    FileId id;
};
std::map<std::wstring, MadeBackup>& Made() {
    static std::map<std::wstring, MadeBackup> made;
    return made;
}

FileId IdentityOf(const std::wstring& path) {
    FileId id;
    HANDLE file = OpenPlainFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (file == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        id.volume = info.dwVolumeSerialNumber;
        id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        id.valid = true;
    }
    CloseHandle(file);
    return id;
}

// Records the backup file as it is now (one the program wrote or restored).
void NoteMade(const std::wstring& name) {
    MadeBackup& made = Made()[Lower(name)];
    made.name = name;
    made.id = IdentityOf(JoinPath(BackupFolder(), name));
}

// Deletes a backup of this process's own record: only a plain file with one name in its place that is
// still the file it recorded (a file put there since, or a link, is not its own).
void DeleteMade(const std::wstring& name) {
    const auto it = Made().find(Lower(name));
    if (it == Made().end()) return;
    Release(name);
    const std::wstring path = JoinPath(BackupFolder(), it->second.name);
    HANDLE file = OpenPlainFile(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        FileId id;
        if (GetFileInformationByHandle(file, &info)) {
            id.volume = info.dwVolumeSerialNumber;
            id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
            id.valid = true;
        }
        if (id == it->second.id) DeleteOpenedFile(file);
        CloseHandle(file);
    }
    Made().erase(it);
}

// A backup name from a session file is used only as a plain file name inside the backup folder.
bool PlainFileName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// Writes the document's text to its backup as the program's files are written (a temporary file beside
// it, then one rename); true when it was written. The first failure of a save is kept to be told.
bool WriteBackup(Document& doc, const std::wstring& path) {
    const std::string text = doc.Utf8Text();
    // Our own hold would keep the old file from being replaced; it is taken again on the new one.
    Release(doc.snapshotFile);
    DWORD error = 0;
    const bool ok = WriteWholeFileSafely(path, text, &error);
    if (ok) NoteMade(doc.snapshotFile);
    else if (!g_backupProblem.error) g_backupProblem = {path, error ? error : ERROR_WRITE_FAULT};
    Hold(doc.snapshotFile);
    return ok;
}

bool NameInUse(const std::wstring& name) {
    for (const auto& other : OpenDocuments())
        if (EqualsNoCase(other->snapshotFile, name)) return true;
    return GetFileAttributesW(JoinPath(BackupFolder(), name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes or refreshes the document's backup; true when the backup file exists afterwards.
bool KeepBackup(Document& doc) {
    if (doc.snapshotFile.empty()) {
        // Another document, or another process on the same folder, may have drawn the same name.
        uint64_t tick = GetTickCount64();
        std::wstring name = BackupName(doc, tick);
        for (int i = 0; i < 64 && NameInUse(name); ++i) name = BackupName(doc, ++tick);
        doc.snapshotFile = name;
    }
    const std::wstring path = JoinPath(BackupFolder(), doc.snapshotFile);
    if (!(doc.changeCount == doc.snapshotCount && FileExists(path))) {
        if (WriteBackup(doc, path)) doc.snapshotCount = doc.changeCount;
    } else {
        Hold(doc.snapshotFile);
    }
    return FileExists(path);
}

// ---- The file's sections ----

bool IsWindowSection(std::wstring_view name) {
    if (name.size() <= 6 || !EqualsNoCase(name.substr(0, 6), L"Window")) return false;
    return std::all_of(name.begin() + 6, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// "Pane%d.Tab%d" with nothing after the number.
bool IsTabKey(std::wstring_view key) {
    if (key.size() < 10 || !EqualsNoCase(key.substr(0, 4), L"Pane")) return false;
    const size_t dot = key.find(L".Tab");
    if (dot == std::wstring_view::npos || dot + 4 >= key.size()) return false;
    return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(dot) + 4, key.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A key that makes a section worth keeping for a later start: a tab or a feature's key (a project).
bool IsTabOrFeatureKey(std::wstring_view key) {
    for (const SessionFieldRow& field : Features().Contributed().sessionFields)
        if (key == field.key) return true;
    return key.size() >= 4 && EqualsNoCase(key.substr(0, 4), L"Pane") && key.find(L".Tab") != std::wstring_view::npos;
}

// Whether a section of the file is carried on by this process's saves: it belongs to another running
// process, or it waits for a start that restores it (its writer ended, or it is what this process
// left of an earlier generation) and this process has not restored it.
bool SectionKept(const IniFile& ini, const std::wstring& section, bool& waiting) {
    const std::wstring owner = ini.GetString(section, kOwner, L"");
    waiting = false;
    if (owner == SessionOwnerTag()) return false;
    if (!owner.empty() && SessionOwnerLive(owner)) return true;
    if (Adopted().count(Lower(owner))) return false;
    waiting = true;
    return true;
}

// Whether the file holds a tab or a project that no process shows and this one has not taken over.
bool HoldsWaitingTabs(const IniFile& ini) {
    for (const std::wstring& section : ini.SectionNames()) {
        if (IsWindowSection(section)) {
            bool waiting = false;
            if (!SectionKept(ini, section, waiting) || !waiting) continue;
        }
        for (const auto& [key, value] : ini.Entries(section))
            if (IsTabOrFeatureKey(key)) return true;
    }
    return false;
}

// Writes this process's windows into the document; returns the number of window sections.
int WriteWindows(IniFile& ini, std::set<std::wstring>& names, const std::wstring& owner) {
    if (TheSettings.RememberUnsaved) EnsureFolder(BackupFolder());
    int count = 0;
    for (Frame* frame : TheApp.frames) {
        if (frame->mode == UiMode::Simple) continue;
        const std::wstring section = L"Window" + std::to_wstring(count++);
        ini.SetString(section, L"Mode", ModeKey(frame->mode));
        WINDOWPLACEMENT placement{sizeof(placement)};
        if (frame->fullScreen) placement = frame->normalPlacement;
        else GetWindowPlacement(frame->hwnd, &placement);
        const RECT& r = placement.rcNormalPosition;
        ini.SetString(section, L"Placement",
                      Sprintf(L"%d,%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                              static_cast<int>(r.right), static_cast<int>(r.bottom),
                              placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0));
        ini.SetInt(section, L"Split", frame->split ? 1 : 0);
        ini.SetInt(section, L"SplitHorizontal", frame->splitHorizontal ? 1 : 0);
        ini.SetInt(section, L"SplitRatio", frame->splitRatio);
        ini.SetInt(section, L"ActivePane", frame->activePane);
        for (const SessionFieldRow& field : Features().Contributed().sessionFields)
            if (const std::wstring value = field.save(*frame); !value.empty()) ini.SetString(section, field.key, value);

        for (int p = 0; p < 2; ++p) {
            Frame::Pane& pane = frame->panes[p];
            if (Frame::Tab* current = pane.CurrentTab(); current && current->doc == pane.view.doc && pane.view.hwnd)
                pane.view.SaveViewState(current->state);
            std::vector<std::pair<std::wstring, std::wstring>> keys;
            int written = 0, active = 0;
            for (size_t i = 0; i < pane.tabs.size(); ++i) {
                const Frame::Tab& tab = pane.tabs[i];
                Document& doc = *tab.doc;
                if (doc.isVirtual) continue;
                bool backup = false;
                // Changes the user threw away at a question of the close under way are not kept.
                if (TheSettings.RememberUnsaved && doc.modified && !doc.noStyling && !TheApp.Discarded(&doc))
                    backup = KeepBackup(doc);
                if (backup) names.insert(Lower(doc.snapshotFile));
                if (doc.path.empty() && !backup) continue;
                const std::wstring key = Sprintf(L"Pane%d.Tab%d", p, written);
                keys.emplace_back(key, FormatTabRecord(doc, tab.state, backup));
                // A file that saves itself elsewhere (on a server) has no disk stamp of its own.
                if (backup && !doc.path.empty() && !(doc.Source() && doc.Source()->SavesItself()))
                    keys.emplace_back(key + L".Disk",
                                      Sprintf(L"%llu,%llu", FileTimeValue(doc.diskTime),
                                              static_cast<unsigned long long>(doc.diskSize)));
                if (backup && doc.invalidEncoding) keys.emplace_back(key + L".Invalid", EncodingId(*doc.invalidEncoding));
                if (static_cast<int>(i) < pane.activeTab) ++active;
                ++written;
            }
            ini.SetInt(section, Sprintf(L"Pane%d.Active", p), pane.activeTab >= 0 ? active : 0);
            for (const auto& [key, value] : keys) ini.SetString(section, key, value);
        }
        if (!owner.empty()) ini.SetString(section, kOwner, owner);
    }
    return count;
}

// Holds the session file for one process at a time while it is read and rewritten.
class SessionLock {
public:
    SessionLock() {
        // One name per data folder (FNV-1a of the lower-cased folder).
        uint32_t hash = 2166136261u;
        for (wchar_t c : Lower(SessionFolder())) {
            hash ^= static_cast<uint32_t>(c);
            hash *= 16777619u;
        }
        mutex_ = CreateMutexW(nullptr, FALSE, Sprintf(L"Local\\Orvane.Session.%08x", hash).c_str());
        if (mutex_) {
            const DWORD result = WaitForSingleObject(mutex_, 5000);
            owned_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        }
    }
    ~SessionLock() {
        if (owned_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
};

// Deletes the backups this process made or restored that nothing refers to any more.
void DeleteUnusedBackups(const std::set<std::wstring>& used) {
    std::vector<std::wstring> unused;
    for (const auto& [key, made] : Made()) {
        if (used.count(key)) continue;
        bool open = false;
        for (const auto& doc : OpenDocuments())
            if (doc->modified && !TheApp.Discarded(doc.get()) && EqualsNoCase(doc->snapshotFile, made.name)) open = true;
        if (!open) unused.push_back(made.name);
    }
    for (const std::wstring& name : unused) DeleteMade(name);
}

// The program's own session file beside session.ini. It takes the windows in session.ini's place while
// that cannot be written over (it could not be read whole, or another program holds it), so that
// unsaved text is still backed up; "Taken" lists the owners of session.ini's sections whose windows it
// took over. The next start restores from both.
std::wstring OwnSessionFilePath() { return JoinPath(SessionFolder(), L"session-backups.ini"); }
constexpr wchar_t kTaken[] = L"Taken";

// What the user is told of a session file that could not be read: which and why, that unsaved text is
// still backed up, where, and what to do about the file.
std::wstring SessionReadNotice(const KeptRead& read, bool restoring = false) {
    const std::wstring main = SessionFilePath();
    if (read.status == KeptRead::Held)
        return Format(L"{0} could not be read: {1} Until that program lets go of it, unsaved text is still backed up "
                      L"in {2}, listed in {3}.",
                      main, KeptReadProblem(read), BackupFolder(), OwnSessionFilePath()) +
               (restoring ? std::wstring(L" ") + Tr(L"The windows and tabs it lists are brought back as soon as it can be read.")
                          : std::wstring());
    return Format(L"{0} could not be read: {1} It is left as it is. Unsaved text is still backed up in {2}, listed "
                  L"in {3}, and the next start brings back what both files list. To have Orvane use {0} again, mend "
                  L"it in a text editor or move it elsewhere.",
                  main, KeptReadProblem(read), BackupFolder(), OwnSessionFilePath());
}

// Both session files as they were read.
struct SessionFiles {
    IniFile main, own;
    KeptRead mainRead, ownRead;

    // The owners whose sections of session.ini the own file's windows took over (lower case).
    std::set<std::wstring> Taken() const {
        std::set<std::wstring> taken;
        if (ownRead.Readable())
            for (const std::wstring& owner : own.GetList(kSession, kTaken)) taken.insert(Lower(owner));
        return taken;
    }
};

// The window sections of a session file that its count takes in, in the order of their numbers.
std::vector<std::wstring> WindowSections(const IniFile& ini, int count);

// The windows of both files as one session: session.ini's, but those the own file took over or has
// newer sections of (its writer went on there), then the own file's.
IniFile CombinedSession(const SessionFiles& files) {
    IniFile combined;
    int count = 0;
    std::set<std::wstring> skipped = files.Taken();
    if (files.ownRead.Readable())
        for (const std::wstring& section : WindowSections(files.own, files.own.GetInt(kSession, L"Windows", 0)))
            if (const std::wstring owner = files.own.GetString(section, kOwner, L""); !owner.empty())
                skipped.insert(Lower(owner));
    auto copy = [&](const IniFile& from, bool skipping) {
        for (const std::wstring& section : WindowSections(from, from.GetInt(kSession, L"Windows", 0))) {
            if (skipping && skipped.count(Lower(from.GetString(section, kOwner, L"")))) continue;
            if (const auto* entries = from.SectionEntries(section))
                combined.FindOrAddSection(L"Window" + std::to_wstring(count++)).entries = *entries;
        }
    };
    if (files.mainRead.Readable()) copy(files.main, true);
    if (files.ownRead.Readable()) copy(files.own, false);
    combined.SetInt(kSession, L"Windows", count);
    return combined;
}

// Reads both session files through the kept files' road. One that is there and could not be read is
// told once, and left as it is with the backups it names.
SessionFiles ReadSessionFiles(int attempts = 1, bool restoring = false) {
    SessionFiles files;
    const std::wstring main = SessionFilePath(), own = OwnSessionFilePath();
    files.mainRead = ReadKeptIni(main, files.main, KeptOptions(KeptKind::Session, attempts));
    if (!files.mainRead.Usable()) TellKeptNotice(main, SessionReadNotice(files.mainRead, restoring));
    files.ownRead = ReadKeptIni(own, files.own, KeptOptions(KeptKind::Session, attempts));
    TellKeptRead(own, files.ownRead);
    return files;
}

// Adds the backups the window sections of the file name.
void AddNamedBackups(const IniFile& ini, const std::wstring& section, std::set<std::wstring>& used) {
    for (const auto& [key, value] : ini.Entries(section)) {
        if (!IsTabKey(key)) continue;
        const std::vector<std::wstring> fields = Split(value, L'|');
        if (fields.size() >= 2 && !fields[1].empty()) used.insert(Lower(fields[1]));
    }
}

// Whether a session of session.ini waits to be restored until another program that held it lets go.
bool g_sessionWaiting = false;
// Whether the last save wrote the windows into the own file because session.ini could not be written:
// each tick tries session.ini again.
bool g_writtenAside = false;
void RestoreWaitingSession(App& app);
// The reader that waits for such a session.ini: its windows back, then the session written with them.
void RetryWaitingSession() {
    RestoreWaitingSession(TheApp);
    if (!g_sessionWaiting) TheApp.SaveSession();
}

// The tabs of a restored session whose backups could not be read: carried on by every save, so that
// the next start tries them again.
IniFile& Unrestored() {
    static IniFile unrestored;
    return unrestored;
}

void KeepUnrestored(UiMode mode, const std::wstring& record, const std::wstring& disk, const std::wstring& invalid) {
    IniFile& left = Unrestored();
    const std::wstring section = L"Window" + std::to_wstring(left.SectionNames().size());
    left.SetString(section, L"Mode", ModeKey(mode));
    left.SetString(section, L"Pane0.Tab0", record);
    if (!disk.empty()) left.SetString(section, L"Pane0.Tab0.Disk", disk);
    if (!invalid.empty()) left.SetString(section, L"Pane0.Tab0.Invalid", invalid);
}

// The text of the last notice of a backup that could not be written, while it may still show.
std::wstring g_backupProblemText;

// Tells the first backup of a save that could not be written, once until a save writes them all again:
// a crash meanwhile would lose what it holds. Once they are written again the notice goes.
void TellBackupProblem() {
    if (!g_backupProblem.error) {
        g_backupProblemTold = false;
        if (!g_backupProblemText.empty()) {
            for (Frame* frame : TheApp.frames)
                if (frame->noticeText == g_backupProblemText) frame->Notify(L"", 0);
            g_backupProblemText.clear();
        }
        return;
    }
    if (g_backupProblemTold) return;
    Frame* frame = TheApp.LatestFrame(false);
    if (!frame) return;
    g_backupProblemText = Format(L"Could not back up unsaved text to {0}: {1} Orvane tries again; until it can, save "
                                 L"your documents to keep their changes.",
                                 g_backupProblem.file, ErrorText(g_backupProblem.error));
    frame->Notify(g_backupProblemText, kBackupProblemMs);
    g_backupProblemTold = true;
}

}  // namespace

// ---- Names and records ----

std::wstring BackupFolder() { return JoinPath(SessionFolder(), L"backup"); }

std::wstring SessionFilePath() { return JoinPath(SessionFolder(), L"session.ini"); }

void SetSessionFolderForTests(const std::wstring& folder) {
    FolderOverride() = folder;
    Adopted().clear();
    Made().clear();
    g_sessionWriteError = 0;
    g_backupProblem = {};
    g_backupProblemTold = false;
    g_backupProblemText.clear();
    Unrestored() = IniFile{};
    g_sessionWaiting = false;
    g_writtenAside = false;
    for (auto& [name, handle] : Holds()) CloseHandle(handle);
    Holds().clear();
}

std::wstring BackupName(const Document& doc, uint64_t tick) {
    std::wstring base = L"untitled";
    if (!doc.path.empty()) {
        const auto separator = LastSeparator(doc.path);
        base = separator ? doc.path.substr(*separator + 1) : doc.path;
    }
    if (base.size() > 64) base.resize(IS_HIGH_SURROGATE(base[63]) ? 63 : 64);
    const uint32_t number = (static_cast<uint32_t>(doc.id) * 0x9E3779B1u) ^ static_cast<uint32_t>(tick);
    return Sprintf(L"%s-%08x.txt", base.c_str(), number);
}

std::wstring FormatTabRecord(const Document& doc, const ViewState& state, bool withBackup) {
    const int64_t anchor = state.selections.empty() ? 0 : state.selections.front().first;
    const int64_t caret = state.selections.empty() ? 0 : state.selections.front().second;
    const std::wstring language = doc.language ? ToWide(doc.language->id) : L"text";
    std::wstring record = Sprintf(
        L"%s|%s|%d|%s|%d|%s|%lld|%lld|%lld|%d|%d|%d", doc.path.c_str(), withBackup ? doc.snapshotFile.c_str() : L"",
        doc.untitledNumber, EncodingId(doc.encoding).c_str(), doc.eolMode, language.c_str(),
        static_cast<long long>(anchor), static_cast<long long>(caret), static_cast<long long>(state.firstLine),
        doc.readOnly && !doc.locked ? 1 : 0, doc.modified ? 1 : 0, doc.monitoring ? 1 : 0);
    if (const DocumentSource* source = doc.Source())
        if (const std::optional<std::wstring> field = source->SessionText(const_cast<Document*>(&doc)))
            record += L"|" + *field;
    return record;
}

// ---- Owners ----

std::wstring SessionOwnerTag() {
    return Sprintf(L"%lu-%016llx-%d", static_cast<unsigned long>(Self().pid), Self().started, g_generation);
}

bool SessionOwnerLive(std::wstring_view tag) {
    OwnerId id;
    if (!ParseOwner(tag, id)) return false;
    if (id.pid == Self().pid && id.started == Self().started) return id.generation == g_generation;
    return ProcessRunning(id.pid, id.started);
}

void DeleteBackup(const std::wstring& name) {
    if (PlainFileName(name)) DeleteMade(name);
}

// ---- Writing ----

std::set<std::wstring> WriteSession(const std::wstring& path) {
    std::set<std::wstring> names;
    IniFile ini;
    const int count = WriteWindows(ini, names, std::wstring());
    ini.SetInt(kSession, L"Windows", count);
    TheApp.sessionSaved = ini.Save(path);
    return names;
}

namespace {

// What the user is told once when session.ini could be read but not written.
std::wstring SessionWriteNotice(DWORD error) {
    return Format(L"Could not write {0}: {1} Unsaved text is still backed up in {2}, listed in {3}; Orvane writes {0} "
                  L"again as soon as it can.",
                  SessionFilePath(), ErrorText(error), BackupFolder(), OwnSessionFilePath());
}

}  // namespace

void App::SaveSession() {
    if (std::none_of(frames.begin(), frames.end(), [](Frame* f) { return f->mode != UiMode::Simple; })) return;
    // A session that another program held when it was to be restored comes back first, once it reads.
    if (g_sessionWaiting) RestoreWaitingSession(*this);
    SessionLock lock;
    // What this process wrote while it showed the session stays for a later start once it no longer does.
    if (!sessionLoaded && g_wroteTakenOver) {
        ++g_generation;
        g_wroteTakenOver = false;
    }
    const std::wstring mainPath = SessionFilePath(), ownPath = OwnSessionFilePath();
    const SessionFiles files = ReadSessionFiles();
    // A session.ini that is there and could not be read is never written over, nor is any backup it names
    // deleted: what it names is not known. The windows go to the own file beside it instead, so that the
    // backups go on; one that another program holds is read again at the next tick.
    bool toMain = KeptFileWritable(mainPath);
    if (!toMain && !KeptFileWritable(ownPath)) {
        sessionSaved = false;
        g_sessionWriteError = 0;
        return;
    }
    const IniFile old = CombinedSession(files);
    if (!sessionLoaded && !HoldsWaitingTabs(old)) sessionLoaded = true;

    // This process's windows first, then the sections it carries on for others.
    std::set<std::wstring> names;
    IniFile windows;
    const std::wstring owner = SessionOwnerTag();
    g_backupProblem = {};
    const int own = WriteWindows(windows, names, owner);

    // The sections carried on by a write of session.ini (`main`) and by one of the own file (`aside`),
    // with the backups each names; `left` is what stays in the own file after a write of session.ini
    // (the windows of another running process that writes there).
    struct Written {
        IniFile ini;
        int count = 0;
        std::set<std::wstring> used;
    } main{windows, own, names}, aside{windows, own, names}, left;
    auto carry = [](Written& into, const IniFile& from, const std::wstring& section) {
        if (const auto* entries = from.SectionEntries(section))
            into.ini.FindOrAddSection(L"Window" + std::to_wstring(into.count++)).entries = *entries;
        AddNamedBackups(from, section, into.used);
    };
    if (files.mainRead.status == KeptRead::Whole) {
        for (const std::wstring& section : files.main.SectionNames()) {
            bool waiting = false;
            if (IsWindowSection(section) && SectionKept(files.main, section, waiting)) carry(main, files.main, section);
        }
    }
    if (files.mainRead.Readable()) {
        // Left as it is, session.ini still names its backups: none of them is deleted, but those of
        // windows this process took over (they are its own now).
        for (const std::wstring& section : files.main.SectionNames())
            if (IsWindowSection(section) && !Adopted().count(Lower(files.main.GetString(section, kOwner, L""))))
                AddNamedBackups(files.main, section, aside.used);
    }
    if (files.ownRead.status == KeptRead::Whole) {
        for (const std::wstring& section : files.own.SectionNames()) {
            bool waiting = false;
            if (!IsWindowSection(section) || !SectionKept(files.own, section, waiting)) continue;
            carry(aside, files.own, section);
            carry(waiting ? main : left, files.own, section);
        }
    }
    for (const std::wstring& section : Unrestored().SectionNames())
        for (Written* written : {&main, &aside}) carry(*written, Unrestored(), section);
    for (Written* written : {&main, &aside}) written->ini.SetInt(kSession, L"Windows", written->count);
    {
        // The owners whose windows of session.ini this process took over: the next start does not restore
        // those sections again beside the ones here.
        std::vector<std::wstring> taken(Adopted().begin(), Adopted().end());
        for (const std::wstring& owner : files.Taken())
            if (std::find(taken.begin(), taken.end(), owner) == taken.end()) taken.push_back(owner);
        aside.ini.SetList(kSession, kTaken, taken);
    }

    DWORD mainError = 0;
    if (toMain) {
        sessionSaved = SaveKeptIni(mainPath, main.ini);
        if (!sessionSaved) mainError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        toMain = sessionSaved;
    }
    if (toMain) {
        // The own file keeps only what another running process still writes there.
        if (files.ownRead.status == KeptRead::Whole) {
            if (left.count) {
                left.ini.SetInt(kSession, L"Windows", left.count);
                SaveKeptIni(ownPath, left.ini);
                main.used.insert(left.used.begin(), left.used.end());
            } else {
                DeletePlainFile(ownPath);
            }
        }
    } else {
        sessionSaved = SaveKeptIni(ownPath, aside.ini);
        if (sessionSaved && mainError) TellKeptNotice(mainPath, SessionWriteNotice(mainError));
        if (!sessionSaved && !mainError) mainError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    }
    g_writtenAside = sessionSaved && !toMain;
    g_sessionWriteError = sessionSaved ? 0 : mainError;
    if (!sessionSaved && !g_backupProblem.error) g_backupProblem = {mainPath, g_sessionWriteError};
    TellBackupProblem();
    if (sessionLoaded) g_wroteTakenOver = true;
    if (sessionSaved) DeleteUnusedBackups(toMain ? main.used : aside.used);
}

bool TellSessionNotSavedAtExit() {
    if (!g_sessionWriteError) return true;
    // By now no window may be left: the box has no owner, as the settings file's at exit.
    savedlg::ShowError(nullptr, Format(L"Could not save {0}", SessionFilePath()),
                       Format(L"{0} The windows and tabs open at the end of this run are not brought back at the "
                              L"next start.",
                              ErrorText(g_sessionWriteError)));
    return false;
}

bool App::SessionHasTabs() {
    if (sessionLoaded) return false;
    return HoldsWaitingTabs(CombinedSession(ReadSessionFiles()));
}

void App::BackupTick() {
    if (!TheSettings.RememberUnsaved || !TheSettings.RestoreSession) return;
    // A session file that could not be written (another program had it open) is written again: the
    // backups it names are already up to date, so no change would bring another attempt.
    if (!sessionSaved || g_writtenAside) {
        SaveSession();
        return;
    }
    for (Frame* frame : frames) {
        if (frame->mode == UiMode::Simple) continue;
        for (Document* doc : frame->OpenDocs()) {
            if (doc->modified && doc->changeCount != doc->snapshotCount && !Discarded(doc)) {
                SaveSession();
                return;
            }
        }
    }
}

void App::TakeSavedBackup(Document* doc) {
    // A saved document's backup holds older text than its file: the session stops naming it at once, so
    // that a crash from here on brings the file back as saved, and the backup goes.
    if (!doc || doc->snapshotFile.empty() || doc->modified) return;
    if (TheSettings.RestoreSession) SaveSession();
}

// ---- Restoring ----

namespace {

constexpr int kNotRestoredMs = 15000;
// The names a notice of what could not be restored spells out before it only counts the rest.
constexpr size_t kNotRestoredNamed = 3;

// A section's keys, found in one step each: a session of many tabs restores in time linear in them.
// Keys compare as IniFile compares them; the first of a repeated key counts. The index points into
// the document, which must not change meanwhile.
class SectionKeys {
public:
    SectionKeys(const IniFile& ini, const std::wstring& section) {
        entries_ = ini.SectionEntries(section);
        if (!entries_) return;
        index_.reserve(entries_->size());
        for (const auto& [key, value] : *entries_) index_.emplace(key, &value);
    }
    bool Empty() const { return !entries_ || entries_->empty(); }
    const std::wstring* Find(std::wstring_view key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second;
    }
    std::wstring Get(std::wstring_view key) const {
        const std::wstring* value = Find(key);
        return value ? *value : std::wstring();
    }

private:
    struct Hash {
        size_t operator()(std::wstring_view name) const { return IniFile::NameHash(name); }
    };
    struct Equal {
        bool operator()(std::wstring_view a, std::wstring_view b) const { return IniFile::NamesEqual(a, b); }
    };
    const std::vector<IniFile::Entry>* entries_ = nullptr;
    std::unordered_map<std::wstring_view, const std::wstring*, Hash, Equal> index_;
};

// The sections "Window0" to "Window" + (count - 1) that the file has, in the order of their numbers: a
// missing one is passed over, and a count far beyond the sections costs nothing.
std::vector<std::wstring> WindowSections(const IniFile& ini, int count) {
    std::vector<std::pair<int, std::wstring>> numbered;
    for (std::wstring& name : ini.SectionNames()) {
        if (!IsWindowSection(name)) continue;
        const std::wstring_view digits = std::wstring_view(name).substr(6);
        if (digits.size() > 10 || (digits.size() > 1 && digits.front() == L'0')) continue;
        long long number = 0;
        for (wchar_t c : digits) number = number * 10 + (c - L'0');
        if (number < count) numbered.emplace_back(static_cast<int>(number), std::move(name));
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::wstring> sections;
    sections.reserve(numbered.size());
    for (auto& [number, name] : numbered) sections.push_back(std::move(name));
    return sections;
}

// What a window's section named and could not bring back: files and projects that no longer exist,
// unsaved documents whose backup is gone.
std::wstring NotRestoredText(const std::vector<std::wstring>& names) {
    std::wstring list;
    for (size_t i = 0; i < names.size() && i < kNotRestoredNamed; ++i) {
        if (!list.empty()) list += L", ";
        list += names[i];
    }
    if (names.size() == 1) return Format(L"The session could not restore {0}: it no longer exists.", list);
    if (names.size() <= kNotRestoredNamed)
        return Format(L"The session could not restore {0} items that no longer exist: {1}.", names.size(), list);
    return Format(L"The session could not restore {0} items that no longer exist: {1} and {2} more.",
                  FormatNumber(static_cast<int64_t>(names.size())), list,
                  FormatNumber(static_cast<int64_t>(names.size() - kNotRestoredNamed)));
}

}  // namespace

bool App::LoadSession() { return ::LoadSession(*this); }

namespace {

void RestoreUnrestored();

// The windows of the session's sections that no running process shows and that this process has not
// taken over yet (all of them without `checkAdopted`).
bool RestoreWindows(App& app, const IniFile& ini, bool checkAdopted = true) {
    const std::set<std::wstring> adopted = checkAdopted ? Adopted() : std::set<std::wstring>();
    const int windows = ini.GetInt(kSession, L"Windows", 0);
    bool restored = false;
    // Whether the folders of the tabs' files exist, asked once per folder: the files of a folder that
    // is gone (a removed drive, a server that does not answer) are then known to be gone without
    // asking for each.
    std::unordered_map<std::wstring, bool> folders;
    auto fileExists = [&](const std::wstring& path) {
        const std::wstring folder = Lower(ParentFolder(path));
        auto known = folders.find(folder);
        if (known == folders.end()) known = folders.emplace(folder, folder.empty() || FolderExists(folder)).first;
        return known->second && FileExists(path);
    };
    // The open documents by the backup they were restored from (lower case; the last one counts).
    std::unordered_map<std::wstring, Document*> byBackup;
    for (const auto& open : OpenDocuments())
        if (!open->snapshotFile.empty()) byBackup[Lower(open->snapshotFile)] = open.get();
    for (const std::wstring& section : WindowSections(ini, windows)) {
        const SectionKeys keys(ini, section);
        if (keys.Empty()) continue;
        const std::wstring owner = ini.GetString(section, kOwner, L"");
        if (!owner.empty() && SessionOwnerLive(owner)) continue;  // a running process shows it
        if (adopted.count(Lower(owner))) continue;                // this one has its windows already

        const std::optional<UiMode> parsed = ParseMode(ini.GetString(section, L"Mode", L""));
        const UiMode mode = parsed && *parsed != UiMode::Simple ? *parsed : UiMode::Advanced;

        struct Entry {
            int pane;
            std::wstring record, disk, invalid;
        };
        std::vector<Entry> entries;
        for (int p = 0; p < 2; ++p) {
            for (int t = 0;; ++t) {
                const std::wstring key = Sprintf(L"Pane%d.Tab%d", p, t);
                const std::wstring* record = keys.Find(key);
                if (!record) break;
                entries.push_back({p, *record, keys.Get(key + L".Disk"), keys.Get(key + L".Invalid")});
            }
        }
        // The features' keys of the window (its project), brought back after its tabs.
        std::vector<std::pair<const SessionFieldRow*, std::wstring>> featureKeys;
        for (const SessionFieldRow& field : Features().Contributed().sessionFields)
            if (std::wstring value = ini.GetString(section, field.key, L""); !value.empty())
                featureKeys.emplace_back(&field, std::move(value));
        if (entries.empty() && featureKeys.empty()) {
            Adopted().insert(Lower(owner));
            continue;
        }

        // A rectangle no screen can hold (or none at all) leaves the mode's placement as it was.
        if (ModePlacement placement; ParsePlacement(ini.GetString(section, L"Placement", L""), placement))
            TheSettings.Placements[mode] = placement;

        Frame* frame = app.NewFrame(mode);
        if (!frame) continue;
        Adopted().insert(Lower(owner));
        frame->splitHorizontal = ini.GetBool(section, L"SplitHorizontal", false);
        frame->splitRatio = std::clamp(ini.GetInt(section, L"SplitRatio", 500), 100, 900);
        const bool split = ini.GetBool(section, L"Split", false);

        std::vector<std::wstring> notRestored;
        // The documents each pane shows, so that a document named twice gets one tab without a search
        // of the tabs for every entry.
        std::unordered_set<const Document*> shown[2];
        for (int p = 0; p < 2; ++p)
            for (const auto& tab : frame->panes[p].tabs) shown[p].insert(tab.doc);
        for (const Entry& entry : entries) {
            const std::vector<std::wstring> fields = Split(entry.record, L'|');
            if (fields.size() < 12) continue;
            const Language* language = Languages::Find(ToUtf8(fields[5]));
            const std::optional<Encoding> encoding = ParseEncoding(fields[3]);
            const std::wstring& backup = fields[1];
            Document* doc = nullptr;
            if (!backup.empty()) {
                const auto found = byBackup.find(Lower(backup));
                if (found != byBackup.end()) doc = found->second;
            }
            const std::wstring backupPath = PlainFileName(backup) ? JoinPath(BackupFolder(), backup) : std::wstring();
            std::string bytes;
            KeptRead backupRead;
            if (!doc && !backupPath.empty()) {
                backupRead = ReadKeptBytes(backupPath, bytes, KeptOptions(KeptKind::Backup));
                // One that is there and cannot be read (another program holds it, it is too large) stays
                // as it is, named in the session for the next start, and the user knows why.
                if (!backupRead.Usable()) {
                    TellKeptNotice(backupPath,
                                   backupRead.status == KeptRead::Held
                                       ? Format(L"{0} could not be read: {1} Its tab comes back as soon as that "
                                                L"program lets go of it.",
                                                backupPath, KeptReadProblem(backupRead))
                                       : Format(L"{0} could not be read: {1} It is left as it is, and the session "
                                                L"keeps it for the next start.",
                                                backupPath, KeptReadProblem(backupRead)));
                    KeepUnrestored(mode, entry.record, entry.disk, entry.invalid);
                    // Held by another program: restored as soon as it lets go.
                    if (backupRead.status == KeptRead::Held) ReadKeptFileWhenLetGo(backupPath, RestoreUnrestored);
                    continue;
                }
            }
            if (!doc && backupRead.status == KeptRead::Whole) {
                auto made = Document::FromBytes(bytes, language);
                made->path = fields[0];
                made->untitledNumber = made->path.empty() ? _wtoi(fields[2].c_str()) : 0;
                if (encoding) made->encoding = *encoding;
                made->eolMode = std::clamp(_wtoi(fields[4].c_str()), 0, 2);
                made->snapshotFile = backup;
                made->modified = true;
                made->forceModified = true;
                if (!entry.invalid.empty()) made->invalidEncoding = ParseEncoding(entry.invalid);
                if (!made->path.empty()) {
                    made->RefreshDiskStamp();
                    unsigned long long time = 0, size = 0;
                    if (swscanf(entry.disk.c_str(), L"%llu,%llu", &time, &size) == 2) {
                        made->diskTime.dwHighDateTime = static_cast<DWORD>(time >> 32);
                        made->diskTime.dwLowDateTime = static_cast<DWORD>(time);
                        made->diskSize = size;
                    }
                }
                if (fields.size() > 12)
                    if (const docsource::SessionRestorer& restore = docsource::SessionRestore())
                        restore(made.get(), fields[12]);
                if (made->path.empty()) {
                    bool taken = made->untitledNumber < 1;
                    for (const auto& open : OpenDocuments())
                        if (open->path.empty() && open->untitledNumber == made->untitledNumber) taken = true;
                    if (taken) made->untitledNumber = app.NextUntitledNumber();
                }
                doc = app.AddDoc(std::move(made));
                if (doc) byBackup[Lower(backup)] = doc;
                NoteMade(backup);
                Hold(backup);
            } else if (!doc && !fields[0].empty() && fileExists(fields[0])) {
                OpenRequest request;
                request.path = fields[0];
                request.line = -1;
                request.column = -1;
                request.language = language;
                if (encoding && !IsUnicodeCodePage(encoding->codePage)) {
                    request.encoding = *encoding;
                    request.encodingGiven = true;
                }
                std::wstring error;
                doc = app.OpenPath(request, error);
            }
            if (!doc) {
                if (!fields[0].empty()) notRestored.push_back(FileName(fields[0]));
                else if (!backup.empty()) notRestored.push_back(Format(L"Untitled {0}", _wtoi(fields[2].c_str())));
                continue;
            }

            if (!doc->readOnly) doc->readOnly = fields[9] == L"1";
            doc->monitoring = fields[11] == L"1";
            const int pane = entry.pane == 1 && split ? 1 : 0;
            if (pane == 1 && !frame->split) frame->SetSplit(true);
            if (!shown[pane].insert(doc).second) continue;
            frame->ShowDoc(doc, false, pane, false);
            ViewState& state = frame->panes[pane].tabs.back().state;
            state = ViewState{};
            state.valid = true;
            state.selections = {{_wtoi64(fields[6].c_str()), _wtoi64(fields[7].c_str())}};
            state.firstLine = _wtoi64(fields[8].c_str());
        }

        if (frame->TabCount() == 0) frame->ShowDoc(app.NewUntitled(), true, -1, true);
        for (int p = 1; p >= 0; --p) {
            Frame::Pane& pane = frame->panes[p];
            if (pane.tabs.empty()) continue;
            pane.activeTab = -1;
            const int count = static_cast<int>(pane.tabs.size());
            frame->ActivateTab(p, std::clamp(ini.GetInt(section, Sprintf(L"Pane%d.Active", p), 0), 0, count - 1), false);
        }
        if (ini.GetInt(section, L"ActivePane", 0) == 1 && frame->split && frame->panes[1].activeTab >= 0)
            frame->ActivateTab(1, frame->panes[1].activeTab, true);
        else if (frame->panes[0].activeTab >= 0)
            frame->ActivateTab(0, frame->panes[0].activeTab, true);
        // A restore may ask, and the window may close meanwhile.
        for (const auto& [field, value] : featureKeys) {
            if (!field->restore(*frame, value)) notRestored.push_back(FileName(value));
            if (!app.HasFrame(frame)) break;
        }
        if (!app.HasFrame(frame)) continue;
        frame->Layout();
        if (!notRestored.empty()) frame->Notify(NotRestoredText(notRestored), kNotRestoredMs);
        restored = true;
    }
    return restored;
}

// Restores the tabs whose backups could not be read, now that one of them can be; those that still
// cannot stay for later.
void RestoreUnrestored() {
    IniFile pending = std::exchange(Unrestored(), IniFile{});
    const int count = static_cast<int>(pending.SectionNames().size());
    if (!count) return;
    pending.SetInt(kSession, L"Windows", count);
    if (RestoreWindows(TheApp, pending, false)) TheApp.SaveSession();
}

// Brings the windows of session.ini back once another program that held it at the restore lets go.
void RestoreWaitingSession(App& app) {
    if (!g_sessionWaiting) return;
    const std::wstring path = SessionFilePath();
    SessionFiles files;
    {
        SessionLock lock;
        files.mainRead = ReadKeptIni(path, files.main, KeptOptions(KeptKind::Session));
    }
    if (files.mainRead.status == KeptRead::Held) {
        ReadKeptFileWhenLetGo(path, RetryWaitingSession);
        return;
    }
    g_sessionWaiting = false;
    if (!files.mainRead.Usable()) TellKeptNotice(path, SessionReadNotice(files.mainRead));
    if (!files.mainRead.Readable()) return;
    if (RestoreWindows(app, CombinedSession(files)))
        if (Frame* frame = app.LatestFrame(false))
            frame->Notify(Format(L"{0} could be read now: the windows and tabs it lists are back.", path),
                          kNotRestoredMs);
}

}  // namespace

bool LoadSession(App& app) {
    app.sessionLoaded = true;
    // Whatever this process wrote before is now a session to restore like any other.
    ++g_generation;
    g_wroteTakenOver = false;
    Adopted().clear();
    Unrestored() = IniFile{};
    g_sessionWaiting = false;
    SessionFiles files;
    {
        // A line a crash made unreadable leaves the rest to restore (the file is then not written). At
        // start a program that holds the file for a moment is waited for.
        SessionLock lock;
        files = ReadSessionFiles(app.frames.empty() ? kKeptStartAttempts : 1, true);
    }
    if (files.mainRead.status == KeptRead::Held) {
        // Held longer: its windows come back once it can be read; the user was told so.
        g_sessionWaiting = true;
        ReadKeptFileWhenLetGo(SessionFilePath(), RetryWaitingSession);
    }
    // The windows of session.ini that the own file took over are restored from there.
    for (const std::wstring& owner : files.Taken()) Adopted().insert(owner);
    return RestoreWindows(app, CombinedSession(files));
}