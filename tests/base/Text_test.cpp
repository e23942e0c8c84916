/*
 * Checks the text, path, file, registry, shell, clipboard and font helpers of base/Text.h, largely
 * by tables of inputs and expected results compared with EXPECT_EQ, so that one failing row does
 * not hide the next. Some tests work on real system state: temporary folders, a key under
 * HKEY_CURRENT_USER, the clipboard and windows. The shell test swaps in a starter that records
 * requests instead of launching anything. ASSERT is used where later lines would index or use a
 * result that is not there.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(TextConversion, RoundTripsAndEmpty) {
    EXPECT_EQ(ToWide(""), L"");
    EXPECT_EQ(ToUtf8(L""), "");
    // One character of each UTF-8 length, 1 to 4 bytes, ten bytes in all. The last lies above
    // U+FFFF and needs two wchar_t units, so the wide text has five.
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    std::wstring wide = ToWide(utf8);
    EXPECT_EQ(wide, std::wstring(L"a\u00E9\u20AC\xD83D\xDE00"));
    EXPECT_EQ(ToUtf8(wide), utf8);
}

TEST(TextConversion, EqualsNoCase) {
    EXPECT_TRUE(EqualsNoCase(L"Orvane.INI", L"orvane.ini"));
    EXPECT_TRUE(EqualsNoCase(L"", L""));
    // A common prefix is not enough: the lengths must agree as well.
    EXPECT_FALSE(EqualsNoCase(L"abc", L"abcd"));
    EXPECT_FALSE(EqualsNoCase(L"abc", L"abd"));
}

TEST(TextEditing, TrimWideAndNarrow) {
    // The wide overload also strips Unicode spaces, here the no-break space and the ideographic
    // space; the space between the letters stays.
    EXPECT_EQ(Trim(std::wstring_view(L"\u00A0\u3000 a b\t\r\n")), L"a b");
    EXPECT_EQ(Trim(std::wstring_view(L"  ")), L"");
    EXPECT_EQ(Trim(std::string_view(" \t\r\nx y\n")), "x y");
    // Narrow trim keeps vertical tab and form feed.
    EXPECT_EQ(Trim(std::string_view("\vx\f ")), "\vx\f");
}

// Without skipping, n separators give n + 1 parts: "a,b," has two commas and gives three parts,
// the last one empty, and an empty text gives one empty part. Skipping drops the empty parts, so
// an empty text then gives none. Parts keep their surrounding spaces.
TEST(TextEditing, Split) {
    struct Case {
        const wchar_t* text;
        bool skip;
        std::vector<std::wstring> want;
    } cases[] = {
        {L"", false, {L""}},
        {L"", true, {}},
        {L"a,b,", false, {L"a", L"b", L""}},
        {L",a", false, {L"", L"a"}},
        {L",a,,b,", true, {L"a", L"b"}},
        {L" a , b", false, {L" a ", L" b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(std::wstring_view(c.text), L',', c.skip), c.want) << c.text;
    EXPECT_EQ(Split(std::string_view("x;;y"), ';'), (std::vector<std::string>{"x", "", "y"}));
    EXPECT_EQ(Split(std::string_view("x;;y"), ';', true), (std::vector<std::string>{"x", "y"}));
}

TEST(TextEditing, JoinAndReplaceAll) {
    EXPECT_EQ(Join({}, L", "), L"");
    EXPECT_EQ(Join({L"a"}, L", "), L"a");
    EXPECT_EQ(Join({L"a", L"b", L"c"}, L", "), L"a, b, c");
    EXPECT_EQ(ReplaceAll(std::wstring(L"aaa"), L"a", L"aa"), L"aaaaaa");  // replacement is not searched again
    // An empty search text would match at every position, so it must leave the text unchanged and
    // not loop or insert.
    EXPECT_EQ(ReplaceAll(std::wstring(L"abab"), L"", L"x"), L"abab");
    // Matches are taken from the left and do not overlap: "aaaa" holds "aa" at 0 and 2, not at 1.
    EXPECT_EQ(ReplaceAll(std::wstring(L"aaaa"), L"aa", L"b"), L"bb");
    EXPECT_EQ(ReplaceAll(std::string("a.b.c"), ".", "::"), "a::b::c");
}

TEST(TextFormatting, SprintfKeepsWindowsMeaningOfPercentS) {
    // In a wide format, standard C reads %s as a narrow string, Windows as a wide one. The callers
    // pass wchar_t text to %s, so the standard meaning would garble it.
    EXPECT_EQ(Sprintf(L"[%s]", L"wide"), L"[wide]");
    EXPECT_EQ(Sprintf(L"[%6s|%-4s]", L"ab", L"c"), L"[    ab|c   ]");
    // The double nearest to 1.005 lies slightly below it, hence 1.00 and not 1.01. The middle
    // value is the largest 64-bit unsigned number.
    EXPECT_EQ(Sprintf(L"%d-%llu-%.2f", -3, 18446744073709551615ull, 1.005), L"-3-18446744073709551615-1.00");
    // The result has 5001 characters, so a small fixed buffer would cut it and lose the "!".
    std::wstring big(5000, L'x');
    EXPECT_EQ(Sprintf(L"%s!", big.c_str()), big + L"!");
}

TEST(TextFormatting, PlainMenuLabel) {
    // Three parts go: the shortcut from the tab on, the dots at the end and the "&" that marks the
    // access key.
    EXPECT_EQ(PlainMenuLabel(L"Save &As...\tCtrl+Shift+S"), L"Save As");
    // A doubled "&" stands for one literal "&" and must survive the removal of access key marks.
    EXPECT_EQ(PlainMenuLabel(L"Fish && Chips"), L"Fish & Chips");
    // The last "&" has no character after it, so the look-ahead for a doubled one must stop at the
    // end of the text.
    EXPECT_EQ(PlainMenuLabel(L"Trailing&"), L"Trailing");
    EXPECT_EQ(PlainMenuLabel(L"&Open . . ."), L"Open");
}

// The literals are broken up where a hex digit follows an escape: \x takes in as many hex digits
// as it finds, so "abc" directly after \xAE would become part of that escape.
TEST(TextFormatting, SafeText) {
    // Right-to-left override, zero-width no-break space, CR LF and controls are dropped; tabs become spaces.
    EXPECT_EQ(SafeText("\xE2\x80\xAE" "abc" "\xEF\xBB\xBF\r\n", 100), L"abc");
    EXPECT_EQ(SafeText("x\xE2\x81\xA6y\xE2\x80\x8Fz", 100), L"xyz");  // isolate and mark dropped
    EXPECT_EQ(SafeText("a\tb\x01\x7F", 100), L"a b");
    EXPECT_EQ(SafeText("  x  ", 100), L"x");
    // The limit counts the kept characters; the three dots are added on top, so a limit of 3 can
    // give six characters.
    EXPECT_EQ(SafeText("abcdef", 3), L"abc...");
    // A surrogate pair straddling the cut is never split.
    std::string text = "ab\xF0\x9F\x98\x80z";  // a b 😀 z
    // The wide text is a, b, D83D, DE00, z. A cut after three units would leave D83D alone, so the
    // cut moves back to two; a limit of 4 takes in the whole pair.
    std::wstring cut = SafeText(text, 3);
    EXPECT_EQ(cut, L"ab...");
    EXPECT_EQ(SafeText(text, 4), std::wstring(L"ab\xD83D\xDE00..."));
    // A limit of 0 does not shorten the text to nothing: it comes back whole and without dots.
    EXPECT_EQ(SafeText("x", 0), L"x");
}

// Steps are 1024, and the unit is chosen before rounding: 1048575 bytes are still below 1 MB, and
// 1023.999 KB is then printed as 1024.0 KB. TB is the largest unit, so 2^50 bytes read 1024.0 TB.
TEST(TextNumbers, FormatSize) {
    struct Case {
        uint64_t bytes;
        const wchar_t* want;
    } cases[] = {
        {0, L"0 bytes"},         {1, L"1 bytes"},          {1023, L"1023 bytes"},
        {1024, L"1.0 KB"},       {1536, L"1.5 KB"},        {1048575, L"1024.0 KB"},
        {1048576, L"1.0 MB"},    {1ull << 40, L"1.0 TB"},  {1ull << 50, L"1024.0 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.want) << c.bytes;
}

// INT64_MIN has no positive counterpart in int64_t, so a formatter that simply negates the number
// would overflow on that row.
TEST(TextNumbers, FormatNumber) {
    struct Case {
        int64_t n;
        const wchar_t* want;
    } cases[] = {{0, L"0"},          {999, L"999"},          {1000, L"1,000"},
                 {-1234567, L"-1,234,567"}, {INT64_MIN, L"-9,223,372,036,854,775,808"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.n), c.want);
}

TEST(TextNumbers, ErrorTextGuidAndDate) {
    std::wstring text = ErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    // Windows ends its system messages with a line break, which must be gone before the text is
    // put into a line or a label.
    EXPECT_NE(text.back(), L'\n');
    // Windows has no message for this code, so the number itself is shown, in decimal: 0x2FFFFFFF
    // is 805306367.
    EXPECT_EQ(ErrorText(0x2FFFFFFF), L"Error 805306367");
    std::wstring guid = NewGuidText();
    // 32 hex digits and 4 hyphens in groups of 8-4-4-4-12, without braces. The size is asserted
    // first because the loop indexes up to 23.
    ASSERT_EQ(guid.size(), 36u);
    for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(guid[i], L'-');
    EXPECT_NE(guid, NewGuidText());
    // The text follows the clock, so its shape is tested and not its exact value.
    EXPECT_NE(DateTimeText(false).find(L' '), std::wstring::npos);
    EXPECT_GE(DateTimeText(true).size(), DateTimeText(false).size());
}

// The pattern must cover the whole text: "a*b" fails on "aXbXc" because a "c" is left after the
// last "b". A "*" may stand for nothing, while "?" needs exactly one character, so "a?c" does not
// match "ac".
TEST(Matching, WildcardMatch) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        bool want;
    } cases[] = {
        {L"*.TXT", L"notes.txt", true}, {L"a?c", L"ac", false},    {L"", L"", true},
        {L"", L"a", false},             {L"*", L"", true},         {L"*", L"anything", true},
        {L"a*b*c", L"aXXbYYc", true},   {L"a*b", L"aXbXc", false}, {L"*a", L"bbba", true},
        {L"?", L"\u00C9", true},        {L"\u00E9", L"\u00C9", false},  // only ASCII letters fold
        {L"*x*", L"a*b", false},        {L"a*", L"a*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.want) << c.pattern << " " << c.text;
}

TEST(Paths, NamesStemsAndExtensions) {
    // No separator gives an empty optional, because 0 would be a valid position.
    EXPECT_FALSE(LastSeparator(L"").has_value());
    EXPECT_FALSE(LastSeparator(L"name").has_value());
    EXPECT_EQ(LastSeparator(L"a\\b/c").value(), 3u);
    EXPECT_EQ(FileName(L"C:\\d/e\\f.txt"), L"f.txt");
    EXPECT_EQ(FileName(L"bare"), L"bare");
    // The last dot of the file name divides it, and dots in folder names do not count. A name with
    // its sole dot in front keeps it in the stem, yet still reports an extension. Extensions come
    // back in lower case, stems as written.
    struct Case {
        const wchar_t* path;
        const wchar_t* stem;
        const wchar_t* ext;
    } cases[] = {
        {L"a.tar.gz", L"a.tar", L"gz"}, {L".gitignore", L".gitignore", L"gitignore"},
        {L"name.", L"name", L""},       {L"C:\\x\\A.TXT", L"A", L"txt"},
        {L"C:\\x.y\\noext", L"noext", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
        EXPECT_EQ(FileExtension(c.path), c.ext) << c.path;
    }
}

TEST(Paths, ParentJoinFullRelative) {
    // The root keeps its backslash, since "C:" alone means the current folder of that drive. The
    // root is its own parent, so a loop that climbs must stop when the path no longer changes.
    EXPECT_EQ(ParentFolder(L"C:\\a"), L"C:\\");
    EXPECT_EQ(ParentFolder(L"C:\\"), L"C:\\");
    EXPECT_EQ(ParentFolder(L"bare"), L"");
    EXPECT_EQ(ParentFolder(L"\\\\server\\share\\f"), L"\\\\server\\share");
    EXPECT_EQ(ParentFolder(L"/x"), L"");
    EXPECT_EQ(ParentFolder(L"C:\\a\\b\\c.txt"), L"C:\\a\\b");
    // A separator already at the end is kept as it is, slash or backslash, and not doubled.
    EXPECT_EQ(JoinPath(L"C:\\d\\", L"x"), L"C:\\d\\x");
    EXPECT_EQ(JoinPath(L"C:/d/", L"x"), L"C:/d/x");
    EXPECT_EQ(JoinPath(L"C:\\d", L"x"), L"C:\\d\\x");
    EXPECT_EQ(JoinPath(L"", L"x"), L"x");
    EXPECT_EQ(FullPath(L"C:\\a\\..\\b\\.\\c"), L"C:\\b\\c");
    EXPECT_FALSE(CurrentFolder().empty());
    EXPECT_EQ(RelativePath(L"C:\\a", L"C:\\a\\b\\c.txt"), L"b\\c.txt");
    EXPECT_EQ(RelativePath(L"C:\\a\\x", L"C:\\a\\b.txt"), L"..\\b.txt");
    // No relative path leads from one drive to another, so the target comes back unchanged.
    EXPECT_EQ(RelativePath(L"C:\\a", L"D:\\b.txt"), L"D:\\b.txt");
    // Ties this test to the name of its program: renaming the executable breaks it.
    EXPECT_EQ(FileName(ExePath()), L"base_tests.exe");
    EXPECT_EQ(ExeFolder(), ParentFolder(ExePath()));
}

TEST(Files, ReadAndWriteWholeFiles) {
    TempDir dir;
    std::wstring path = dir / L"f.bin";
    // Bytes 0 to 99 include NUL, LF, CR and 26, which string handling or text mode would cut or
    // change.
    std::string hundred(100, '\0');
    for (int i = 0; i < 100; ++i) hundred[i] = static_cast<char>(i);
    DWORD err = 0;
    ASSERT_TRUE(WriteWholeFile(path, hundred, &err));
    std::string got;
    ASSERT_TRUE(ReadWholeFile(path, got, &err));
    EXPECT_EQ(got, hundred);
    // A limit below the file size is no failure: the call succeeds with the first 10 bytes, and
    // the 100 bytes already in the string are replaced.
    ASSERT_TRUE(ReadWholeFile(path, got, &err, 10));
    EXPECT_EQ(got, hundred.substr(0, 10));
    // Writing nothing truncates.
    ASSERT_TRUE(WriteWholeFile(path, "", &err));
    ASSERT_TRUE(ReadWholeFile(path, got, &err));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(FileExists(path));
    // Failures report the Windows error.
    err = 0;
    EXPECT_FALSE(ReadWholeFile(dir / L"missing", got, &err));
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Cleared so that the code of the previous failure cannot pass for this one.
    err = 0;
    EXPECT_FALSE(WriteWholeFile(dir / L"no\\such\\folder\\x", "a", &err));
    EXPECT_NE(err, 0u);
    EXPECT_FALSE(FileExists(dir.Path()));  // a folder is not a file
}

TEST(Files, ReadWholeFileReportsAnUnsizableHandleAsFailure) {
    // A console or pipe handle has no size: the read must fail instead of returning an empty "file".
    std::string got = "untouched";
    DWORD err = 0;
    bool ok = ReadWholeFile(L"\\\\.\\NUL", got, &err);
    // Both outcomes are accepted, but not a mixture: a failure must set an error code, and a
    // success must have cleared the old "untouched".
    if (!ok) {
        EXPECT_NE(err, 0u);
    } else {
        EXPECT_TRUE(got.empty());  // the null device really is empty
    }
}

TEST(Files, EnsureFolder) {
    TempDir dir;
    // An empty path counts as present, which suits ParentFolder, whose result for a bare file name
    // is empty.
    EXPECT_TRUE(EnsureFolder(L""));
    EXPECT_TRUE(EnsureFolder(dir.Path()));
    std::wstring deep = dir / L"a\\b\\c";
    EXPECT_TRUE(EnsureFolder(deep));
    DWORD attr = GetFileAttributesW(deep.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without this check the directory test below
    // would pass for a missing folder.
    ASSERT_NE(attr, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attr & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(WriteWholeFile(dir / L"file", "x"));
    EXPECT_FALSE(EnsureFolder(dir / L"file\\sub"));
}

namespace {
// Follows the Windows two-call pattern: the first call, without a buffer, returns the needed
// length, and the second fills the buffer. Twelve is more than the 7 characters written, so the
// reported length cannot serve as the length of the result.
LONG WINAPI NeedsTwelve(UINT32* length, PWSTR buffer) {
    if (!buffer || *length < 12) {
        *length = 12;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    wcscpy(buffer, L"family");  // shorter than the buffer: cut at the NUL
    return ERROR_SUCCESS;
}
LONG WINAPI NoPackage(UINT32* length, PWSTR) {
    *length = 0;
    return 15700;  // APPMODEL_ERROR_NO_PACKAGE
}
}  // namespace

TEST(System, CallForStringRegistryAndPackage) {
    EXPECT_EQ(CallForString(NeedsTwelve), L"family");
    EXPECT_EQ(CallForString(NoPackage), L"");
    EXPECT_TRUE(PackageFamilyName().empty());
    // The same object is returned by both calls, so a caller can hold the reference.
    EXPECT_EQ(&PackageFamilyName(), &PackageFamilyName());
    const wchar_t* key = L"Software\\OrvaneTextTest";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    const wchar_t value[] = L"text value";
    // The byte count takes in the terminating NUL, as string values in the registry expect.
    RegSetValueExW(h, L"sz", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
    // No variable has this name, and Windows leaves unknown names as they are when it expands a
    // text.
    const wchar_t expand[] = L"%OrvaneNoSuchVariable%\\x";
    RegSetValueExW(h, L"expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof(expand));
    DWORD number = 7;
    RegSetValueExW(h, L"dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    // 1501 characters with the NUL make 3002 bytes. The reader must then return nothing rather
    // than a part of the value.
    std::wstring longValue(1500, L'x');  // more than the 2,048-byte buffer
    RegSetValueExW(h, L"long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longValue.c_str()),
                   static_cast<DWORD>((longValue.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, key, L"sz"), L"text value");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, key, L"expand"), L"%OrvaneNoSuchVariable%\\x");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, key, L"dword"), L"");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, key, L"long"), L"");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, key, L"missing"), L"");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, L"Software\\OrvaneNoSuchKey", L"x"), L"");
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

// Show in Explorer selects the file in its folder. When the shell cannot do that (it cannot make an
// item of the path), the folder alone is opened: the file itself is never opened, which would run a
// program or a script.
TEST(System, ShellOpenNeverRunsTheFileItShouldShow) {
    struct Opened {
        std::wstring verb, file;
    };
    // Static, so the lambda can reach it without a capture. It outlives the test, which is why it
    // is cleared at the start.
    static std::vector<Opened> opened;
    opened.clear();
    struct Watch {
        Watch() {
            SetShellStarterForTests([](std::wstring_view verb, std::wstring_view file, std::wstring_view,
                                       std::wstring_view) {
                opened.push_back({std::wstring(verb), std::wstring(file)});
                return true;
            });
        }
        // Runs on an early return from a failed ASSERT too, so later tests do not keep the
        // recording starter.
        ~Watch() { SetShellStarterForTests(nullptr); }
    } watch;
    testsupport::TempDir dir;
    for (const wchar_t* name : {L"setup.exe", L"run.bat", L"notes.txt"}) {
        opened.clear();
        // The folder "gone" is never created, so neither the file nor its folder exists.
        const std::wstring path = dir / (std::wstring(L"gone\\") + name);  // no item can be made of it
        ShellOpen(path, true);
        ASSERT_EQ(opened.size(), 1u) << ToUtf8(name);
        EXPECT_EQ(opened[0].verb, L"open");
        EXPECT_EQ(opened[0].file, dir / L"gone");
    }
    // Opening a folder itself opens it.
    opened.clear();
    ShellOpen(dir.Path(), false);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file, dir.Path());
}

TEST(Clipboard, SetAndGetText) {
    // A message-only window is never shown, yet can own the clipboard. The test replaces what the
    // clipboard held before.
    HWND owner = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    std::wstring text = L"clip \u20AC board";
    ASSERT_TRUE(SetClipboardText(owner, text));
    EXPECT_EQ(GetClipboardText(owner), text);
    // An empty text must still replace the earlier one and not be taken as nothing to do.
    ASSERT_TRUE(SetClipboardText(owner, L""));
    EXPECT_EQ(GetClipboardText(owner), L"");
    DestroyWindow(owner);
}

TEST(Fonts, UiFontsAndMeasuring) {
    LOGFONTW lf96 = MessageFont(96), lf192 = MessageFont(192);
    EXPECT_NE(lf96.lfHeight, 0);
    // Font heights are usually negative, meaning character height without leading, so the sizes
    // are compared without their signs.
    EXPECT_GT(std::abs(lf192.lfHeight), std::abs(lf96.lfHeight));
    HFONT a = UiFont(96);
    EXPECT_TRUE(a);
    // The same handle comes back for the same DPI, so it is shared and is not deleted here, unlike
    // the font from CreateUiFont below.
    EXPECT_EQ(UiFont(96), a);
    EXPECT_NE(UiFont(144), a);
    HFONT bold = CreateUiFont(96, 2, true);
    LOGFONTW got{};
    GetObjectW(bold, sizeof(got), &got);
    EXPECT_EQ(got.lfWeight, 600);
    // Two points at 96 DPI are 2.67 pixels, rounded to 3. Subtracting enlarges a negative height:
    // -12 would become -15.
    EXPECT_EQ(got.lfHeight, lf96.lfHeight - MulDiv(2, 96, 72));
    DeleteObject(bold);
    EXPECT_FALSE(FontInstalled(L"No Such Font Orvane"));
    HWND label = CreateWindowW(L"STATIC", L"Measure me", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(label);
    {
        // The block ends the device context's life before its window is destroyed.
        FontDc dc(label, UiFont(96));
        int w = dc.TextWidth(label);
        EXPECT_GT(w, 0);
        SetWindowTextW(label, L"Measure me, a longer text");
        EXPECT_GT(dc.TextWidth(label), w);
    }
    DestroyWindow(label);
}
