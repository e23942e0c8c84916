#include "remote/Saved.h"

#include <windows.h>

#include "base/Credentials.h"
#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "remote/Links.h"
#include "remote/Sftp.h"


namespace remote {

namespace {

std::wstring& SavedFileOverride() {
    static std::wstring path;
    return path;
}

// Loads "remote.ini" for a reader: false (the document empty) when it is not there or could not be read,
// which is told once.
bool LoadForReading(IniFile& ini) {
    const std::wstring path = SavedFile();
    const KeptRead read = ReadKeptIni(path, ini, KeptOptions(KeptKind::Connections, 1, true));
    TellKeptRead(path, read);
    return read.status == KeptRead::Whole;
}

// Loads "remote.ini" for a writer: true with the document (empty for a missing file), false when the file
// exists but cannot be read now, or was not read whole in this run, so that writing would replace what it
// holds.
bool LoadForWriting(IniFile& ini) {
    LoadForReading(ini);
    return KeptFileWritable(SavedFile());
}

std::wstring ConnectionSection(size_t n) { return L"Connection" + std::to_wstring(n); }

std::vector<Saved> ConnectionsOf(const IniFile& ini) {
    std::vector<Saved> list;
    for (size_t n = 0;; ++n) {
        const std::wstring section = ConnectionSection(n);
        if (!ini.Has(section, L"Host")) break;
        Saved c;
        c.host = ToUtf8(ini.GetString(section, L"Host", L""));
        c.user = sftp::PercentDecode(ToUtf8(ini.GetString(section, L"User", L"")));
        c.port = ini.GetInt(section, L"Port", 22);
        c.how = ini.GetInt(section, L"How", 0);
        c.keyFile = ini.GetString(section, L"KeyFile", L"");
        c.folder = sftp::PercentDecode(ToUtf8(ini.GetString(section, L"Folder", L"")));
        c.saved = true;
        list.push_back(std::move(c));
    }
    return list;
}

void StoreRows(IniFile& ini, const std::vector<Saved>& list) {
    for (size_t n = 0; ini.Has(ConnectionSection(n), L"Host"); ++n) ini.RemoveSection(ConnectionSection(n));
    for (size_t i = 0; i < list.size(); ++i) {
        const Saved& c = list[i];
        const std::wstring section = ConnectionSection(i);
        ini.SetString(section, L"Host", ToWide(c.host));
        ini.SetString(section, L"User", ToWide(sftp::PercentEncode(c.user)));
        ini.SetString(section, L"Port", std::to_wstring(c.port));
        ini.SetString(section, L"How", std::to_wstring(c.how));
        ini.SetString(section, L"KeyFile", c.keyFile);
        ini.SetString(section, L"Folder", ToWide(sftp::PercentEncode(c.folder)));
    }
}

// A connection is named by its user, server and port, and holds all its fields.
constexpr wchar_t kFieldBreak = L'\x1F';

KeptEntries EntriesOf(const std::vector<Saved>& list) {
    KeptEntries entries;
    for (const Saved& c : list) {
        const std::wstring key = ToWide(c.CredentialKey());
        entries.push_back({key,
                           ToWide(c.user) + kFieldBreak + ToWide(c.host) + kFieldBreak + std::to_wstring(c.port) +
                               kFieldBreak + std::to_wstring(c.how) + kFieldBreak + c.keyFile + kFieldBreak +
                               ToWide(c.folder),
                           key});
    }
    return entries;
}

std::vector<Saved> ConnectionsOf(const KeptEntries& entries) {
    std::vector<Saved> list;
    for (const KeptEntry& entry : entries) {
        const std::vector<std::wstring> f = Split(entry.value, kFieldBreak);
        if (f.size() < 6) continue;
        Saved c;
        c.user = ToUtf8(f[0]);
        c.host = ToUtf8(f[1]);
        c.port = _wtoi(f[2].c_str());
        c.how = _wtoi(f[3].c_str());
        c.keyFile = f[4];
        c.folder = ToUtf8(f[5]);
        c.saved = true;
        list.push_back(std::move(c));
    }
    return list;
}

const KeptFormat& ConnectionsFormat() {
    static const KeptFormat format{
        ParseIniEntries([](const IniFile& ini) { return EntriesOf(ConnectionsOf(ini)); }),
        [](const KeptEntries& entries, std::string_view onto) {
            IniFile ini;
            if (!onto.empty()) ini.Parse(onto);
            StoreRows(ini, ConnectionsOf(entries));
            return ini.Bytes();
        }};
    return format;
}

KeptReadOptions ReadOptions() { return KeptOptions(KeptKind::Connections, 1, true); }

// The connections as "remote.ini" held them when they were last read or written, by which a store
// merges what another program (or another window) changed since; and a store that waits for the file
// while another program holds it, with the list it started from.
KeptEntries g_asRead;
struct Waiting {
    bool waiting = false;
    KeptEntries base, mine;
};
Waiting g_waiting;

KeptWrite WriteConnections(KeptEntries& base, KeptEntries& mine) {
    DWORD error = 0;
    const KeptWrite written = WriteKeptEntries(SavedFile(), ConnectionsFormat(), ReadOptions(), base, mine, &error);
    if (written == KeptWrite::Written) {
        g_waiting = {};
        g_asRead = mine;
    } else if (written == KeptWrite::Waiting) {
        g_waiting = {true, base, mine};
        TellKeptRead(SavedFile(), KeptRead{KeptRead::Held, error});
        ReadKeptFileWhenLetGo(SavedFile(), [] {
            if (!g_waiting.waiting) return;
            KeptEntries base = g_waiting.base, mine = g_waiting.mine;
            WriteConnections(base, mine);
        });
    } else {
        SetLastError(error ? error : ERROR_FILE_INVALID);
    }
    return written;
}

// Writes the list of connections through the kept files' road. One another program holds is written
// once it lets go, merged with what it then holds: true meanwhile.
bool StoreInto(const std::vector<Saved>& list) {
    KeptEntries base = g_asRead, mine = EntriesOf(list);
    const KeptWrite written = WriteConnections(base, mine);
    return written == KeptWrite::Written || written == KeptWrite::Waiting;
}

// Leading decimal digits of a field; 0 when it starts with none.
int LeadingNumber(const std::wstring& text) {
    long long value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value > 0x7fffffff) value = 0x7fffffff;
    }
    return static_cast<int>(value);
}

}  // namespace

std::wstring SavedFile() {
    if (!SavedFileOverride().empty()) return SavedFileOverride();
    return JoinPath(DataFolder(), L"remote.ini");
}

void SetSavedFileForTests(std::wstring path) {
    SavedFileOverride() = std::move(path);
    g_asRead.clear();
    g_waiting = {};
}

std::vector<Saved> LoadSaved() {
    // A store that waited for another program's hold is written first, once the file can be read.
    if (g_waiting.waiting) {
        KeptEntries base = g_waiting.base, mine = g_waiting.mine;
        if (WriteConnections(base, mine) == KeptWrite::Waiting) return ConnectionsOf(g_waiting.mine);
    }
    IniFile ini;
    const bool read = LoadForReading(ini);
    // The list given is what a store of the caller's merges from: none when the file could not be read.
    std::vector<Saved> list = read ? ConnectionsOf(ini) : std::vector<Saved>();
    g_asRead = EntriesOf(list);
    return list;
}

bool StoreSaved(const std::vector<Saved>& list) { return StoreInto(list); }

bool Forget(const Saved& conn) {
    std::vector<Saved> list = LoadSaved();
    std::erase(list, conn);
    const bool stored = StoreInto(list);
    // The password goes in any case: the user asked to forget the connection.
    DeleteCredential(PasswordKey(conn));
    return stored;
}

std::vector<RecentEntry> RecentFiles() {
    std::vector<RecentEntry> out;
    IniFile ini;
    if (!LoadForReading(ini)) return out;
    const std::vector<Saved> saved = LoadSaved();
    for (const std::wstring& value : ini.GetList(L"File", L"Recent")) {
        const std::vector<std::wstring> fields = Split(value, L':', false);
        if (fields.size() != 4) continue;
        RecentEntry entry;
        entry.conn.user = sftp::PercentDecode(ToUtf8(fields[0]));
        entry.conn.host = sftp::PercentDecode(ToUtf8(fields[1]));
        entry.conn.port = LeadingNumber(fields[2]);
        for (const Saved& s : saved)
            if (s == entry.conn) {
                entry.conn = s;
                break;
            }
        entry.path = sftp::PercentDecode(ToUtf8(fields[3]));
        out.push_back(std::move(entry));
    }
    return out;
}

bool AddRecent(const Saved& conn, const std::string& path) {
    IniFile ini;
    if (!LoadForWriting(ini)) return false;
    const std::wstring text = ToWide(sftp::PercentEncode(conn.user) + ":" + sftp::PercentEncode(conn.host) + ":" +
                                     std::to_string(conn.port) + ":" + sftp::PercentEncode(path));
    std::vector<std::wstring> list = ini.GetList(L"File", L"Recent");
    std::erase(list, text);
    list.insert(list.begin(), text);
    if (list.size() > 12) list.resize(12);
    ini.SetList(L"File", L"Recent", list);
    return SaveKeptIni(SavedFile(), ini);
}

}  // namespace remote
