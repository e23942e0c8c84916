// Installed plug-ins on disk: the scan of the plugins folder, installing by swapping whole folders,
// removing, and deleting trees without entering links.
#include "plugins/Installed.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "plugins/LinkSupport.h"
#include "plugins/PluginPackage.h"
#include "support/TestSupport.h"

namespace {

// Runs the scan, installation, removal and tree deletion against real folders in a temporary
// directory and compares records, error texts, names and bytes with exact expectations. The
// helpers write, read and list files, build packages that have passed CheckPackage, and keep a
// file open from a second process. A test makes its own TempDir, so it does not depend on folders
// another test left. Inside a test the order of steps matters: the installation test keeps one
// plugins folder, and a step starts from what the step before left there. The link probe's path is
// shared at file level, and the removal test must reset it after use.
std::string Description(const std::string& id, const std::string& version = "1.0") {
    return R"({"id":")" + id + R"(","name":"N )" + id + R"(","version":")" + version + R"(","orvane":"1.0"})";
}

// Parent folders are made first, so a test can name a file several levels down in one call. A
// failed ASSERT leaves only this helper; the calling test carries on.
void Put(const std::wstring& path, const std::string& text) {
    EnsureFolder(ParentFolder(path));
    ASSERT_TRUE(WriteWholeFile(path, text)) << ToUtf8(path);
}

// EXPECT is used because gtest's ASSERT macros need a function that returns void. A failed read is
// recorded, and the caller still gets a string to compare.
std::string Read(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << ToUtf8(path);
    return bytes;
}

// The names in a folder, sorted.
std::vector<std::wstring> Names(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    // A missing folder gives the same empty list as an empty one.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) names.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    // The order of FindFirstFileW depends on the file system, so sorting is what lets the tests
    // compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the files are set here. A test that wants Install to fail while writing changes the package
// after this check, since a file that is not allowed would be refused by it.
plugins::Package Checked(std::vector<std::pair<std::string, std::string>> files) {
    plugins::Package package;
    package.files = std::move(files);
    std::wstring error;
    EXPECT_TRUE(plugins::CheckPackage(package, error)) << ToUtf8(error);
    return package;
}

// A second program holding a file open with no sharing, until the end of the scope.
class HeldFile {
public:
    HeldFile(const std::wstring& path, const std::wstring& signal) : signal_(signal) {
        const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"filelock.exe");
        started_ = child_.Start(helper, L"\"" + path + L"\" \"" + signal + L"\"", testsupport::TestBinFolder());
        // Waits for the signal file for up to 300 x 50 ms, about 15 seconds. Waiting on the
        // process instead of sleeping also ends the loop at once when the helper exits early.
        for (int i = 0; started_ && i < 300 && !FileExists(signal); ++i)
            if (WaitForSingleObject(child_.pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    // Deleting the signal ends the hold, and the wait of up to 10 seconds lets the helper exit.
    // Without it the file could still be open when the code after the scope deletes it.
    ~HeldFile() {
        DeleteFileW(signal_.c_str());
        if (child_.pi.hProcess) WaitForSingleObject(child_.pi.hProcess, 10000);
    }
    // Tests must assert this before relying on the hold, because the constructor reports neither a
    // failed start nor a timeout.
    bool Holding() const { return started_ && FileExists(signal_); }

private:
    std::wstring signal_;
    testsupport::Child child_;
    bool started_ = false;
};

// The path ProbeLink reports as a link, compared without regard to case. While it is empty no path
// counts as one.
std::wstring probedLink;
bool ProbeLink(const std::wstring& path) {
    return !probedLink.empty() && EqualsNoCase(path, probedLink);
}

}  // namespace

TEST(InstalledScan, RecordsOfThePluginsFolder) {
    testsupport::TempDir dir;
    const std::wstring root = dir.Path();
    // Folder and id differ only in case, which the scan accepts. The record keeps the folder's own
    // spelling.
    Put(root + L"\\MyPlugin\\plugin.json", Description("myplugin"));
    Put(root + L"\\MyPlugin\\main.lua", "x");
    Put(root + L"\\MyPlugin\\themes\\a.ini", "");
    Put(root + L"\\MyPlugin\\themes\\.hidden.ini", "");
    // A folder whose name matches *.ini. Neither it nor the dot file above is counted, which
    // leaves a.ini and a count of 1.
    EnsureFolder(root + L"\\MyPlugin\\themes\\old.ini");
    Put(root + L"\\MyPlugin\\clips\\c.clips", "");
    Put(root + L"\\MyPlugin\\clips\\c.txt", "");
    // Templates count with or without an extension, so these two give 2, while of the two files in
    // clips only c.clips counts.
    Put(root + L"\\MyPlugin\\templates\\letter", "");
    Put(root + L"\\MyPlugin\\templates\\memo.txt", "");
    Put(root + L"\\my-tool\\plugin.json", Description("my-tools"));
    EnsureFolder(root + L"\\no-desc");
    // Spaces after the JSON keep it valid, so size alone decides: 65537 bytes are refused here and
    // 65536 are read in the next folder.
    Put(root + L"\\big\\plugin.json", Description("big") + std::string(65537 - Description("big").size(), ' '));
    Put(root + L"\\fits\\plugin.json", Description("fits") + std::string(65536 - Description("fits").size(), ' '));
    Put(root + L"\\broken\\plugin.json", "{");
    Put(root + L"\\badkey\\plugin.json", R"({"id":"badkey"})");
    Put(root + L"\\dir-main\\plugin.json", Description("dir-main"));
    // A folder named main.lua is not code, so this record expects code to be false and no error.
    EnsureFolder(root + L"\\dir-main\\main.lua");
    Put(root + L"\\x_y\\plugin.json", Description("xy"));
    // Folders starting with a dot give no record, although these two hold a valid description. The
    // plain file below gives none either.
    Put(root + L"\\.x.new\\plugin.json", Description("x"));
    Put(root + L"\\.git\\plugin.json", Description("git"));
    Put(root + L"\\file.txt", "");

    const std::vector<plugins::Installed> records = plugins::Scan(root);
    // Records are compared by position, so their order is tested too: my-tool comes before
    // myplugin because '-' sorts before 'p'. A record with an error takes its id and name from the
    // folder, as my-tool does although its description says my-tools.
    struct Expect {
        std::string id;
        std::wstring name, folderName;
        bool code;
        int themes, clips, templates;
        std::wstring error;
    } expected[] = {
        {"badkey", L"badkey", L"badkey", false, 0, 0, 0, L"plugin.json's \"name\" is missing or isn't what it should be."},
        {"big", L"big", L"big", false, 0, 0, 0, L"Its plugin.json can't be read."},
        {"broken", L"broken", L"broken", false, 0, 0, 0, L"plugin.json can't be read."},
        {"dir-main", L"N dir-main", L"dir-main", false, 0, 0, 0, L""},
        {"fits", L"N fits", L"fits", false, 0, 0, 0, L""},
        {"my-tool", L"my-tool", L"my-tool", false, 0, 0, 0,
         L"Its folder is named my-tool, and its plugin.json says it is my-tools."},
        {"myplugin", L"N myplugin", L"MyPlugin", true, 1, 1, 2, L""},
        {"no-desc", L"no-desc", L"no-desc", false, 0, 0, 0, L"Its plugin.json can't be read."},
        {"x_y", L"x_y", L"x_y", false, 0, 0, 0, L"Its folder is named x_y, and its plugin.json says it is xy."},
    };
    // Stops here on a different count, since the loop would otherwise read past the end of
    // expected.
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        const plugins::Installed& r = records[i];
        const Expect& e = expected[i];
        EXPECT_EQ(r.manifest.id, e.id);
        EXPECT_EQ(r.manifest.name, e.name) << e.id;
        EXPECT_EQ(r.folder, root + L"\\" + e.folderName) << e.id;
        EXPECT_EQ(r.code, e.code) << e.id;
        EXPECT_EQ(r.themes, e.themes) << e.id;
        EXPECT_EQ(r.clips, e.clips) << e.id;
        EXPECT_EQ(r.templates, e.templates) << e.id;
        EXPECT_EQ(r.error, e.error) << e.id;
    }
    EXPECT_TRUE(plugins::Scan(dir / L"missing").empty());
    EXPECT_EQ(plugins::CountFiles(root + L"\\MyPlugin\\themes", L"*.ini"), 1);
    EXPECT_EQ(plugins::CountFiles(dir / L"missing", L"*"), 0);
}

TEST(InstalledInstall, WritesSwapsAndRecovers) {
    testsupport::TempDir dir;
    const std::wstring root = dir / L"plugins";  // made by the first installation
    // Mixes CRLF, a lone LF and a two-byte UTF-8 character, so a line-end conversion or
    // re-encoding would change the bytes read back.
    const std::string crlf = "line 1\r\nline 2\n\xC3\xBC\r\n";
    plugins::Package first = Checked({{"plugin.json", Description("tool")},
                                      {"main.lua", crlf},
                                      {"lib/a/x.lua", "return 1"},
                                      {"themes/dark.ini", "[Dark]\n"},
                                      {"README.md", "old readme"}});
    std::wstring error;
    ASSERT_TRUE(plugins::Install(first, root, error)) << ToUtf8(error);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(Read(root + L"\\tool\\main.lua"), crlf);  // exact bytes, no mark added
    EXPECT_EQ(Read(root + L"\\tool\\lib\\a\\x.lua"), "return 1");
    EXPECT_TRUE(FolderExists(root + L"\\tool\\lib\\a"));
    EXPECT_EQ(Names(root), (std::vector<std::wstring>{L"tool"}));

    // Over the installed copy: only the new copy stays, no working folder.
    plugins::Package second = Checked({{"plugin.json", Description("tool", "2.0")}, {"main.lua", "new"}});
    ASSERT_TRUE(plugins::Install(second, root, error)) << ToUtf8(error);
    EXPECT_EQ(Names(root), (std::vector<std::wstring>{L"tool"}));
    // README.md, lib and themes came with the first package only. Their absence shows that the
    // folder was replaced and not written over.
    EXPECT_EQ(Names(root + L"\\tool"), (std::vector<std::wstring>{L"main.lua", L"plugin.json"}));
    EXPECT_EQ(Read(root + L"\\tool\\main.lua"), "new");

    // The installed copy cannot be moved aside: a leftover old copy stays because another program holds a
    // file in it open (Wine renames a folder even while a file in it is open, so the hold is put there).
    // The installation fails and leaves the installed copy as it was, with no working folder.
    Put(root + L"\\.tool.old\\held.lua", "held");
    {
        HeldFile held(root + L"\\.tool.old\\held.lua", dir / L"held.signal");
        ASSERT_TRUE(held.Holding());
        // Installs the first package again because its main.lua differs from the installed "new",
        // so a partial swap would show in the checks below.
        EXPECT_FALSE(plugins::Install(first, root, error));
        EXPECT_EQ(error, L"The plugin couldn't be saved in " + root + L"\\tool.");
        EXPECT_EQ(Names(root), (std::vector<std::wstring>{L".tool.old", L"tool"}));
    }
    EXPECT_EQ(Read(root + L"\\tool\\main.lua"), "new");
    EXPECT_EQ(Names(root + L"\\tool"), (std::vector<std::wstring>{L"main.lua", L"plugin.json"}));
    // The name must be free again, or the move below would fail.
    ASSERT_TRUE(plugins::DeleteTree(root + L"\\.tool.old"));

    // An earlier installation could not move the old copy back: it is put back, not deleted, before the
    // next installation of the same id starts.
    ASSERT_TRUE(MoveFileW((root + L"\\tool").c_str(), (root + L"\\.tool.old").c_str()));
    Put(root + L"\\.tool.new\\junk.lua", "left over");
    plugins::Package bad = first;
    bad.files.emplace_back("main.js", "not allowed");  // not checked, so the writing fails
    EXPECT_FALSE(plugins::Install(bad, root, error));
    // Both working folders are gone even though this installation failed, and the file read next
    // is the version put back.
    EXPECT_EQ(Names(root), (std::vector<std::wstring>{L"tool"}));
    EXPECT_EQ(Read(root + L"\\tool\\main.lua"), "new");

    // An id against the rule touches nothing.
    plugins::Package wrong = second;
    // Seen from the plugins folder this id leads to dir\x, so the checks below look in the parent
    // folder as well.
    wrong.manifest.id = "../x";
    EXPECT_FALSE(plugins::Install(wrong, root, error));
    EXPECT_EQ(error, L"The plugin couldn't be saved in " + root + L"\\../x.");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::wstring>{L"plugins"}));
    EXPECT_FALSE(FolderExists(dir / L"x"));
}

TEST(InstalledRemove, RemovesAndDeletesTreesWithoutEnteringLinks) {
    testsupport::TempDir dir;
    const std::wstring root = dir / L"plugins";
    Put(root + L"\\tool\\main.lua", "x");
    Put(root + L"\\tool\\lib\\a.lua", "x");
    // DeleteFileW refuses a read-only file, so the removal succeeds only if the attribute is dealt
    // with first.
    SetFileAttributesW((root + L"\\tool\\lib\\a.lua").c_str(), FILE_ATTRIBUTE_READONLY);
    Put(root + L"\\.tool.removed\\old.lua", "left over");
    Put(dir / L"x\\keep.txt", "keep");

    std::wstring error;
    struct Case {
        std::string id;
        bool ok;
    } cases[] = {{"tool", true}, {"tool", true}, {"missing", true}, {"../x", false}, {"Tool", false}};
    for (const Case& c : cases) {
        error.clear();
        EXPECT_EQ(plugins::Remove(root, c.id, error), c.ok) << c.id;
        EXPECT_EQ(error, c.ok ? L"" : L"The plugin couldn't be removed from " + root + L"\\" + ToWide(c.id) + L".") << c.id;
    }
    // Also covers the leftover .tool.removed folder, which must go along with the plug-in.
    EXPECT_TRUE(Names(root).empty());
    EXPECT_EQ(Read(dir / L"x\\keep.txt"), "keep");

    // A tree holding a link to another folder: the link goes, the other folder's files stay.
    Put(dir / L"other\\precious.txt", "keep me");
    Put(dir / L"tree\\a.txt", "a");
    const bool junction = testlinks::MakeJunction(dir / L"tree\\link", dir / L"other");
    if (!junction) {
        // Without junctions here, a folder that the link probe marks stands in for one: it is not entered,
        // so its files stay, and removing the non-empty folder fails.
        Put(dir / L"tree\\link\\inside.txt", "not entered");
        probedLink = dir / L"tree\\link";
        plugins::SetLinkProbeForTests(ProbeLink);
        EXPECT_FALSE(plugins::DeleteTree(dir / L"tree\\link"));
        EXPECT_EQ(Read(dir / L"tree\\link\\inside.txt"), "not entered");
        // The probe stays set until it is reset, so it must go before the deletions below and
        // before other tests.
        plugins::SetLinkProbeForTests(nullptr);
        probedLink.clear();
    } else {
        EXPECT_TRUE(plugins::DeleteTree(dir / L"tree"));
        EXPECT_FALSE(FolderExists(dir / L"tree"));
    }
    EXPECT_EQ(Read(dir / L"other\\precious.txt"), "keep me");

    // A path that does not exist counts as deleted, even when its parent is missing too.
    EXPECT_TRUE(plugins::DeleteTree(dir / L"never"));
    EXPECT_TRUE(plugins::DeleteTree(dir / L"never\\deeper"));
    Put(dir / L"file.txt", "x");
    SetFileAttributesW((dir / L"file.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // DeleteTree also takes a single file, here a read-only one.
    EXPECT_TRUE(plugins::DeleteTree(dir / L"file.txt"));
    EXPECT_FALSE(FileExists(dir / L"file.txt"));
}
