#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "base/Text.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

IniFile Parsed(std::string_view text) {
    IniFile ini;
    ini.Parse(text);
    return ini;
}

std::string FileBytes(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

}  // namespace

// How lines are read, shown by the document written back.
TEST(IniFile, ParsesLinesByTheFileRules) {
    struct Case {
        const char* name;
        const char* input;
        const char* written;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"only comments and blanks", "; a\n# b\n\n   \n", ""},
        {"key before any header goes to General", "k=v\n[A]\nx=1\n", "[General]\r\nk=v\r\n\r\n[A]\r\nx=1\r\n\r\n"},
        {"value keeps further equals signs", "[S]\nkey = a=b\n", "[S]\r\nkey=a=b\r\n\r\n"},
        {"trimmed of spaces, tabs and CR only", "[S]\n \t k \t=\t v w \r\n",
         "[S]\r\nk=v w\r\n\r\n"},
        {"no end-of-line comments", "[S]\nk=v ;c #d\n", "[S]\r\nk=v ;c #d\r\n\r\n"},
        {"commented keys are skipped", "[S]\n;k=1\n#j=2\nm=3\n", "[S]\r\nm=3\r\n\r\n"},
        {"lines without = are skipped", "[S]\njust text\nk=v\n[unclosed\n", "[S]\r\nk=v\r\n\r\n"},
        {"empty key and empty value", "[S]\n=v\nk=\n", "[S]\r\n=v\r\nk=\r\n\r\n"},
        {"header name is not trimmed again", "[ a ]\nk=v\n[]\nj=w\n", "[ a ]\r\nk=v\r\n\r\n[]\r\nj=w\r\n\r\n"},
        {"repeated header reopens the first section", "[Find]\nx=1\n[Other]\no=1\n[find]\ny=2\n",
         "[Find]\r\nx=1\r\ny=2\r\n\r\n[Other]\r\no=1\r\n\r\n"},
        {"repeated keys are all kept in order", "[S]\nx=1\nx=2\n", "[S]\r\nx=1\r\nx=2\r\n\r\n"},
        {"sections without entries are not written", "[Empty]\n[S]\nk=v\n[Empty2]\n", "[S]\r\nk=v\r\n\r\n"},
        {"no line end at the end of the file", "[S]\nk=v", "[S]\r\nk=v\r\n\r\n"},
        {"non-breaking space is not trimmed", "[S]\nk=\xC2\xA0v\xC2\xA0\n", "[S]\r\nk=\xC2\xA0v\xC2\xA0\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.input).Text(), c.written) << c.name;
}

TEST(IniFile, ByteOrderMarkAndCrLfReadLikePlainLf) {
    IniFile plain = Parsed("[A]\nk=v\nj=w\n[B]\nx=1\n");
    IniFile marked = Parsed("\xEF\xBB\xBF[A]\r\nk=v\r\nj=w\r\n[B]\r\nx=1\r\n");
    EXPECT_EQ(marked.Text(), plain.Text());
    EXPECT_EQ(marked.SectionNames(), (std::vector<std::wstring>{L"A", L"B"}));
    // The written form has no mark.
    EXPECT_EQ(marked.Text().substr(0, 3), "[A]");
}

TEST(IniFile, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    IniFile ini = Parsed("[Find]\nMatchCase=1\n[find]\nwrap=0\n[\xC3\x84rger]\nk=1\n");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::wstring>{L"Find", L"\x00C4rger"}));
    EXPECT_EQ(ini.GetString(L"FIND", L"matchcase", L"-"), L"1");
    EXPECT_EQ(ini.GetString(L"find", L"WRAP", L"-"), L"0");
    EXPECT_EQ(ini.GetString(L"\x00E4RGER", L"K", L"-"), L"1");  // non-ASCII letters too
    EXPECT_EQ(ini.GetString(L"Find", L"MatchCas", L"-"), L"-");
    EXPECT_TRUE(IniFile::NamesEqual(L"abc", L"ABC"));
    EXPECT_FALSE(IniFile::NamesEqual(L"abc", L"abcd"));
    EXPECT_FALSE(IniFile::NamesEqual(L"ab", L"a b"));
}

TEST(IniFile, RepeatedKeysReadAndChangeTheFirstAndRemoveAll) {
    IniFile ini = Parsed("[S]\nx=1\nother=o\nX=2\n[T]\nx=9\n");
    EXPECT_EQ(ini.GetString(L"S", L"x", L""), L"1");
    ini.SetString(L"S", L"x", L"changed");
    EXPECT_EQ(ini.Text(), "[S]\r\nx=changed\r\nother=o\r\nX=2\r\n\r\n[T]\r\nx=9\r\n\r\n");
    ini.RemoveKey(L"s", L"X");
    EXPECT_EQ(ini.Text(), "[S]\r\nother=o\r\n\r\n[T]\r\nx=9\r\n\r\n");
    EXPECT_FALSE(ini.Has(L"S", L"x"));
    EXPECT_TRUE(ini.Has(L"T", L"x"));
}

TEST(IniFile, SettersAddKeysAndSectionsAtTheEnd) {
    IniFile ini = Parsed("[A]\nKey=old\n");
    ini.SetString(L"a", L"KEY", L"new");   // the key keeps its spelling
    ini.SetString(L"A", L"Second", L"2");
    ini.SetInt(L"B", L"Neg", -42);
    ini.SetInt(L"B", L"Flag", true);
    EXPECT_EQ(ini.Text(), "[A]\r\nKey=new\r\nSecond=2\r\n\r\n[B]\r\nNeg=-42\r\nFlag=1\r\n\r\n");
    IniFile::Section& b = ini.FindOrAddSection(L"b");
    EXPECT_EQ(b.name, L"B");
    EXPECT_EQ(b.entries.size(), 2u);
    ini.FindOrAddSection(L"C");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::wstring>{L"A", L"B", L"C"}));  // empty ones too
    EXPECT_EQ(ini.Entries(L"a"), (std::vector<IniFile::Entry>{{L"Key", L"new"}, {L"Second", L"2"}}));
    EXPECT_TRUE(ini.Entries(L"missing").empty());
}

TEST(IniFile, RemovedEntriesAndSectionsAreNotWritten) {
    IniFile ini = Parsed("[A]\nk=1\n[B]\nj=2\n");
    ini.RemoveKey(L"A", L"k");
    EXPECT_EQ(ini.SectionNames().size(), 2u);
    EXPECT_EQ(ini.Text(), "[B]\r\nj=2\r\n\r\n");
    EXPECT_EQ(ini.RemoveSection(L"b"), 1u);
    EXPECT_EQ(ini.RemoveSection(L"b"), 0u);
    EXPECT_EQ(ini.Text(), "");
}

TEST(IniFile, GetStringGivesDefaultsOnlyForMissingKeys) {
    IniFile ini = Parsed("[S]\nempty=\n");
    EXPECT_EQ(ini.GetString(L"S", L"empty", L"def"), L"");
    EXPECT_EQ(ini.GetString(L"S", L"missing", L"def"), L"def");
    EXPECT_EQ(ini.GetString(L"Missing", L"empty", L"def"), L"def");
    EXPECT_TRUE(ini.Has(L"S", L"empty"));
}

TEST(IniFile, GetIntReadsLikeWcstol) {
    struct Case {
        const char* value;  // nullptr: key missing
        int expected;
    };
    const Case cases[] = {
        {"42", 42},           {"  42abc", 42},        {"-17", -17},         {"+5", 5},
        {"0x10", 16},         {"0X1f", 31},           {"010", 8},           {"0", 0},
        {"abc", -1},          {"", -1},               {nullptr, -1},        {"- 3", -1},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN}, {"08", 0},
    };
    for (const Case& c : cases) {
        IniFile ini;
        if (c.value) ini.Parse(std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.GetInt(L"S", L"k", -1), c.expected) << (c.value ? c.value : "(missing)");
    }
}

TEST(IniFile, GetBoolKnowsFourTrueWords) {
    struct Case {
        const char* value;
        bool def;
        bool expected;
    };
    const Case cases[] = {
        {"1", false, true},     {"TRUE", false, true},  {"Yes", false, true},  {"on", false, true},
        {"0", true, false},     {"false", true, false}, {"no", true, false},   {"2", true, false},
        {"enabled", true, false}, {"", true, true},     {"", false, false},    {nullptr, true, true},
    };
    for (const Case& c : cases) {
        IniFile ini;
        if (c.value) ini.Parse(std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.GetBool(L"S", L"k", c.def), c.expected) << (c.value ? c.value : "(missing)") << " " << c.def;
    }
}

TEST(IniFile, ListsReadUpToTheFirstMissingNumber) {
    IniFile ini = Parsed("[S]\nFile0=a\nfile1=\nFile3=d\nFile01=x\nFileType=t\n[T]\nFile1=b\n");
    EXPECT_EQ(ini.GetList(L"S", L"File"), (std::vector<std::wstring>{L"a", L""}));
    EXPECT_TRUE(ini.GetList(L"T", L"File").empty());   // no File0
    EXPECT_TRUE(ini.GetList(L"U", L"File").empty());   // no section
    IniFile dup = Parsed("[S]\nF0=first\nF0=second\nF1=b\n");
    EXPECT_EQ(dup.GetList(L"S", L"F"), (std::vector<std::wstring>{L"first", L"b"}));
}

TEST(IniFile, SetListLeavesNoStaleNumberedKeys) {
    IniFile ini = Parsed("[S]\nFile0=1\nFileType=t\nFile1=2\nfile3x=3\nFile2=3\nFile3=4\nFile4=5\nother=o\n");
    ini.SetList(L"s", L"File", {L"a", L"b", L"c"});
    EXPECT_EQ(ini.Text(), "[S]\r\nFileType=t\r\nother=o\r\nFile0=a\r\nFile1=b\r\nFile2=c\r\n\r\n");
    EXPECT_EQ(ini.GetList(L"S", L"File"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    ini.SetList(L"S", L"File", {});
    EXPECT_EQ(ini.Text(), "[S]\r\nFileType=t\r\nother=o\r\n\r\n");
    ini.SetList(L"New", L"P", {L"x"});
    EXPECT_EQ(ini.GetList(L"New", L"P"), (std::vector<std::wstring>{L"x"}));
}

// A value with a line break would otherwise become several lines and could add keys or whole
// sections to the file.
TEST(IniFile, LineBreaksInValuesCannotInjectLines) {
    IniFile ini;
    const std::wstring attack = L"needle\r\n[General]\r\nTheme=Evil\nInjected=1\r\n";
    ini.SetString(L"Find", L"Find0", attack);
    ini.SetString(L"Find", L"After", L"ok");
    std::string text = ini.Text();
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 4u) << text;  // header, two entries, blank line
    IniFile back = Parsed(text);
    EXPECT_EQ(back.SectionNames(), (std::vector<std::wstring>{L"Find"}));
    EXPECT_EQ(back.GetString(L"Find", L"Find0", L""), attack);
    EXPECT_EQ(back.GetString(L"Find", L"After", L""), L"ok");
    EXPECT_FALSE(back.Has(L"Find", L"Injected"));
}

TEST(IniFile, EscapedValuesReadBackExactly) {
    const std::wstring values[] = {
        L"a\nb",
        L"\r\n",
        L"\n",
        L"line one\r\nline two",
        L"  indented\n\ttabbed  ",
        L"ends with space\n ",
        L"back\\slash\nand \\n literally",
        L"\xFFFF" L"starts with the mark",
        L"\xFFFF",
        L"\xFFFF\\n",
        L"x\n\\",
        L"\n[Section]\n;comment\n#x=1\n",
    };
    for (const std::wstring& v : values) {
        IniFile ini;
        ini.SetString(L"S", L"k", v);
        ini.SetList(L"S", L"Find", {v, L"plain"});
        IniFile back = Parsed(ini.Text());
        EXPECT_EQ(back.GetString(L"S", L"k", L"?"), v) << ToUtf8(v);
        EXPECT_EQ(back.GetList(L"S", L"Find"), (std::vector<std::wstring>{v, L"plain"})) << ToUtf8(v);
        EXPECT_EQ(IniFile::UnescapeValue(IniFile::EscapeValue(v)), v);
    }
}

TEST(IniFile, OrdinaryValuesAreWrittenUnchanged) {
    const char* values[] = {"C:\\Users\\me\\new folder\\notes.txt", "a\\nb", "\\r\\n", "x=\"quoted\"",
                            "\xE2\x82\xAC uml\xC3\xA4ut", "trailing\\", "txt;text;log", "%d,%d"};
    for (const char* v : values) {
        std::string text = std::string("[S]\r\nk=") + v + "\r\n\r\n";
        EXPECT_EQ(Parsed(text).Text(), text) << v;
        EXPECT_EQ(Parsed(text).GetString(L"S", L"k", L""), ToWide(v)) << v;
    }
}

TEST(IniFile, KeysAndSectionNamesWithLineBreaksStayOneLine) {
    IniFile ini;
    ini.SetString(L"Macro.two\nlines", L"Step0", L"x");
    ini.SetString(L"S", L"key\n[Evil]\nk", L"v");
    IniFile back = Parsed(ini.Text());
    EXPECT_EQ(back.SectionNames(), (std::vector<std::wstring>{L"Macro.two\nlines", L"S"}));
    EXPECT_EQ(back.GetString(L"S", L"key\n[Evil]\nk", L""), L"v");
    EXPECT_EQ(back.GetString(L"Macro.two\nlines", L"Step0", L""), L"x");
}

TEST(IniFile, SaveAndLoadRoundTrip) {
    TempDir dir;
    std::wstring path = dir / L"Orvane.ini";
    IniFile ini;
    ini.SetString(L"A", L"k", L"   leading spaces");
    ini.SetString(L"A", L"multi", L"one\ntwo");
    ini.SetString(L"\x65E5\x672C", L"\x8A9E", L"\x00E9t\x00E9");
    ASSERT_TRUE(ini.Save(path));
    EXPECT_FALSE(FileExists(path + L".tmp"));
    EXPECT_EQ(FileBytes(path), ini.Text());

    IniFile back;
    back.SetString(L"Stale", L"k", L"v");
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.SectionNames().size(), 2u);  // loading replaces the whole document
    EXPECT_EQ(back.GetString(L"A", L"k", L""), L"leading spaces");
    EXPECT_EQ(back.GetString(L"A", L"multi", L""), L"one\ntwo");
    EXPECT_EQ(back.GetString(L"\x65E5\x672C", L"\x8A9E", L""), L"\x00E9t\x00E9");

    IniFile empty;
    ASSERT_TRUE(empty.Save(path));
    EXPECT_EQ(FileBytes(path), "");
}

TEST(IniFile, LoadOfAMissingFileKeepsTheDocument) {
    TempDir dir;
    IniFile ini = Parsed("[A]\nk=v\n");
    EXPECT_FALSE(ini.Load(dir / L"missing.ini"));
    EXPECT_FALSE(ini.Load(dir.Path()));  // a folder
    EXPECT_EQ(ini.GetString(L"A", L"k", L""), L"v");
}

TEST(IniFile, FailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    std::wstring path = dir / L"Orvane.ini";
    const std::string old = "[Old]\r\nk=v\r\n\r\n";
    ASSERT_TRUE(WriteWholeFile(path, old));
    IniFile ini = Parsed("[New]\nk=w\n");

    // The temporary file cannot be created.
    ASSERT_TRUE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(ini.Save(path));
    EXPECT_EQ(FileBytes(path), old);
    RemoveDirectoryW((path + L".tmp").c_str());

    // The target cannot be replaced: it is a folder.
    std::wstring folderTarget = dir / L"folder.ini";
    ASSERT_TRUE(CreateDirectoryW(folderTarget.c_str(), nullptr));
    EXPECT_FALSE(ini.Save(folderTarget));
    DWORD attr = GetFileAttributesW(folderTarget.c_str());
    EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY));

    // The folder is missing.
    EXPECT_FALSE(ini.Save(dir / L"no\\such\\folder\\Orvane.ini"));

    // A stale temporary file from an earlier failure is simply overwritten.
    ASSERT_TRUE(WriteWholeFile(path + L".tmp", "stale stale stale stale"));
    EXPECT_TRUE(ini.Save(path));
    EXPECT_EQ(FileBytes(path), ini.Text());
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

// Another program reading the file keeps it from being replaced while it has it open.
TEST(IniFile, SaveWaitsForAReaderThatHoldsTheFileForAMoment) {
    TempDir dir;
    const std::wstring path = dir / L"session.ini";
    const std::string old = "[Old]\r\nk=v\r\n\r\n";
    ASSERT_TRUE(WriteWholeFile(path, old));
    const IniFile ini = Parsed("[New]\nk=w\n");
    auto openForReading = [&] {
        return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    };

    HANDLE reader = openForReading();
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread closer([reader] {
        Sleep(150);
        CloseHandle(reader);
    });
    EXPECT_TRUE(ini.Save(path));
    closer.join();
    EXPECT_EQ(FileBytes(path), ini.Text());

    // A reader that never lets go: the save fails after a while and the file stays as it was.
    ASSERT_TRUE(WriteWholeFile(path, old));
    reader = openForReading();
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ini.Save(path));
    CloseHandle(reader);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

TEST(IniFile, BadInputLoadsWithoutHarm) {
    // Random bytes, with NULs, stray CRs, brackets and invalid UTF-8.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(static_cast<size_t>(random() % 4096), '\0');
        for (char& c : bytes) {
            unsigned r = random() % 16;
            c = r == 0 ? '\n' : r == 1 ? '=' : r == 2 ? '[' : r == 3 ? ']' : static_cast<char>(random());
        }
        IniFile ini = Parsed(bytes);
        // What was read is written in a form that reads back the same.
        std::string once = ini.Text();
        EXPECT_EQ(Parsed(once).Text(), once) << "round " << round;
    }
    // Invalid UTF-8 reads as replacement characters.
    EXPECT_EQ(Parsed("[S]\nk=a\xFF" "b\xC3\n").GetString(L"S", L"k", L""), L"a\xFFFD" L"b\xFFFD");
}

TEST(IniFile, HugeFilesReadInReasonableTime) {
    std::string text;
    text.reserve(40u << 20);
    text += "[Big]\nline=" + std::string(16u << 20, 'x') + "\n";
    for (int i = 0; i < 200000; ++i) text += "[Section" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[Many]\n";
    for (int i = 0; i < 200000; ++i) text += "Find" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / L"huge.ini", text));

    // The time this thread spends, not the wall clock: a loaded machine does not make it longer, a
    // reader that grows with the square of the file's size (seconds for every thousand sections) does.
    const auto threadSeconds = [] {
        FILETIME created, exited, kernel, user;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
        const auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
        return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
    };
    const double start = threadSeconds();
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir / L"huge.ini"));
    EXPECT_EQ(ini.SectionNames().size(), 200002u);
    EXPECT_EQ(ini.GetString(L"Big", L"line", L"").size(), 16u << 20);
    EXPECT_EQ(ini.GetString(L"section199999", L"k", L""), L"199999");
    EXPECT_EQ(ini.GetList(L"Many", L"Find").size(), 200000u);
    EXPECT_LT(threadSeconds() - start, 20.0);
}

// Reading a file line by line, a piece at a time, sees what reading the same bytes whole sees: lines
// cut by the ends of the pieces, one longer than a piece, the byte-order mark and a last line without
// a break. A sink that has seen enough stops the reading.
TEST(IniFile, ReadingLinesInPiecesSeesWhatReadingWholeSees) {
    std::string text = "\xEF\xBB\xBFtop=1\n[A]\r\nk = v \r\n; note\nlong=" + std::string(1536u << 10, 'x') + "\n";
    for (int i = 0; text.size() < (3u << 20); ++i) text += "[S" + std::to_string(i % 7) + "]\nkey" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "[B]\nlast=no break at the end";
    TempDir dir;
    const std::wstring path = dir / L"pieces.ini";
    ASSERT_TRUE(WriteWholeFile(path, text));

    auto recorder = [](std::wstring& out, size_t& lines) {
        return [&out, &lines](const IniFile::Line& line) {
            ++lines;
            out += line.header ? L"[" + std::wstring(line.section) + L"]\n"
                               : std::wstring(line.section) + L"|" + std::wstring(line.key) + L"=" +
                                     std::wstring(line.value).substr(0, 20) + L"\n";
            return true;
        };
    };
    std::wstring whole, pieces;
    size_t wholeLines = 0, pieceLines = 0;
    IniFile::ReadLines(std::string_view(text), recorder(whole, wholeLines));
    ASSERT_TRUE(IniFile::ReadLines(path, recorder(pieces, pieceLines)));
    EXPECT_EQ(pieceLines, wholeLines);
    EXPECT_TRUE(pieces == whole);
    EXPECT_TRUE(whole.starts_with(L"General|top=1\n[A]\nA|k=v\nA|long=xxxxxxxxxxxxxxxxxxxx\n[S0]\nS0|key0=0\n")) << ToUtf8(whole.substr(0, 80));
    EXPECT_TRUE(whole.ends_with(L"[B]\nB|last=no break at the end\n"));
    EXPECT_EQ(Parsed(text).GetString(L"B", L"last", L""), L"no break at the end");

    size_t seen = 0;
    ASSERT_TRUE(IniFile::ReadLines(path, [&](const IniFile::Line&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2u);
    EXPECT_FALSE(IniFile::ReadLines(dir / L"missing.ini", [](const IniFile::Line&) { return true; }));
}
