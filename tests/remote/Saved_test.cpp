// Percent encoding (against Python's urllib.parse.quote, made at build time by
// tests/remote/make_percent_fixtures.sh), "remote.ini" with its connections and recent files, and the
// user texts of the remote layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Credentials.h"
#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Text.h"
#include "remote/Links.h"
#include "remote/Remote.h"
#include "remote/Saved.h"
#include "support/TestSupport.h"

using namespace remote;

namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

Saved Conn(std::string user, std::string host, int port, int how = 0, std::wstring keyFile = L"", std::string folder = "") {
    Saved s;
    s.user = std::move(user);
    s.host = std::move(host);
    s.port = port;
    s.how = how;
    s.keyFile = std::move(keyFile);
    s.folder = std::move(folder);
    return s;
}

// "remote.ini" in a folder of the test's own, for the life of the test.
struct SavedFileScope {
    testsupport::TempDir dir;
    std::wstring path = dir / L"remote.ini";
    SavedFileScope() { SetSavedFileForTests(path); }
    ~SavedFileScope() { SetSavedFileForTests(std::wstring()); }
    void Write(const std::string& text) const { ASSERT_TRUE(WriteWholeFile(path, text)); }
    std::string Read() const {
        std::string text;
        ReadWholeFile(path, text);
        return text;
    }
};

// Another program holding a file open with no sharing (tests/helpers/filelock.cpp).
class HeldFile {
public:
    HeldFile(const std::wstring& path, const std::wstring& signal) : signal_(signal) {
        const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"filelock.exe");
        started_ = child_.Start(helper, L"\"" + path + L"\" \"" + signal + L"\"", testsupport::TestBinFolder());
        for (int i = 0; started_ && i < 300 && GetFileAttributesW(signal.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            if (WaitForSingleObject(child_.pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ~HeldFile() {
        DeleteFileW(signal_.c_str());
        if (child_.pi.hProcess) WaitForSingleObject(child_.pi.hProcess, 10000);
    }
    bool Holding() const { return started_ && GetFileAttributesW(signal_.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring signal_;
    bool started_ = false;
    testsupport::Child child_;
};

}  // namespace

TEST(PercentEncoding, AgreesWithPythonAndRoundTrips) {
    std::string cases;
    ASSERT_TRUE(ReadWholeFile(testsupport::TestBinFolder() + L"\\fixtures\\percent\\cases", cases))
        << "made by tests/remote/make_percent_fixtures.sh at build time";
    std::istringstream in(cases);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string hex = line.substr(0, space), expected = line.substr(space + 1);
        const std::string input = hex == "-" ? std::string() : FromHex(hex);
        EXPECT_EQ(sftp::PercentEncode(input), expected) << hex;
        EXPECT_EQ(sftp::PercentDecode(expected), input) << hex;
        ++count;
    }
    EXPECT_GT(count, 100);
}

TEST(PercentEncoding, DecodingOddPercentSigns) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"%", "%"},           {"a%", "a%"},       {"%4", "%4"},         {"%4a", "J"},       {"%4A", "J"},
        {"%zz", "%zz"},       {"%4g", "%4g"},     {"%%41", "%A"},       {"%g%41", "%gA"},   {"100%", "100%"},
        {"%00x", std::string("\0x", 2)},          {"%C3%BC", "\xC3\xBC"}, {"%FF%fe", "\xFF\xFE"},
        {"a+b,c~d", "a+b,c~d"},
    };
    for (const auto& c : cases) EXPECT_EQ(sftp::PercentDecode(c.in), c.out) << c.in;
    EXPECT_EQ(sftp::PercentEncode("/home/a b/100%"), "/home/a%20b/100%25");
    EXPECT_EQ(sftp::PercentEncode("\xC3\xBC"), "%C3%BC");
}

TEST(RemoteTexts, KeysLabelsErrorsAndLibraries) {
    EXPECT_EQ(Conn("ann", "Host.example", 22).CredentialKey(), "ann@Host.example:22");
    EXPECT_EQ(PasswordKey(Conn("a:b@c", "h", 2222)), L"sftp/a:b@c@h:2222");

    const struct {
        ServerKey key;
        std::wstring label;
    } labels[] = {
        {{"ann", "host", 22}, L"ann@host"},
        {{"ann", "host", 2222}, L"ann@host:2222"},
        {{"a\x1b[31mb", "h\xE2\x80\xAEx", 22}, L"a[31mb@hx"},  // controls and direction marks dropped
    };
    for (const auto& c : labels) EXPECT_EQ(Label(c.key), c.label);
    EXPECT_EQ(Label({std::string(300, 'u'), "h", 22}).substr(260), L"...@h");

    const struct {
        int kind;
        std::string detail;
        std::wstring text;
    } errors[] = {
        {1, "x", L"Cancelled."},
        {2, "socket 10054", L"The connection was lost."},
        {3, "name", L"That server's name wasn't found."},
        {3, "connect", L"The server didn't answer."},
        {3, "host", L"Couldn't talk to the server: host"},
        {3, "Name", L"Couldn't talk to the server: Name"},
        {3, " name\x07", L"That server's name wasn't found."},  // compared after cleaning
        {4, "", L"The server's key wasn't accepted, so nothing was sent to it."},
        {5, "", L"The server didn't accept these details."},
        {6, "", L"Orvane can't read this kind of key."},
        {7, "", L"The passphrase didn't unlock this key."},
        {8, "", L"It isn't on the server."},
        {8, "loop", L"It's a link that leads round in a loop."},
        {9, "", L"The server refused: you don't have permission."},
        {10, "", L"The file on the server has changed."},
        {11, "", L"The file is too large to open from a server."},
        {12, "", L"The server doesn't do this."},
        {13, "", L"Something went wrong on the server."},
        {13, "disk full", L"disk full"},
        // libssh2's words for a write the server refused (as a full disk does), and a short file
        {13, "FXP write failed", L"The server couldn't write the file. Its disk may be full."},
        {9, "FXP write failed", L"The server refused: you don't have permission."},
        {13, "fsync failed", L"The server couldn't write the file. Its disk may be full."},
        {13, "size", L"The server didn't keep all that was written."},
        {0, "", L"Something went wrong on the server."},
        {-4, "odd", L"odd"},
    };
    for (const auto& e : errors) EXPECT_EQ(ErrorText({e.kind, e.detail, false}), e.text) << e.kind << " " << e.detail;
    EXPECT_EQ(ErrorText({3, std::string(300, 'd'), false}).size(), std::wstring(L"Couldn't talk to the server: ").size() + 203);

    // The libraries actually linked, as they name themselves.
    const std::wstring version = sftp::VersionText();
    EXPECT_EQ(version.rfind(L"libssh2 1.", 0), 0u) << version;
    EXPECT_NE(version.find(L", OpenSSL 3."), std::wstring::npos) << version;
    EXPECT_EQ(version.find(L"LibreSSL"), std::wstring::npos) << version;
}

TEST(RemoteTexts, ServerNamesThatDifferNeverLookAlike) {
    const struct {
        std::string name;
        std::wstring shown;
    } cases[] = {
        {"notes.txt", L"notes.txt"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", L"caf\u00e9 \u65e5\U0001F600"},  // UTF-8 as it is
        {"ab", L"ab"},
        {"a\x01" "b", L"a\\x01b"},
        {"a\x02" "b", L"a\\x02b"},
        {"a\tb", L"a\\x09b"},
        {"a\x1b[31mb", L"a\\x1b[31mb"},
        {"a\x7f", L"a\\x7f"},
        {"a\xc2\x85", L"a\\u0085"},  // a C1 control, written apart from the byte 0x85 that is no UTF-8
        {"a\x85", L"a\\x85"},
        {"a\xff", L"a\\xff"},
        {"a\xfe", L"a\\xfe"},
        {"a\xc0\xaf", L"a\\xc0\\xaf"},           // an overlong "/"
        {"a\xed\xa0\x80", L"a\\xed\\xa0\\x80"},  // a surrogate
        {"a\xe2\x82", L"a\\xe2\\x82"},           // cut short
        {"\xef\xbf\xbd", L"\uFFFD"},              // the replacement character itself is a character
        {"x\xe2\x80\xaetxt.exe", L"x\\u202etxt.exe"},  // turns the text's direction
        {"zero\xe2\x80\x8bwidth", L"zero\\u200bwidth"},
        {"soft\xc2\xadhyphen", L"soft\\u00adhyphen"},
        {"tag\xf3\xa0\x80\x81", L"tag\\U000e0001"},
        {"a b", L"a b"},
        {"a b ", L"a b\\x20"},
        {" a b", L"\\x20a b"},
        {"a  b", L"a  b"},
        {"a b\xc2\xa0", L"a b\\u00a0"},
        {" ", L"\\x20"},
        {"  ", L"\\x20\\x20"},
        {"", L""},
        {"back\\slash", L"back\\\\slash"},
        {"back\\x01", L"back\\\\x01"},
        {"back\x01", L"back\\x01"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ServerText(cases[i].name), cases[i].shown) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(ServerText(cases[i].name), ServerText(cases[j].name)) << i << " " << j;
    }
    // The longest name a server has, every byte escaped, stays whole; a long path is cut.
    EXPECT_EQ(ServerText(std::string(255, '\x01')).size(), 1020u);
    EXPECT_EQ(ServerText(std::string(2000, 'p')), std::wstring(1024, L'p') + L"...");
    EXPECT_EQ(ServerText("\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 3), L"\U0001F600...");
}

TEST(SavedConnections, RemoteIniByItsEdgeCases) {
    {  // A gap in the numbering ends the list; storing replaces only what was read.
        SavedFileScope f;
        f.Write("[Other]\r\nKeep=1\r\n[connection0]\r\nHost=a.example\r\nUser=ann\r\nPort=2200\r\nHow=1\r\nKeyFile=\r\n"
                "Folder=/srv/a%20b\r\n[Connection2]\r\nHost=c.example\r\nUser=cy\r\n");
        std::vector<Saved> list = LoadSaved();
        ASSERT_EQ(list.size(), 1u);  // the section in other case is the first connection
        EXPECT_EQ(list[0].host, "a.example");
        EXPECT_EQ(list[0].user, "ann");
        EXPECT_EQ(list[0].port, 2200);
        EXPECT_EQ(list[0].how, 1);
        EXPECT_EQ(list[0].folder, "/srv/a b");
        EXPECT_TRUE(list[0].saved);

        ASSERT_TRUE(StoreSaved({Conn("u0", "h0", 22), Conn("u1", "h1", 22), Conn("u2", "h2", 2)}));
        IniFile ini;
        ASSERT_TRUE(ini.Load(f.path));
        // The file's own section keeps its place and spelling; the new one follows the last.
        const std::vector<std::wstring> want = {L"Other", L"connection0", L"Connection2", L"Connection1"};
        EXPECT_EQ(ini.SectionNames(), want);
        EXPECT_EQ(ini.GetString(L"Connection2", L"Host", L""), L"h2");
        EXPECT_EQ(ini.GetString(L"Connection2", L"Port", L""), L"2");
        EXPECT_EQ(ini.GetString(L"Other", L"Keep", L""), L"1");
        ASSERT_EQ(LoadSaved().size(), 3u);
        EXPECT_EQ(LoadSaved()[2].host, "h2");
    }
    {  // Forgetting renumbers from 0; replacing by identity; a user with ":" and "@"; a CR LF key path.
        SavedFileScope f;
        const Saved odd = Conn("a:b@c d", "h.example", 22, 2, L"C:\\keys\\id\r\n[Connection9]\r\nHost=x", "/\xC3\xBC");
        ASSERT_TRUE(StoreSaved({Conn("u0", "h0", 22), odd, Conn("u2", "h2", 22)}));
        EXPECT_NE(f.Read().find("User=a%3Ab%40c%20d\r\n"), std::string::npos) << f.Read();
        std::vector<Saved> list = LoadSaved();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1].user, odd.user);
        EXPECT_EQ(list[1].keyFile, odd.keyFile);
        EXPECT_EQ(list[1].folder, odd.folder);
        IniFile ini;
        ASSERT_TRUE(ini.Load(f.path));
        EXPECT_EQ(ini.SectionNames().size(), 3u);  // the key path made no section of its own

        ASSERT_TRUE(Forget(odd));
        list = LoadSaved();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].host, "h2");
        ASSERT_TRUE(ini.Load(f.path));
        EXPECT_EQ(ini.GetString(L"Connection1", L"Host", L""), L"h2");
        EXPECT_FALSE(ini.Has(L"Connection2", L"Host"));

        // The dialog's replace: remove the equal one, append the new one.
        Saved again = Conn("u0", "h0", 22, 1);
        std::erase(list, again);
        list.push_back(again);
        ASSERT_TRUE(StoreSaved(list));
        list = LoadSaved();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].host, "h2");
        EXPECT_EQ(list[1].how, 1);
    }
    {  // Recent files: once each, newest first, twelve at most, saved connections standing in.
        SavedFileScope f;
        ASSERT_TRUE(StoreSaved({Conn("a:b@c", "s.example", 2222, 2, L"k", "/start")}));
        for (int i = 0; i < 13; ++i) ASSERT_TRUE(AddRecent(Conn("x", "h", 22), "/f" + std::to_string(i)));
        ASSERT_TRUE(AddRecent(Conn("a:b@c", "s.example", 2222), "/a b:c"));
        ASSERT_TRUE(AddRecent(Conn("x", "h", 22), "/f12"));
        std::vector<RecentEntry> recent = RecentFiles();
        ASSERT_EQ(recent.size(), 12u);
        EXPECT_EQ(recent[0].path, "/f12");
        EXPECT_EQ(recent[1].path, "/a b:c");
        EXPECT_EQ(recent[1].conn.user, "a:b@c");
        EXPECT_EQ(recent[1].conn.how, 2);  // from the saved connection
        EXPECT_TRUE(recent[1].conn.saved);
        EXPECT_FALSE(recent[0].conn.saved);
        EXPECT_EQ(recent[0].conn.how, 0);
        EXPECT_EQ(recent[11].path, "/f2");  // /f0 and /f1 fell off the end
        IniFile ini;
        ASSERT_TRUE(ini.Load(f.path));
        EXPECT_TRUE(ini.Has(L"File", L"Recent11"));
        EXPECT_FALSE(ini.Has(L"File", L"Recent12"));
        EXPECT_NE(f.Read().find("Recent1=a%3Ab%40c:s.example:2222:/a%20b%3Ac\r\n"), std::string::npos) << f.Read();

        // Another user is another entry; odd values are skipped, a port without digits is 0.
        ASSERT_TRUE(AddRecent(Conn("y", "h", 22), "/f12"));
        ini.Load(f.path);
        std::vector<std::wstring> values = ini.GetList(L"File", L"Recent");
        values.insert(values.begin(), {L"too:few:fields", L"u:h:x:/p", L"u:h:22:/p:extra"});
        ini.SetList(L"File", L"Recent", values);
        ASSERT_TRUE(ini.Save(f.path));
        recent = RecentFiles();
        ASSERT_EQ(recent.size(), 13u);  // the twelve kept and the one with a port without digits
        EXPECT_EQ(recent[0].conn.port, 0);
        EXPECT_EQ(recent[1].conn.user, "y");
        EXPECT_EQ(recent[2].conn.user, "x");
    }
    {  // A missing file reads as empty; a writer makes it.
        SavedFileScope f;
        EXPECT_TRUE(LoadSaved().empty());
        EXPECT_TRUE(RecentFiles().empty());
        ASSERT_TRUE(AddRecent(Conn("x", "h", 22), "/p"));
        EXPECT_EQ(RecentFiles().size(), 1u);
    }
}

TEST(SavedConnections, AFileThatCannotBeReadIsNeverOverwritten) {
    SavedFileScope f;
    const std::string before = "[Connection0]\r\nHost=keep.example\r\nUser=me\r\n[File]\r\nRecent0=me:keep.example:22:/x\r\n";
    f.Write(before);
    const Saved other = Conn("o", "other.example", 22);
    const std::wstring key = PasswordKey(other);
    ASSERT_TRUE(SaveCredential(key, "pw"));
    {
        // A connection saved and then forgotten while another program holds the file: the store waits for
        // the file (it is not refused), and what it finally holds is the file as it was.
        HeldFile held(f.path, f.dir / L"held");
        ASSERT_TRUE(held.Holding());
        EXPECT_TRUE(LoadSaved().empty());
        EXPECT_TRUE(RecentFiles().empty());
        EXPECT_TRUE(StoreSaved({other}));
        EXPECT_FALSE(AddRecent(other, "/new"));
        EXPECT_TRUE(Forget(other));
        EXPECT_FALSE(HasCredential(key));  // the password is forgotten all the same
    }
    RetryHeldKeptFiles();
    EXPECT_EQ(f.Read(), before);
    ASSERT_EQ(LoadSaved().size(), 1u);
    {
        // Saved while held, as Connect saves one: written beside the file's own once it lets go.
        HeldFile held(f.path, f.dir / L"held");
        ASSERT_TRUE(held.Holding());
        std::vector<Saved> list = LoadSaved();
        list.push_back(other);
        EXPECT_TRUE(StoreSaved(list));
    }
    EXPECT_EQ(f.Read(), before);
    RetryHeldKeptFiles();
    const std::vector<Saved> both = LoadSaved();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].host, "keep.example");
    EXPECT_EQ(both[1].host, "other.example");
    EXPECT_EQ(RecentFiles().size(), 1u) << "the rest of the file kept";
    DeleteCredential(key);
}
