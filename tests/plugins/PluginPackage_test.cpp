// Plug-in packages: the allowed paths, the package text with its limits, the checks of a whole package,
// the reading of a plug-in folder and the count of what a package brings.
#include "plugins/PluginPackage.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "base/Json.h"
#include "base/Text.h"
#include "support/TestSupport.h"
#include "plugins/LinkSupport.h"

namespace {

// A description with every key a package needs. Only the id my-tool is compared later, and the
// size tests take the length from the string itself, so the text may change. It has to stay longer
// than 10 bytes and no longer than 1000, because the ReadSmallFile checks at the end use those
// limits.
const char kDescription[] = R"({"id":"my-tool","name":"My Tool","version":"1.2.0","orvane":"1.4"})";

// The package text of the files, in this order.
std::string PackageText(const std::vector<std::pair<std::string, std::string>>& files, const char* format = "1") {
    // The format goes in as raw JSON and not as a string, so a case can pass 2, 1.0 or a quoted
    // "1" and get just that in the text. The files come as a vector and not a map, which lets a
    // case give them in any order or name one path twice.
    std::string text = std::string("{\"format\":") + format + ",\"files\":{";
    bool first = true;
    for (const auto& [path, content] : files) {
        if (!first) text += ",";
        first = false;
        json::WriteString(text, path);
        text += ":";
        json::WriteString(text, content);
    }
    return text + "}}";
}

// The {0} stands for the refused path as the package has it, with forward slashes. The tests fill
// it in with ReplaceAll.
const std::wstring kNoneMessage =
    L"A plugin can't have {0}. It may have plugin.json, Lua files, themes\\*.ini, clips\\*.clips, templates\\*, "
    L"and README or licence text.";

}  // namespace

// FileKind judges the path text alone, so no file is made here. Upper and lower case don't matter.
// Lua files may lie up to four pieces deep, while themes, clips and templates take files directly
// in their folder only: themes/dark.ini is a theme, themes/sub/dark.ini is nothing.
TEST(PluginPaths, KindsOfAllowedAndRefusedPaths) {
    using plugins::Kind;
    // The rows come in pairs around a limit. One piece may have 64 bytes: 60 letters and ".lua"
    // pass, 61 don't. Device names count with a single digit, so com3.lua is refused and com10.lua
    // is not, and \xC2\xB4 is an accent and no superscript digit. The literal "a\x01" "b.lua" is
    // split because \x01b would be read as the one character 0x1B.
    struct Case {
        std::string path;
        Kind kind;
    } cases[] = {
        {"plugin.json", Kind::Manifest},   {"PLUGIN.JSON", Kind::Manifest},    {"main.lua", Kind::Lua},
        {"themes/dark.ini", Kind::Theme},  {"Themes/Dark.INI", Kind::Theme},   {"clips/snippets.clips", Kind::Clips},
        {"templates/letter", Kind::Template}, {"lib/util.lua", Kind::Lua},     {"lib/a/b/c.lua", Kind::Lua},
        {"README.md", Kind::Text},         {"notes.txt", Kind::Text},          {"LICENSE", Kind::Text},
        {"licence", Kind::Text},           {"COPYING", Kind::Text},
        {"themes/sub/dark.ini", Kind::None}, {"themes/dark.lua", Kind::None},  {"clips/x.txt", Kind::None},
        {"templates/a/b", Kind::None},     {"a/b/c/d/e.lua", Kind::None},      {"README", Kind::None},
        {"main.js", Kind::None},           {"sub/plugin.json", Kind::None},    {"/main.lua", Kind::None},
        {"lib//x.lua", Kind::None},        {"lib/", Kind::None},               {"", Kind::None},
        {"con.lua", Kind::None},           {"Nul.txt", Kind::None},            {"com3.lua", Kind::None},
        {"lib/aux.x.lua", Kind::None},     {"com10.lua", Kind::Lua},           {"a./x.lua", Kind::None},
        // Windows drops spaces at the end of a name's stem: these are devices too, as are COM and LPT
        // with a superscript 1, 2 or 3.
        {"lib/con .lua", Kind::None},      {"lib/NUL  .x.lua", Kind::None},    {"COM1 .x/a.lua", Kind::None},
        {"lib/lpt\xC2\xB9.lua", Kind::None}, {"lib/Com\xC2\xB3 .lua", Kind::None}, {"lib/com\xC2\xB4.lua", Kind::Lua},
        {"lib/cons .lua", Kind::Lua},      {"lib/con_.lua", Kind::Lua},        {"lib/a con.lua", Kind::Lua},
        {"a /x.lua", Kind::None},          {".hidden.lua", Kind::None},        {"../x.lua", Kind::None},
        {"a\\b.lua", Kind::None},          {"a:b.lua", Kind::None},            {"a\x01" "b.lua", Kind::None},
        {std::string(60, 'a') + ".lua", Kind::Lua}, {std::string(61, 'a') + ".lua", Kind::None},
        {"\xC3\xA4.lua", Kind::Lua},       {"\xC3.lua", Kind::None},
        // 160 bytes in four pieces is the longest path; 161 is refused.
        {std::string(39, 'a') + "/" + std::string(39, 'b') + "/" + std::string(39, 'c') + "/" + std::string(36, 'd') + ".lua", Kind::Lua},
        {std::string(39, 'a') + "/" + std::string(39, 'b') + "/" + std::string(39, 'c') + "/" + std::string(37, 'd') + ".lua", Kind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(plugins::FileKind(c.path), c.kind) << c.path;

    // Empty pieces stay in the result, so a doubled slash and a slash at the end can still be told
    // from a plain a/b.
    EXPECT_EQ(plugins::SplitPath("a//b/"), (std::vector<std::string>{"a", "", "b", ""}));
    std::wstring error;
    EXPECT_FALSE(plugins::CheckFile("main.js", "x", error));
    EXPECT_EQ(error, ReplaceAll(kNoneMessage, L"{0}", L"main.js"));
    // The length 3 is needed: without it the string would end at the NUL and be just "a", which is
    // good text. A NUL is valid UTF-8 but is refused with the same message.
    EXPECT_FALSE(plugins::CheckFile("main.lua", std::string("a\0b", 3), error));
    EXPECT_EQ(error, L"main.lua isn't text in UTF-8, and a plugin has only text.");
    // The byte 0xFF occurs nowhere in UTF-8, so this fails whatever stands around it.
    EXPECT_FALSE(plugins::CheckFile("main.lua", "\xFF", error));
    // An empty file is allowed.
    EXPECT_TRUE(plugins::CheckFile("main.lua", "", error));
}

// Each limit is tried at its last good value and one step beyond, so an off-by-one error shows on
// either side.
TEST(PluginPackages, PackageTextsAndTheirLimits) {
    const std::string description = kDescription;
    // The count includes plugin.json, so the loop starts at 1: many(200) gives plugin.json and
    // lib/f1.lua to lib/f199.lua.
    auto many = [&](size_t count) {
        std::vector<std::pair<std::string, std::string>> files{{"plugin.json", description}};
        for (size_t i = 1; i < count; ++i) files.emplace_back("lib/f" + std::to_string(i) + ".lua", "x");
        return files;
    };
    // Texts adding up to exactly 1 MiB, and one byte more.
    auto sized = [&](size_t total) {
        // The total is that of the contents alone; paths and JSON around them come on top and
        // don't count towards the limit. It must be at least the description's length, or the
        // subtraction wraps around.
        return std::vector<std::pair<std::string, std::string>>{{"plugin.json", description},
                                                                {"main.lua", std::string(total - description.size(), '-')}};
    };
    // A package text padded with blanks to an exact length.
    auto padded = [&](size_t length) {
        std::string text = PackageText({{"plugin.json", description}});
        // JSON allows blanks before the value, so the padded text stays valid and only its length
        // can make the reading fail. The length must not be below that of the unpadded text.
        return std::string(length - text.size(), ' ') + text;
    };
    // One message for a text that is too long, isn't JSON or has the wrong shape.
    const std::wstring unreadable = L"The plugin's package can't be read.";
    // Any format other than a plain 1 gets this message, also 1.0, "1" and none at all.
    const std::wstring newer = L"The plugin's package is in a newer form than this Orvane reads.";
    // Some rows also fix which check wins: with no format and no files the answer is the newer
    // form, not the missing plugin.json. A byte-order mark is refused before the package text but
    // accepted inside plugin.json. The 64 KiB rows pad the description with blanks, which leaves
    // its JSON valid.
    struct Case {
        const char* name;
        std::string text;
        std::wstring error;  // empty: reads
    } cases[] = {
        {"good", PackageText({{"main.lua", "print(1)\r\n"}, {"plugin.json", description}}), L""},
        {"exactly 3 MiB", padded(3 * 1024 * 1024), L""},
        {"3 MiB and one byte", padded(3 * 1024 * 1024 + 1), unreadable},
        {"format 2", PackageText({{"plugin.json", description}}, "2"), newer},
        {"format 1.0", PackageText({{"plugin.json", description}}, "1.0"), newer},
        {"format as text", PackageText({{"plugin.json", description}}, "\"1\""), newer},
        {"no format", R"({"files":{}})", newer},
        {"byte-order mark", "\xEF\xBB\xBF" + PackageText({{"plugin.json", description}}), unreadable},
        {"not JSON", "{", unreadable},
        {"not an object", "[]", unreadable},
        {"files not an object", R"({"format":1,"files":[]})", unreadable},
        {"a file not a string", R"({"format":1,"files":{"main.lua":1}})", unreadable},
        {"a path of kind none", PackageText({{"plugin.json", description}, {"main.js", "x"}}),
         ReplaceAll(kNoneMessage, L"{0}", L"main.js")},
        {"a text not UTF-8", PackageText({{"plugin.json", description}, {"main.lua", std::string("\0", 1)}}),
         L"main.lua isn't text in UTF-8, and a plugin has only text."},
        // A NUL in a name is shown, not where the message ends.
        {"a NUL in a name", PackageText({{"plugin.json", description}, {std::string("ma\0in.lua", 9), "x"}}),
         ReplaceAll(kNoneMessage, L"{0}", L"ma\\x00in.lua")},
        {"200 files", PackageText(many(200)), L""},
        {"201 files", PackageText(many(201)), L"A plugin has at most 200 files."},
        {"exactly 1 MiB of text", PackageText(sized(1024 * 1024)), L""},
        {"1 MiB and one byte", PackageText(sized(1024 * 1024 + 1)), L"A plugin's files are at most 1 MB together."},
        {"the same path in two cases", PackageText({{"plugin.json", description}, {"Main.lua", "a"}, {"main.lua", "b"}}),
         L"main.lua is in the plugin twice."},
        {"no plugin.json", PackageText({{"main.lua", "x"}}), L"The plugin has no plugin.json."},
        {"no files", PackageText({}), L"The plugin has no plugin.json."},
        {"plugin.json not JSON", PackageText({{"plugin.json", "{"}}), L"plugin.json can't be read."},
        {"plugin.json with a bad key", PackageText({{"plugin.json", R"({"id":"x"})"}}),
         L"plugin.json's \"id\" is missing or isn't what it should be."},
        {"plugin.json with a byte-order mark", PackageText({{"plugin.json", "\xEF\xBB\xBF" + description}}), L""},
        // The scan of installed plug-ins reads no more than 64 KiB of plugin.json.
        {"plugin.json of 65,536 bytes", PackageText({{"plugin.json", description + std::string(65536 - description.size(), ' ')}}), L""},
        {"plugin.json of 65,537 bytes", PackageText({{"plugin.json", description + std::string(65537 - description.size(), ' ')}}),
         L"The plugin's plugin.json is larger than 65536 bytes."},
    };
    for (const Case& c : cases) {
        plugins::Package out;
        // A mark that must survive a refused reading: the package is filled only when everything
        // has passed.
        out.manifest.id = "before";
        // An old message must be gone after a good reading, since the good rows expect an empty
        // error.
        std::wstring error = L"old";
        const bool ok = plugins::ReadPackageText(c.text, out, error);
        EXPECT_EQ(ok, c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        if (ok) EXPECT_EQ(out.manifest.id, "my-tool") << c.name;
        else EXPECT_EQ(out.manifest.id, "before") << c.name;
    }

    // Once checked, the files are in byte order of their paths: upper case before lower case.
    plugins::Package package;
    std::wstring error;
    ASSERT_TRUE(plugins::ReadPackageText(
        PackageText({{"main.lua", "m"}, {"plugin.json", description}, {"README.md", "r"}, {"lib/b.lua", "b"}, {"LICENSE", "l"}}),
        package, error));
    std::vector<std::string> paths;
    for (const auto& file : package.files) paths.push_back(file.first);
    // L (0x4C) and R (0x52) come before l (0x6C), so LICENSE and README.md stand ahead of
    // lib/b.lua. The order given in the package text doesn't matter.
    EXPECT_EQ(paths, (std::vector<std::string>{"LICENSE", "README.md", "lib/b.lua", "main.lua", "plugin.json"}));
}

// Two paths are in a package twice when the file system takes their names for one file: the folder's
// own answer decides here, whatever the system's table of upper case (NTFS has the final sigma as the
// Sigma, this system may not); then a table like the one NTFS writes stands in for the system's.
TEST(PluginPackages, PathsTheFileSystemTakesForOneAreTwice) {
    // Real files are made here, because only the folder can say which names it takes for one.
    testsupport::TempDir temp;
    // Both paths of a pair start with a folder name of three letters and a slash, which the
    // cutting of the names below relies on. The checks at the end take pairs 1, 2 and 7 by index,
    // so a new pair belongs at the end.
    struct Pair {
        const char* first;
        const char* second;
    } pairs[] = {
        {"lib/\xCF\x83.lua", "lib/\xCE\xA3.lua"},  // small sigma, capital Sigma
        {"lib/\xCF\x82.lua", "lib/\xCE\xA3.lua"},  // final sigma, capital Sigma
        {"lib/\xCF\x83.lua", "lib/\xCF\x82.lua"},  // small sigma, final sigma
        {"lib/\xC3\xA4.lua", "lib/\xC3\x84.lua"},
        {"Lib/Util.lua", "lib/UTIL.Lua"},
        {"lib/\xE2\x84\xAA.lua", "lib/k.lua"},  // the Kelvin sign
        {"lib/\xC4\xB1.lua", "lib/i.lua"},      // dotless i
        {"lib/\xC3\x9F.lua", "lib/ss.lua"},
    };
    // Reads a package with both paths and expects a refusal if they are one file. The message
    // names the path that comes later in the package text, even where its bytes sort first: CE A3
    // is below CF 82, yet pair 1 must report the capital Sigma.
    const auto check = [&](const Pair& pair, bool twice) {
        plugins::Package out;
        std::wstring error;
        const bool ok = plugins::ReadPackageText(
            PackageText({{"plugin.json", kDescription}, {pair.first, "a"}, {pair.second, "b"}}), out, error);
        EXPECT_EQ(ok, !twice);
        EXPECT_EQ(error, twice ? ToWide(pair.second) + L" is in the plugin twice." : L"");
    };
    for (size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE(pairs[i].second);
        // Each pair has its own folder. In a shared one, the search for the capital Sigma in pair
        // 1 could find the small sigma file of pair 0.
        const std::wstring folder = temp / std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        // Drops the four bytes of "lib/" or "Lib/", since the file is put straight into the pair's
        // folder.
        const auto name = [](const char* path) { return ToWide(std::string_view(path).substr(4)); };
        ASSERT_TRUE(WriteWholeFile(folder + L"\\" + name(pairs[i].first), "a"));
        // Only the first name was written. If the second is found as well, the file system takes
        // the two for one, and the package must be refused; otherwise it must be read.
        check(pairs[i], FileExists(folder + L"\\" + name(pairs[i].second)));
    }

    plugins::SetUpcaseForTests([](std::wstring_view text) {
        std::wstring upper(text);
        for (wchar_t& c : upper) {
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
            // Final sigma (03C2) and small sigma (03C3) both become Sigma (03A3), which makes
            // pairs 1 and 2 collide on any system.
            if (c == 0x03C2 || c == 0x03C3) c = 0x03A3;
        }
        return upper;
    });
    check(pairs[1], true);
    check(pairs[2], true);
    check(pairs[7], false);
    // The table is shared by the whole process, so it has to be taken out before other tests run.
    // The checks above use EXPECT and not ASSERT, so a failure there doesn't skip this line.
    plugins::SetUpcaseForTests(nullptr);
}

// The count goes by the paths alone. Only a main.lua at the top, in any case, counts as code;
// lib/main.lua and other.lua don't. README.md and themes/x/y.ini add nothing.
TEST(PluginPackages, CountContents) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        plugins::Contents contents;
    } cases[] = {
        {"main.lua", {"plugin.json", "main.lua"}, {true, 0, 0, 0}},
        {"MAIN.LUA", {"MAIN.LUA"}, {true, 0, 0, 0}},
        {"only lib/main.lua", {"lib/main.lua", "other.lua"}, {false, 0, 0, 0}},
        {"themes, clips, templates", {"themes/a.ini", "themes/b.ini", "clips/c.clips", "templates/t", "templates/u.txt",
                                      "README.md", "themes/x/y.ini"}, {false, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        plugins::Package package;
        // The files are put in directly, past the checks of a reading, so a path that a reading
        // refuses can be counted too.
        for (const std::string& path : c.paths) package.files.emplace_back(path, "");
        const plugins::Contents got = plugins::CountContents(package);
        EXPECT_EQ(got.code, c.contents.code) << c.name;
        EXPECT_EQ(got.themes, c.contents.themes) << c.name;
        EXPECT_EQ(got.clips, c.contents.clips) << c.name;
        EXPECT_EQ(got.templates, c.contents.templates) << c.name;
    }
}

namespace {
// The folder that ProbeLink reports as a link; empty means none.
std::wstring linkedPath;
// This adds to the real link check and doesn't replace it: when a real junction could be made,
// linkedPath stays empty and this answers false, yet the folder must still be refused.
bool ProbeLink(const std::wstring& path) {
    return !linkedPath.empty() && EqualsNoCase(path, linkedPath);
}
}  // namespace

TEST(PluginFoldersOnDisk, ReadPackageFolder) {
    testsupport::TempDir dir;
    const std::wstring root = dir / L"tool";
    // Writes a file below root, given with backslashes. Missing folders are made on the way, root
    // too after it was removed. A failing ASSERT leaves only this lambda, and the test goes on.
    auto put = [&](const std::wstring& relative, const std::string& text) {
        const std::wstring path = root + L"\\" + relative;
        EnsureFolder(ParentFolder(path));
        ASSERT_TRUE(WriteWholeFile(path, text));
    };
    put(L"plugin.json", kDescription);
    put(L"main.lua", "print('hi')\r\n");
    put(L"lib\\a\\b\\deep.lua", "return 1\n");
    put(L"themes\\dark.ini", "[x]\n");
    // Names that start with a dot are passed over without an error, as the list below shows. Other
    // files that don't belong, such as lib\x.js, make the whole reading fail.
    put(L".git\\config", "not a plug-in file");
    put(L".editorconfig", "root = true");

    plugins::Package package;
    std::wstring error;
    ASSERT_TRUE(plugins::ReadPackageFolder(root, package, error)) << ToUtf8(error);
    std::vector<std::string> paths;
    for (const auto& file : package.files) paths.push_back(file.first);
    // The paths come back with forward slashes and in byte order, whatever order the folder lists
    // them in.
    EXPECT_EQ(paths, (std::vector<std::string>{"lib/a/b/deep.lua", "main.lua", "plugin.json", "themes/dark.ini"}));
    EXPECT_EQ(package.manifest.id, "my-tool");
    // Entry 1 is main.lua in that order. The CR LF must come back unchanged.
    EXPECT_EQ(package.files[1].second, "print('hi')\r\n");

    // Each case adds one fault to a good folder. In "over 1 MiB", big.lua alone fills the limit
    // exactly, and plugin.json and main.lua carry the sum over it.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::wstring error;
    } cases[] = {
        {"a fourth level", [&] { put(L"lib\\a\\b\\c\\x.lua", "x"); },
         root + L"\\lib\\a\\b\\c is in too many folders for a plugin."},
        {"a file of kind none", [&] { put(L"lib\\x.js", "x"); }, ReplaceAll(kNoneMessage, L"{0}", L"lib/x.js")},
        {"not UTF-8", [&] { put(L"bad.lua", "\xFF"); }, L"bad.lua isn't text in UTF-8, and a plugin has only text."},
        {"over 1 MiB", [&] { put(L"big.lua", std::string(1024 * 1024, 'x')); },
         L"A plugin's files are at most 1 MB together."},
        {"a link", [&] {
             EnsureFolder(dir / L"elsewhere");
             // Where no junction can be made, a plain folder takes its place and ProbeLink calls
             // it a link, so the case runs either way.
             if (!testlinks::MakeJunction(root + L"\\linked", dir / L"elsewhere")) {
                 EnsureFolder(root + L"\\linked");
                 linkedPath = root + L"\\linked";
             }
         },
         root + L"\\linked is a link, and a plugin has only its own files."},
    };
    plugins::SetLinkProbeForTests(ProbeLink);
    for (const Case& c : cases) {
        // Every case starts from an empty root. Otherwise the folder lib\a\b\c of the first case
        // would still be there and could decide the later ones.
        testsupport::TempDir::RemoveTree(root);
        put(L"plugin.json", kDescription);
        put(L"main.lua", "x");
        // Must come before make, which may set it again.
        linkedPath.clear();
        c.make();
        plugins::Package untouched;
        error.clear();
        EXPECT_FALSE(plugins::ReadPackageFolder(root, untouched, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // A refused folder leaves nothing half read in the package.
        EXPECT_TRUE(untouched.files.empty()) << c.name;
    }
    plugins::SetLinkProbeForTests(nullptr);
    linkedPath.clear();

    // 200 files are read, the 201st refused.
    testsupport::TempDir::RemoveTree(root);
    put(L"plugin.json", kDescription);
    // plugin.json is the first file, so 199 more make 200.
    for (int i = 1; i < 200; ++i) put(L"f" + std::to_wstring(i) + L".lua", "x");
    EXPECT_TRUE(plugins::ReadPackageFolder(root, package, error)) << ToUtf8(error);
    // The package still held the four files of the first reading; 200 and not 204 shows that a
    // reading replaces the list.
    EXPECT_EQ(package.files.size(), 200u);
    put(L"f200.lua", "x");
    EXPECT_FALSE(plugins::ReadPackageFolder(root, package, error));
    EXPECT_EQ(error, L"A plugin has at most 200 files.");

    EXPECT_FALSE(plugins::ReadPackageFolder(dir / L"missing", package, error));
    EXPECT_EQ(error, dir / L"missing" + L" isn't a folder.");
    // A path that exists but is a file gets the same message as a missing one.
    EXPECT_FALSE(plugins::ReadPackageFolder(root + L"\\main.lua", package, error));
    EXPECT_EQ(error, root + L"\\main.lua isn't a folder.");

    // ReadSmallFile: whole, or nothing above the limit.
    std::string bytes;
    EXPECT_TRUE(plugins::ReadSmallFile(root + L"\\plugin.json", bytes, 1000));
    EXPECT_EQ(bytes, kDescription);
    // The file is longer than 10 bytes, so it is refused and not cut off at the limit.
    EXPECT_FALSE(plugins::ReadSmallFile(root + L"\\plugin.json", bytes, 10));
    EXPECT_FALSE(plugins::ReadSmallFile(root + L"\\nothing", bytes, 1000));
}
