#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "base/Text.h"
#include "support/TestSupport.h"

using testsupport::AnsiText;
using testsupport::TempDir;
using testsupport::Utf16File;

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

// The bytes of a literal, NULs in it included.
template <size_t N>
std::string BytesOf(const char (&text)[N]) {
    return std::string(text, N - 1);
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

// Numbers are decimal whatever their leading zeros ("010" is ten, not octal eight); "0x" marks a
// hexadecimal one. Text after the number is ignored and values beyond 32 bits are clamped.
TEST(IniFile, GetIntReadsDecimalWhateverItsLeadingZeros) {
    struct Case {
        const char* value;  // nullptr: key missing
        int expected;
    };
    const Case cases[] = {
        {"42", 42},           {"  42abc", 42},        {"-17", -17},         {"+5", 5},
        {"0x10", 16},         {"0X1f", 31},           {"010", 10},          {"0", 0},
        {"abc", -1},          {"", -1},               {nullptr, -1},        {"- 3", -1},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN}, {"08", 8},
        {"0140", 140},        {"-007", -7},           {"0009x", 9},         {"0x", 0},
        {"00x10", 0},         {"0000000000000000000000012", 12},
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

TEST(IniFile, NumberedSectionsReadUpToTheFirstMissingOneOrOneWithoutTheKey) {
    // Section names compare without case; the names given are the prefix and the plain number.
    IniFile ini = Parsed("[Row0]\nName=a\n[row1]\nname=\n[Row2]\nOther=x\n[Row3]\nName=d\n[Row01]\nName=e\n");
    EXPECT_EQ(ini.NumberedSections(L"Row", L"Name"), (std::vector<std::wstring>{L"Row0", L"Row1"}));
    EXPECT_EQ(ini.NumberedSections(L"Row", L"Other"), std::vector<std::wstring>{});  // Row0 has no Other
    EXPECT_EQ(Parsed("[Row1]\nName=b\n").NumberedSections(L"Row", L"Name"), std::vector<std::wstring>{});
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
    EXPECT_EQ(testsupport::FolderNames(dir.Path()), std::vector<std::wstring>{L"Orvane.ini"});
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

    // The target cannot be replaced: it is a folder.
    std::wstring folderTarget = dir / L"folder.ini";
    ASSERT_TRUE(CreateDirectoryW(folderTarget.c_str(), nullptr));
    EXPECT_FALSE(ini.Save(folderTarget));
    DWORD attr = GetFileAttributesW(folderTarget.c_str());
    EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY));

    // The folder is missing.
    EXPECT_FALSE(ini.Save(dir / L"no\\such\\folder\\Orvane.ini"));

    // A temporary file that an earlier run left is neither overwritten nor followed: it may be the
    // only copy of what that run wrote, or a link to a file elsewhere.
    ASSERT_TRUE(WriteWholeFile(path + L".orvane-tmp", "left by an earlier run"));
    EXPECT_TRUE(ini.Save(path));
    EXPECT_EQ(FileBytes(path), ini.Bytes());
    EXPECT_EQ(FileBytes(path + L".orvane-tmp"), "left by an earlier run");
}

// A settings file with two names (a hard link kept elsewhere) stays one file: both names see the save.
TEST(IniFile, SaveWritesAFileWithTwoNamesInPlace) {
    TempDir dir;
    const std::wstring path = dir / L"Orvane.ini", other = dir / L"kept-elsewhere.ini";
    ASSERT_TRUE(WriteWholeFile(path, "[Old]\r\nk=v\r\n\r\n"));
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
    const IniFile ini = Parsed("[New]\nk=w\n");
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(FileBytes(path), ini.Bytes());
    EXPECT_EQ(FileBytes(other), ini.Bytes());
    EXPECT_EQ(testsupport::FolderNames(dir.Path()), (std::vector<std::wstring>{L"Orvane.ini", L"kept-elsewhere.ini"}));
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
    EXPECT_EQ(FileBytes(path), ini.Bytes());

    // A reader that never lets go: the save fails after a while and the file stays as it was.
    ASSERT_TRUE(WriteWholeFile(path, old));
    reader = openForReading();
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ini.Save(path));
    CloseHandle(reader);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(testsupport::FolderNames(dir.Path()), std::vector<std::wstring>{L"session.ini"});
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
    // A line that is not UTF-8 reads in the ANSI code page, never as replacement characters.
    EXPECT_EQ(Parsed("[S]\nk=a\xFF" "b\xC3\n").GetString(L"S", L"k", L""), AnsiText("a\xFF" "b\xC3"));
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

// A file is written back as it was read, in its encoding, changed only where the document changed: a
// changed value on its own line, a new key after its section's last line, a new section at the end.
TEST(IniFile, WritesBackInTheEncodingItCameIn) {
    const std::string text = "; mine\r\n[General]\r\nTheme=Dark\r\n\r\n[Editing]\r\nTabWidth=3\r\n\r\n";
    struct Case {
        const char* name;
        std::function<std::string(std::string_view)> encode;
        IniFile::Encoding encoding;
    } cases[] = {
        {"UTF-8", [](std::string_view t) { return std::string(t); }, IniFile::Encoding::Utf8},
        {"UTF-8 with its mark", [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); },
         IniFile::Encoding::Utf8Bom},
        {"UTF-16 LE", [](std::string_view t) { return Utf16File(t, false); }, IniFile::Encoding::Utf16Le},
        {"UTF-16 BE", [](std::string_view t) { return Utf16File(t, true); }, IniFile::Encoding::Utf16Be},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ASSERT_TRUE(ini.Parse(c.encode(text)));
        EXPECT_EQ(ini.FileEncoding(), c.encoding);
        EXPECT_EQ(ini.GetString(L"General", L"Theme", L""), L"Dark");
        EXPECT_EQ(ini.GetInt(L"Editing", L"TabWidth", 0), 3);
        EXPECT_EQ(ini.Bytes(), c.encode(text));
        ini.SetInt(L"Editing", L"TabWidth", 7);
        ini.SetString(L"General", L"Language", L"de");
        ini.SetString(L"Mine", L"k", L"\x00E9");
        EXPECT_EQ(ini.Bytes(), c.encode("; mine\r\n[General]\r\nTheme=Dark\r\nLanguage=de\r\n\r\n[Editing]\r\nTabWidth=7\r\n"
                                        "\r\n[Mine]\r\nk=\xC3\xA9\r\n\r\n"));
        // Text() is the document alone, in UTF-8.
        EXPECT_EQ(ini.Text(), "[General]\r\nTheme=Dark\r\nLanguage=de\r\n\r\n[Editing]\r\nTabWidth=7\r\n\r\n[Mine]\r\nk=\xC3\xA9\r\n\r\n");
    }
}

// Bytes that are not UTF-8 (written by an ANSI editor) read in the ANSI code page and stay as they were.
TEST(IniFile, BytesThatAreNotUtf8StayAsTheyWere) {
    const std::string text = "[General]\r\nNote=keep \xE9\xFF me\r\nFontFace=Caf\xC3\xA9\r\nOther=\xE9t\xE9\r\n";
    IniFile ini;
    ASSERT_TRUE(ini.Parse(text));
    EXPECT_EQ(ini.GetString(L"General", L"Note", L""), AnsiText("keep \xE9\xFF me"));
    EXPECT_EQ(ini.GetString(L"General", L"FontFace", L""), L"Caf\x00E9");  // a UTF-8 line beside them
    EXPECT_EQ(ini.Bytes(), text);
    ini.SetString(L"General", L"Other", L"changed");
    EXPECT_EQ(ini.Bytes(), "[General]\r\nNote=keep \xE9\xFF me\r\nFontFace=Caf\xC3\xA9\r\nOther=changed\r\n");
}

// What stays and what goes when a document read from a file is written back.
TEST(IniFile, KeepsEveryLineItDidNotChange) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(IniFile&)> change;
        const char* written;
    } cases[] = {
        {"comments, blanks and LF line ends stay", "; a\n[S]\n# b\nk = v\n\n[T]\nx=1\n",
         [](IniFile& i) { i.SetString(L"T", L"x", L"2"); }, "; a\n[S]\n# b\nk = v\n\n[T]\nx=2\n"},
        {"a key added after the section's last key", "[S]\nk=v\n; end of S\n[T]\nx=1\n",
         [](IniFile& i) { i.SetString(L"s", L"new", L"n"); }, "[S]\nk=v\nnew=n\n; end of S\n[T]\nx=1\n"},
        {"a last line without a break", "[S]\nk=v", [](IniFile& i) { i.SetString(L"S", L"j", L"w"); },
         "[S]\nk=v\nj=w\n"},
        {"a removed key's line goes", "[S]\nk=v\nj=w\n", [](IniFile& i) { i.RemoveKey(L"S", L"k"); }, "[S]\nj=w\n"},
        {"an emptied section keeps its header and its comments", "[S]\n; about S\nk=v\n[T]\nx=1\n",
         [](IniFile& i) { i.RemoveKey(L"S", L"k"); }, "[S]\n; about S\n[T]\nx=1\n"},
        {"empty and comment-only sections keep their headers where they stood",
         "[A]\nk=1\n[EmptyMiddle]\n\n[OnlyComment]\n; key=value\n[B]\nj=2\n[EmptyEnd]\n",
         [](IniFile& i) { i.SetString(L"A", L"k", L"2"); },
         "[A]\nk=2\n[EmptyMiddle]\n\n[OnlyComment]\n; key=value\n[B]\nj=2\n[EmptyEnd]\n"},
        {"a key given to a comment-only section goes under its header",
         "[A]\nk=1\n[OnlyComment]\n; key=value\n[EmptyEnd]\n",
         [](IniFile& i) { i.SetString(L"OnlyComment", L"new", L"n"); },
         "[A]\nk=1\n[OnlyComment]\nnew=n\n; key=value\n[EmptyEnd]\n"},
        {"a value that reads the same keeps its spelling", "[S]\n  K =  v  \n",
         [](IniFile& i) { i.SetString(L"S", L"k", L"v"); }, "[S]\n  K =  v  \n"},
        {"repeated headers and keys keep their places", "[S]\nx=1\n[T]\ny=2\n[s]\nx=3\n",
         [](IniFile& i) { i.SetValues(L"S", L"x", {L"1", L"4"}); }, "[S]\nx=1\n[T]\ny=2\n[s]\nx=4\n"},
        {"keys before any header are General's", "top=1\n[S]\nk=v\n",
         [](IniFile& i) { i.SetString(L"General", L"more", L"2"); }, "top=1\nmore=2\n[S]\nk=v\n"},
        {"a list that shrinks rewrites its keys in place", "[R]\nFile0=a\nFile1=b\nFile2=c\nMax=3\n",
         [](IniFile& i) { i.SetList(L"R", L"File", {L"z", L"a"}); }, "[R]\nFile0=z\nFile1=a\nMax=3\n"},
        {"a value with a line break is escaped", "[S]\nk=v\n", [](IniFile& i) { i.SetString(L"S", L"k", L"a\nb"); },
         "[S]\nk=\xEF\xBF\xBF" "a\\nb\n"},
    };
    for (const Case& c : cases) {
        IniFile ini = Parsed(c.file);
        EXPECT_EQ(ini.Bytes(), c.file) << c.name;
        c.change(ini);
        EXPECT_EQ(ini.Bytes(), c.written) << c.name;
        // What is written reads back as the document (its keys perhaps in another order).
        EXPECT_TRUE(IniFile::Changes(Parsed(ini.Bytes()), ini).empty()) << c.name;
    }
    // A key uncommented by hand after a write is read in the section it stands under.
    IniFile ini = Parsed("[A]\nk=1\n[OnlyComment]\n; key=value\n");
    ini.SetString(L"A", L"k", L"2");
    const IniFile edited = Parsed(ReplaceAll(ini.Bytes(), "; key=value", "key=value"));
    EXPECT_EQ(edited.GetString(L"OnlyComment", L"key", L""), L"value");
    EXPECT_FALSE(edited.Has(L"A", L"key"));
}

// A line that cannot be read (a NUL byte, such as a crash leaves) is skipped and named, the rest of the
// file is read, and the line is written back byte for byte. Lines under a header that cannot be read
// belong to no section that is known.
TEST(IniFile, LinesThatCannotBeReadAreNamedSkippedAndKept) {
    using Unread = IniFile::UnreadLine;
    struct Case {
        const char* name;
        std::string file;
        std::vector<IniFile::Entry> general, editing;  // what the sections hold
        std::vector<size_t> unread;                    // the lines named, all for their NUL bytes
    } cases[] = {
        {"a NUL in a comment line", BytesOf("[General]\r\nTheme=Dark\r\n; note\0here\r\n[Editing]\r\nTabWidth=3\r\n"),
         {{L"Theme", L"Dark"}}, {{L"TabWidth", L"3"}}, {3}},
        {"a NUL in a value", BytesOf("[General]\nTheme=Da\0rk\nFont=x\n[Editing]\nTabWidth=3\n"),
         {{L"Font", L"x"}}, {{L"TabWidth", L"3"}}, {2}},
        {"the zeros a crash left at the end",
         "[General]\nTheme=Dark\n[Editing]\nTabWidth=3\n" + std::string(4096, '\0'),
         {{L"Theme", L"Dark"}}, {{L"TabWidth", L"3"}}, {5}},
        {"a NUL in a header", BytesOf("[General]\nTheme=Dark\n[Pri\0nt]\nHeader=0\n[Editing]\nTabWidth=3\n"),
         {{L"Theme", L"Dark"}}, {{L"TabWidth", L"3"}}, {3}},
        {"UTF-16 with a NUL in a comment",
         Utf16File(BytesOf("[General]\nTheme=Dark\n;a\0b\n[Editing]\nTabWidth=3\n"), false),
         {{L"Theme", L"Dark"}}, {{L"TabWidth", L"3"}}, {3}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(dir / L"f.ini", c.file));
        IniFile ini;
        ASSERT_EQ(ini.Read(dir / L"f.ini").status, IniFile::ReadResult::Read);
        EXPECT_EQ(ini.Entries(L"General"), c.general);
        EXPECT_EQ(ini.Entries(L"Editing"), c.editing);
        std::vector<size_t> named;
        for (const Unread& line : ini.UnreadLines()) {
            named.push_back(line.number);
            EXPECT_EQ(line.why, Unread::Nul);
        }
        EXPECT_EQ(named, c.unread);
        EXPECT_TRUE(ini.Bytes() == c.file);
        // A change is made where it belongs; the line that was not read stays as it was.
        ini.SetInt(L"Editing", L"TabWidth", 7);
        ASSERT_TRUE(ini.Save(dir / L"f.ini"));
        const std::string utf8 = ReplaceAll(c.file, "TabWidth=3", "TabWidth=7");
        const std::string expected =
            c.file.starts_with("\xFF\xFE") ? ReplaceAll(c.file, BytesOf("3\0"), BytesOf("7\0")) : utf8;
        EXPECT_TRUE(FileBytes(dir / L"f.ini") == expected);
        // Read a line at a time, the same lines are read.
        auto entryText = [](std::wstring_view section, std::wstring_view key, std::wstring_view value) {
            return std::wstring(section) + L"|" + std::wstring(key) + L"=" + std::wstring(value) + L"\n";
        };
        std::wstring lines, entries;
        IniFile::ReadLines(std::string_view(c.file), [&](const IniFile::Line& line) {
            if (!line.header) lines += entryText(line.section, line.key, line.value);
            return true;
        });
        const IniFile whole = Parsed(c.file);
        for (const wchar_t* section : {L"General", L"Editing"})
            for (const IniFile::Entry& e : whole.Entries(section)) entries += entryText(section, e.first, e.second);
        EXPECT_TRUE(lines == entries) << ToUtf8(lines);
    }
}

TEST(IniFile, EncodingsThatAreNotReadAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        bool utf32;
    } cases[] = {
        {"UTF-32 LE", std::string("\xFF\xFE\0\0[\0\0\0", 8), true},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0[", 8), true},
        {"UTF-16 without its mark", std::string("[\0S\0]\0\n\0k\0=\0v\0", 14), false},
        {"UTF-16 cut in half", std::string("\xFF\xFE[\0S\0]", 7), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        IniFile ini;
        EXPECT_FALSE(ini.Parse(c.bytes)) << c.name;
        EXPECT_TRUE(ini.SectionNames().empty()) << c.name;
        ASSERT_TRUE(WriteWholeFile(dir / L"f.ini", c.bytes));
        IniFile kept = Parsed("[A]\nk=v\n");
        EXPECT_EQ(kept.Read(dir / L"f.ini").status, IniFile::ReadResult::UnknownEncoding) << c.name;
        EXPECT_EQ(kept.GetString(L"A", L"k", L""), L"v") << c.name;
        if (c.utf32) {
            EXPECT_FALSE(IniFile::ReadLines(dir / L"f.ini", [](const IniFile::Line&) { return true; })) << c.name;
        }
    }
}

TEST(IniFile, ReadSaysWhyAFileWasNotRead) {
    TempDir dir;
    const std::wstring path = dir / L"Orvane.ini";
    IniFile ini = Parsed("[A]\nk=v\n");
    EXPECT_EQ(ini.Read(path).status, IniFile::ReadResult::Missing);
    EXPECT_EQ(ini.Read(dir / L"no\\such.ini").status, IniFile::ReadResult::Missing);

    ASSERT_TRUE(WriteWholeFile(path, "[B]\nk=w\n"));
    IniFile::ReadResult read = ini.Read(path, 7);
    EXPECT_EQ(read.status, IniFile::ReadResult::TooLarge);
    EXPECT_EQ(read.size, 8u);
    // Held by another program that shares it with nobody.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    read = ini.Read(path);
    CloseHandle(held);
    EXPECT_EQ(read.status, IniFile::ReadResult::Unreadable);
    EXPECT_EQ(read.error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ini.GetString(L"A", L"k", L""), L"v");  // every failure leaves the document

    read = ini.Read(path, 8);
    EXPECT_EQ(read.status, IniFile::ReadResult::Read);
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::wstring>{L"B"}));
}

// The keys whose values differ between two documents, made in a third: the merge of a save onto the
// file as it is on disk then.
TEST(IniFile, ChangesBetweenDocumentsApplyToAnother) {
    const IniFile before = Parsed("[S]\nkeep=1\nchange=1\ngone=1\nmany=a\nmany=b\n[Old]\nx=1\n");
    const IniFile after = Parsed("[S]\nkeep=1\nchange=2\nmany=a\nmany=c\nmany=d\nnew=n\n[Fresh]\ny=1\n");
    const std::vector<IniFile::Change> changes = IniFile::Changes(before, after);
    std::vector<std::wstring> named;
    for (const IniFile::Change& c : changes) named.push_back(c.section + L"/" + c.key + L"=" + Join(c.values, L","));
    EXPECT_EQ(named, (std::vector<std::wstring>{L"S/change=2", L"S/many=a,c,d", L"S/new=n", L"S/gone=", L"Fresh/y=1",
                                                L"Old/x="}));
    EXPECT_TRUE(IniFile::Changes(after, after).empty());

    // The disk's own edits stay: its keys, its values of keys not changed, its comments, and the header
    // of a section whose keys went.
    IniFile disk = Parsed("; edited\n[S]\nkeep=edited\nchange=edited\ngone=1\nmany=a\nmany=b\nmine=m\n[Old]\nx=1\n");
    disk.Apply(changes);
    EXPECT_EQ(disk.Bytes(),
              "; edited\n[S]\nkeep=edited\nchange=2\nmany=a\nmany=c\nmine=m\nmany=d\nnew=n\n[Old]\n[Fresh]\ny=1\n\n");
}

// The lines of a UTF-16 file, read a piece at a time, are those of the same text in UTF-8.
TEST(IniFile, ReadingLinesOfUtf16SeesWhatUtf8Sees) {
    std::string text = "top=1\n[A]\r\nk = v \r\n; note\n";
    for (int i = 0; text.size() < (1536u << 10); ++i) text += "[S" + std::to_string(i % 5) + "]\nkey" + std::to_string(i) + "=\xC3\xA9" + std::to_string(i) + "\n";
    text += "[B]\nlast=no break";
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / L"le.ini", Utf16File(text, false)));
    ASSERT_TRUE(WriteWholeFile(dir / L"be.ini", Utf16File(text, true)));
    auto recorder = [](std::wstring& out) {
        return [&out](const IniFile::Line& line) {
            out += line.header ? L"[" + std::wstring(line.section) + L"]\n"
                               : std::wstring(line.section) + L"|" + std::wstring(line.key) + L"=" + std::wstring(line.value) + L"\n";
            return true;
        };
    };
    std::wstring utf8, le, be;
    IniFile::ReadLines(std::string_view(text), recorder(utf8));
    ASSERT_TRUE(IniFile::ReadLines(dir / L"le.ini", recorder(le)));
    ASSERT_TRUE(IniFile::ReadLines(dir / L"be.ini", recorder(be)));
    EXPECT_TRUE(le == utf8);
    EXPECT_TRUE(be == utf8);
    EXPECT_TRUE(utf8.ends_with(L"[B]\nB|last=no break\n"));
}

// A file's lines end in CR LF, LF or a lone CR, whichever editor wrote it last: each reads alike, in
// UTF-8 and in UTF-16, whole or a piece at a time, and is written back in the ends it has, a changed
// line keeping its own and a new line taking those of the file's first line.
TEST(IniFile, EveryKindOfLineEndReadsAlikeAndIsWrittenBack) {
    const std::string text = "; mine\n[General]\nTheme=Dark\n\n[Editing]\nTabWidth=3\n\n[Update]\nAutomatic=0\n";
    const std::string changed =
        "; mine\n[General]\nTheme=Dark\nLanguage=de\n\n[Editing]\nTabWidth=7\n\n[Update]\nAutomatic=0\n[Mine]\nk=v\n\n";
    struct Case {
        const char* name;
        const char* eol;
    } cases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"a lone CR", "\r"}};
    TempDir dir;
    for (const Case& c : cases) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " in UTF-16" : " in UTF-8"));
            auto encode = [&](const std::string& lf) {
                const std::string ended = ReplaceAll(lf, "\n", c.eol);
                return wide ? Utf16File(ended, false) : ended;
            };
            IniFile ini;
            ASSERT_TRUE(ini.Parse(encode(text)));
            EXPECT_EQ(ini.SectionNames(), (std::vector<std::wstring>{L"General", L"Editing", L"Update"}));
            EXPECT_EQ(ini.Entries(L"General"), (std::vector<IniFile::Entry>{{L"Theme", L"Dark"}}));
            EXPECT_EQ(ini.GetInt(L"Editing", L"TabWidth", 0), 3);
            EXPECT_EQ(ini.GetString(L"Update", L"Automatic", L""), L"0");
            EXPECT_FALSE(ini.ReadAsEmpty());
            EXPECT_TRUE(ini.Bytes() == encode(text));
            ini.SetInt(L"Editing", L"TabWidth", 7);
            ini.SetString(L"General", L"Language", L"de");
            ini.SetString(L"Mine", L"k", L"v");
            EXPECT_TRUE(ini.Bytes() == encode(changed)) << ini.Bytes();

            // Read a line at a time from the file, the same entries.
            ASSERT_TRUE(WriteWholeFile(dir / L"f.ini", encode(text)));
            std::wstring seen;
            ASSERT_TRUE(IniFile::ReadLines(dir / L"f.ini", [&](const IniFile::Line& line) {
                if (!line.header) seen += std::wstring(line.section) + L"|" + std::wstring(line.key) + L"=" +
                                          std::wstring(line.value) + L"\n";
                return true;
            }));
            EXPECT_EQ(seen, L"General|Theme=Dark\nEditing|TabWidth=3\nUpdate|Automatic=0\n");
        }
    }
    // A file of mixed ends: each changed line keeps its own.
    IniFile mixed = Parsed("[S]\r\na=1\rb=2\nc=3");
    mixed.SetString(L"S", L"a", L"x");
    mixed.SetString(L"S", L"b", L"y");
    mixed.SetString(L"S", L"c", L"z");
    EXPECT_EQ(mixed.Bytes(), "[S]\r\na=x\rb=y\nc=z");
}

// A CR LF or a lone CR that the end of a piece cuts reads as when the file is read whole.
TEST(IniFile, LineEndsCutByTheEndOfAPieceReadAsWhole) {
    constexpr size_t kPiece = 1u << 20;  // what ReadLines reads at a time
    for (const char* eol : {"\r\n", "\r"}) {
        SCOPED_TRACE(eol[1] ? "CR LF" : "a lone CR");
        // A first line whose CR is the last byte of the first piece.
        std::string text = "[A]" + std::string(eol) + "long=";
        text += std::string(kPiece - 1 - text.size(), 'x');
        text += eol;
        for (int i = 0; i < 100; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + eol;
        ASSERT_EQ(text[kPiece - 1], '\r');
        TempDir dir;
        ASSERT_TRUE(WriteWholeFile(dir / L"f.ini", text));
        auto recorder = [](std::wstring& out) {
            return [&out](const IniFile::Line& line) {
                out += line.header ? L"[" + std::wstring(line.section) + L"]\n"
                                   : std::wstring(line.key) + L"=" + std::wstring(line.value).substr(0, 8) + L"\n";
                return true;
            };
        };
        std::wstring whole, pieces;
        IniFile::ReadLines(std::string_view(text), recorder(whole));
        ASSERT_TRUE(IniFile::ReadLines(dir / L"f.ini", recorder(pieces)));
        EXPECT_TRUE(pieces == whole);
        EXPECT_TRUE(whole.starts_with(L"[A]\nlong=xxxxxxxx\nk0=0\nk1=1\n")) << ToUtf8(whole.substr(0, 40));
        EXPECT_EQ(Parsed(text).Entries(L"A").size(), 101u);
    }
}

// A file that says something, none of it an entry, reads as empty when it is not: a writer leaves it
// alone. Blank lines, comments and headers alone are an empty file.
TEST(IniFile, AFileOfTextThatIsNoEntryReadsAsEmpty) {
    struct Case {
        const char* name;
        std::string file;
        bool readAsEmpty;
    } cases[] = {
        {"an empty file", "", false},
        {"comments and blanks", "; a\r\n# b\r\n\r\n   \r\n", false},
        {"headers alone", "[General]\r\n[Editing]\r\n", false},
        {"text without an equals sign", "TabWidth 7\r\nTheme: Dark\r\n", true},
        {"a header and text", "[General]\r\nTheme Dark\r\n", true},
        {"one entry among text", "notes\r\n[General]\r\nTheme=Dark\r\n", false},
        {"only a line that cannot be read", BytesOf("[General]\r\nTheme=Da\0rk\r\n"), true},
        {"entries under a header that cannot be read", BytesOf("[Gen\0eral]\r\nTheme=Dark\r\n"), true},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse(c.file)) << c.name;
        EXPECT_EQ(ini.ReadAsEmpty(), c.readAsEmpty) << c.name;
    }
    EXPECT_FALSE(IniFile{}.ReadAsEmpty()) << "a document not read from a file";
}
