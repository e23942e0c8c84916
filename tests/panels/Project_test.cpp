// Projects apart from any window: the ".ovproj" file written and read, the names and filters of the
// tree, and folders listed and walked on disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "panels/Project.h"
#include "support/HeldMemory.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

// The ASSERT macros need a void function and leave only that function, so a failed write is
// recorded here while the calling test carries on. The parent folder is made first, which lets
// tests name files in subfolders that do not exist yet.
void Write(const std::wstring& path, const std::string& bytes) {
    EnsureFolder(ParentFolder(path));
    ASSERT_TRUE(WriteWholeFile(path, bytes)) << ToUtf8(path);
}

// The outcome of the read is not checked here, so a file that cannot be read shows up only as a
// mismatch in the caller's comparison.
std::string Read(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The tree in one line: kinds as words, paths below the folder written relative to it.
std::wstring Dump(const Node& node, const std::wstring& folder) {
    // The prefix ends in a backslash so that a sibling sharing the start of the name is not cut:
    // with the folder "C:\site", "C:\site\a.txt" becomes "a.txt" while "C:\site2\a.txt" stays
    // whole. Paths outside the folder are shown in full.
    auto shown = [&](const std::wstring& path) {
        const std::wstring prefix = folder + L"\\";
        return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    };
    std::wstring out;
    for (const auto& child : node.children) {
        if (!out.empty()) out += L", ";
        // Every comparison of dumps thereby checks the back links too: one child with a wrong
        // parent adds text that no expected string contains.
        if (child->parent != &node) out += L"(bad parent)";
        switch (child->kind) {
            case NodeKind::VirtualFolder: out += L"folder " + child->name + L" [" + Dump(*child, folder) + L"]"; break;
            case NodeKind::File: out += L"file " + shown(child->path); break;
            case NodeKind::MagicFolder:
                out += L"magic " + shown(child->path) + L"|" + child->filter + L"|" + child->name;
                break;
            // Kinds that the project file does not store end up here, so a panel-made node that
            // slipped into a saved file would show as "?" in the dump of the loaded tree.
            default: out += L"?";
        }
    }
    return out;
}

// ---- The project file ----

TEST(ProjectFile, TheExampleIsWrittenByteForByteAndReadsBack) {
    TempDir temp;
    const std::wstring folder = temp / L"site";
    EnsureFolder(folder);
    const std::wstring path = folder + L"\\Website.ovproj";
    // What the file held before is not carried over.
    Write(path, "; a comment\r\n[Other]\r\nKey=1\r\n[Project]\r\nName=Old\r\nColour=red\r\n");

    // The arguments of MakeNode are the kind, the name, the path and the filter. Append hands back
    // a plain pointer to the new child, which the tree goes on owning.
    auto root = MakeNode(NodeKind::Root, L"Website");
    Node* pages = root->Append(MakeNode(NodeKind::VirtualFolder, L"Pages"));
    pages->Append(MakeNode(NodeKind::File, {}, folder + L"\\pages\\index.html"));
    root->Append(MakeNode(NodeKind::MagicFolder, L"Shared", temp / L"shared", L"*.css"));
    root->Append(MakeNode(NodeKind::File, {}, L"D:\\notes\\plan.txt"));
    ASSERT_TRUE(SaveProject(*root, path));
    // Items are numbered in one run through all levels, and a folder is closed by its own "end"
    // line, here Item2. Paths are written relative to the project's folder, with ".." where
    // needed, and stay absolute when they are on another drive. A magic line holds path, filter
    // and name in that order.
    EXPECT_EQ(Read(path),
              "[Project]\r\nName=Website\r\nVersion=1\r\n\r\n"
              "[Items]\r\nItem0=folder|Pages\r\nItem1=file|pages\\index.html\r\nItem2=end\r\n"
              "Item3=magic|..\\shared|*.css|Shared\r\nItem4=file|D:\\notes\\plan.txt\r\n\r\n");
    // The save must not leave a ".tmp" neighbour behind once it has succeeded.
    EXPECT_FALSE(FileExists(path + L".tmp"));

    auto back = LoadProject(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, NodeKind::Root);
    EXPECT_EQ(back->name, L"Website");
    EXPECT_EQ(Dump(*back, folder), Dump(*root, folder));
    // "..\shared" has to come back as an absolute path with the dots folded away, since nodes hold
    // full paths and the relative form exists only in the file.
    EXPECT_EQ(back->children[1]->path, temp / L"shared");

    // Moved with everything below its folder, the project keeps its items; the other drive stays.
    const std::wstring moved = temp / L"moved";
    // The new folder has the same parent as the old one, so "..\shared" still leads to the same
    // place, while "pages\index.html" now resolves below the new folder.
    ASSERT_TRUE(MoveFileW(folder.c_str(), moved.c_str()));
    auto again = LoadProject(moved + L"\\Website.ovproj");
    ASSERT_TRUE(again);
    EXPECT_EQ(Dump(*again, moved), L"folder Pages [file pages\\index.html], magic " + temp.Path() +
                                       L"\\shared|*.css|Shared, file D:\\notes\\plan.txt");
}

TEST(ProjectFile, RoundTripsKeepKindsNamesFiltersAndOrder) {
    TempDir temp;
    const std::wstring path = temp / L"p.ovproj";
    // The equals sign, semicolon and hash inside the name must survive: the value runs from the
    // first "=" to the end of the line, and nothing in it starts a comment.
    auto root = MakeNode(NodeKind::Root, L"Nested = name; with # signs");
    Node* a = root->Append(MakeNode(NodeKind::VirtualFolder, L"A"));
    Node* b = a->Append(MakeNode(NodeKind::VirtualFolder, L"B"));
    b->Append(MakeNode(NodeKind::File, {}, temp / L"deep\\x.txt"));
    a->Append(MakeNode(NodeKind::VirtualFolder, L"Empty"));
    // A magic folder without a name and, further down, one without a filter check that empty
    // fields keep their place: they come back as "src|*.cpp;!*.bak|" and "D:\||Label".
    a->Append(MakeNode(NodeKind::MagicFolder, {}, temp / L"src", L"*.cpp;!*.bak"));
    root->Append(MakeNode(NodeKind::File, {}, temp / L"p.ovproj"));
    root->Append(MakeNode(NodeKind::MagicFolder, L"Label", L"D:\\", {}));
    // Panel-made nodes are never stored.
    root->Append(MakeNode(NodeKind::DiskFile, {}, temp / L"disk.txt"));
    // The item numbers can be counted off: A is 0, B is 1, x.txt is 2, the end of B is 3, Empty
    // and its end are 4 and 5, the magic folder is 6 and the end of A is 7. The file in the
    // project folder is therefore Item8, as checked below.
    ASSERT_TRUE(SaveProject(*root, path));
    auto back = LoadProject(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, root->name);
    EXPECT_EQ(Dump(*back, temp.Path()),
              L"folder A [folder B [file deep\\x.txt], folder Empty [], magic src|*.cpp;!*.bak|], file p.ovproj, "
              L"magic D:\\||Label");
    // The file in the project folder is stored as its bare name.
    EXPECT_NE(Read(path).find("Item8=file|p.ovproj\r\n"), std::string::npos) << Read(path);

    // No items: the [Project] section alone, and an empty project again.
    auto empty = MakeNode(NodeKind::Root, L"Nothing");
    // This goes over the file just filled with items, so the exact text expected next also proves
    // that none of the old lines stay.
    ASSERT_TRUE(SaveProject(*empty, path));
    EXPECT_EQ(Read(path), "[Project]\r\nName=Nothing\r\nVersion=1\r\n\r\n");
    back = LoadProject(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, L"Nothing");
    EXPECT_TRUE(back->children.empty());
}

// A project another program changed on disk while the program had it open (a pull brought an item, a
// folder got a file) keeps those changes when the program saves its own: each side's items are merged.
TEST(ProjectFile, WhatAnotherProgramChangedMeanwhileIsMergedItemByItem) {
    TempDir temp;
    const std::wstring path = temp / L"work.ovproj";
    Write(path, "[Project]\r\nName=Work\r\nVersion=1\r\n\r\n[Items]\r\nItem0=file|a.txt\r\n"
                "Item1=folder|Src\r\nItem2=file|src\\b.cpp\r\nItem3=end\r\n");
    std::unique_ptr<Node> root = LoadProject(path);
    ASSERT_TRUE(root);
    // The entries have to be taken before the tree is edited. They are the common starting point
    // against which both this run's edits and the other program's changes are told apart.
    KeptEntries asRead = ProjectEntries(*root, path);
    // Another program, meanwhile: an item in the folder and one at the end.
    Write(path, "[Project]\r\nName=Work\r\nVersion=1\r\n\r\n[Items]\r\nItem0=file|a.txt\r\n"
                "Item1=folder|Src\r\nItem2=file|src\\b.cpp\r\nItem3=file|src\\pulled.cpp\r\nItem4=end\r\n"
                "Item5=file|notes.md\r\n");
    // This run: a.txt removed, d.txt added in the folder.
    root->Remove(root->children[0].get());
    // With a.txt removed, Src has moved up to index 0, so this adds to the folder.
    root->children[0]->Append(MakeNode(NodeKind::File, {}, temp / L"src\\d.cpp"));
    std::unique_ptr<Node> merged;
    // The merge keeps both sides' edits. a.txt stays removed although the file on disk still lists
    // it, pulled.cpp and notes.md are taken over from disk, and d.cpp is added. Within Src, this
    // run's new item comes before the other program's.
    ASSERT_EQ(SaveProjectMerging(*root, path, asRead, merged), KeptWrite::Written);
    ASSERT_TRUE(merged) << "the tree takes what the file holds now";
    const std::wstring both = L"folder Src [file src\\b.cpp, file src\\d.cpp, file src\\pulled.cpp], file notes.md";
    EXPECT_EQ(Dump(*merged, temp.Path()), both);
    auto back = LoadProject(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(*back, temp.Path()), both);
    EXPECT_EQ(back->name, L"Work");

    // Saved again with nothing changed on disk: written as it stands, nothing to merge.
    std::unique_ptr<Node> again;
    // The same asRead goes into the second save without a new call to ProjectEntries. The file
    // still holds what the first save wrote, so no merged tree is handed back and the caller keeps
    // the one it has.
    merged->children[0]->Append(MakeNode(NodeKind::File, {}, temp / L"src\\e.cpp"));
    ASSERT_EQ(SaveProjectMerging(*merged, path, asRead, again), KeptWrite::Written);
    EXPECT_FALSE(again);
    EXPECT_NE(Read(path).find("file|src\\e.cpp"), std::string::npos);
}

TEST(ProjectFile, MalformedContentStillOpens) {
    // The tree column is written in the form Dump produces, with an empty string for a project
    // without items.
    struct Case {
        const char* name;
        const wchar_t* file;
        const char* content;
        const wchar_t* projectName;
        const wchar_t* tree;
    };
    // Without a Name key the project is called after its file, less the last extension:
    // "My.Project.ovproj" gives "My.Project". A Name that is present but empty stays empty. A
    // skipped item still uses up its number, so reading goes on past it, whereas a missing number
    // ends the list. In the row with shuffled numbers, 0 is a.txt, 1 opens B, 2 is c.txt, 3 closes
    // B and 4 is d.txt; the second lines for 0 and 2 are dropped, and the second items section
    // continues the first.
    const Case cases[] = {
        {"no sections at all", L"My.Project.ovproj", "Item0=file|a.txt\r\n", L"My.Project", L""},
        {"not an INI document", L"junk.ovproj", "\x01\x02 binary\xff\xfe stuff\n\n===\n[", L"junk", L""},
        {"an empty file", L"empty.ovproj", "", L"empty", L""},
        {"name present but empty", L"x.ovproj", "[Project]\r\nName=\r\n", L"", L""},
        {"the first Project section names it", L"x.ovproj",
         "[project]\r\nNAME=First\r\n[Project]\r\nName=Second\r\n", L"First", L""},
        {"a byte-order mark, comments and blank lines", L"x.ovproj",
         "\xEF\xBB\xBF; note\r\n[Project]\r\n# more\r\nName=N\r\n\r\n[Items]\r\nItem0=file|a.txt\r\n", L"N",
         L"file a.txt"},
        {"a gap in the numbering stops the list", L"x.ovproj",
         "[Items]\r\nItem0=file|a.txt\r\nItem2=file|c.txt\r\n", L"x", L"file a.txt"},
        {"keys in any case", L"x.ovproj", "[ITEMS]\r\nitem0=file|a.txt\r\nITEM1=file|b.txt\r\n", L"x",
         L"file a.txt, file b.txt"},
        {"type words keep their case; unknown types and one field are skipped", L"x.ovproj",
         "[Items]\r\nItem0=File|a.txt\r\nItem1=Folder|F\r\nItem2=thing|t\r\nItem3=file\r\nItem4=folder\r\n"
         "Item5=\r\nItem6=file|b.txt|extra|fields\r\n",
         L"x", L"file b.txt"},
        {"an end at the top is ignored", L"x.ovproj",
         "[Items]\r\nItem0=end\r\nItem1=folder|A\r\nItem2=end\r\nItem3=end\r\nItem4=file|a.txt\r\n", L"x",
         L"folder A [], file a.txt"},
        {"an unclosed folder takes every later item", L"x.ovproj",
         "[Items]\r\nItem0=folder|A\r\nItem1=file|a.txt\r\nItem2=magic|m\r\nItem3=folder|B\r\nItem4=file|b.txt\r\n",
         L"x", L"folder A [file a.txt, magic m||, folder B [file b.txt]]"},
        {"a magic folder of two fields", L"x.ovproj", "[Items]\r\nItem0=magic|C:\\src\r\n", L"x",
         L"magic C:\\src||"},
        {"items in the order of their numbers, the first line of a number counts", L"x.ovproj",
         "[Items]\r\nItem2=file|c.txt\r\nItem1=folder|B\r\nItem2=file|z.txt\r\nItem0=file|a.txt\r\n"
         "Item0=file|y.txt\r\n[Project]\r\nName=N\r\n[items]\r\nItem3=end\r\nItem4=file|d.txt\r\n",
         L"N", L"file a.txt, folder B [file c.txt], file d.txt"},
        {"surrounding blanks are trimmed; slashes and dots fold", L"x.ovproj",
         "[Items]\r\nItem0=  file|sub/../a.txt  \r\nItem1=file|C:/w/./b.txt\r\n", L"x",
         L"file a.txt, file C:\\w\\b.txt"},
    };
    for (const Case& c : cases) {
        // Several cases share the name x.ovproj, so each gets a folder of its own and cannot see
        // the file of the one before.
        TempDir temp;
        const std::wstring path = temp / c.file;
        Write(path, c.content);
        auto root = LoadProject(path);
        // An assertion rather than an expectation, because the next lines read through the
        // pointer.
        ASSERT_TRUE(root) << c.name;
        EXPECT_EQ(root->name, c.projectName) << c.name;
        EXPECT_EQ(Dump(*root, temp.Path()), c.tree) << c.name;
    }
}

// Any readable file opens, but only one that is empty or holds a section of a project, every line of
// it read, may be written over; a file in an encoding not read does not open, and says why.
TEST(ProjectFile, WhatMayBeWrittenOver) {
    using namespace std::string_literals;
    TempDir temp;
    struct Case {
        std::string bytes;
        bool isProject;
        std::wstring why;
    } cases[] = {{"", true, L""},
                 {"[Project]\r\nName=x\r\n", true, L""},
                 {"[items]\r\nItem0=file|a.txt\r\n", true, L""},
                 {"just some notes\r\n", false, L""},
                 {"colour=red\r\n[Other]\r\nk=v\r\n", false, L""},
                 {"[Items]\r\nItem0=file|a.txt\r\nItem1=file|\0\0b.txt\r\n"s, false,
                  L"Its line 3 cannot be read, so it is left as it is."}};
    for (const Case& c : cases) {
        const std::wstring path = temp / L"x.ovproj";
        Write(path, c.bytes);
        // Starting from the opposite of the expected value makes sure LoadProject sets the flag in
        // every case, rather than leaving a value that happens to be right.
        bool isProject = !c.isProject;
        std::wstring why;
        EXPECT_NE(LoadProject(path, &isProject, &why), nullptr) << c.bytes;
        EXPECT_EQ(isProject, c.isProject) << c.bytes;
        EXPECT_EQ(why, c.why) << c.bytes;
    }
    const std::wstring wide = temp / L"wide.ovproj";
    // Cutting off the first two bytes removes the byte-order mark. Without it the text is not
    // taken for UTF-16, so the load must fail and name the encoding.
    Write(wide, testsupport::Utf16File("[Project]\r\nName=x\r\n", false).substr(2));
    std::wstring why;
    EXPECT_EQ(LoadProject(wide, nullptr, &why), nullptr);
    EXPECT_EQ(why, L"It could not be read: its encoding is not one Orvane reads (UTF-8, or UTF-16 with a byte-order "
                   L"mark).");
}

TEST(ProjectFile, FailuresAndTheProjectFolder) {
    TempDir temp;
    EXPECT_EQ(LoadProject(temp / L"missing.ovproj"), nullptr);
    EXPECT_EQ(LoadProject(temp.Path()), nullptr) << "a folder is no project file";

    auto root = MakeNode(NodeKind::Root, L"R");
    // The error code is cleared first, so that a value other than zero afterwards must come from
    // the failed save. The target's folder does not exist, and SaveProject is expected to fail
    // rather than make it.
    SetLastError(0);
    EXPECT_FALSE(SaveProject(*root, temp / L"no such folder\\p.ovproj"));
    EXPECT_NE(GetLastError(), 0u);

    struct Folder {
        const wchar_t* path;
        const wchar_t* folder;
    };
    // A project at the root of a drive keeps the separator, because "D:" alone means the current
    // folder on that drive. The separator is kept as it was typed, and a bare file name has an
    // empty folder.
    for (const Folder& f : {Folder{L"C:\\work\\p.ovproj", L"C:\\work"}, Folder{L"D:\\x.ovproj", L"D:\\"},
                            Folder{L"D:/x.ovproj", L"D:/"}, Folder{L"sub/p.ovproj", L"sub"},
                            Folder{L"p.ovproj", L""}, Folder{L"\\\\host\\share\\p.ovproj", L"\\\\host\\share"}})
        EXPECT_EQ(ProjectFolderOf(f.path), f.folder) << ToUtf8(f.path);
    // The folder "D:\" already ends in a separator, and joining must not add a second one. The
    // next two lines cover folding, where "C:\w\p" with "..\q\r.txt" gives "C:\w\q\r.txt", and an
    // absolute item, which ignores the folder.
    EXPECT_EQ(ResolveItemPath(L"D:\\", L"a\\b.txt"), L"D:\\a\\b.txt");
    EXPECT_EQ(ResolveItemPath(L"C:\\w\\p", L"..\\q\\r.txt"), L"C:\\w\\q\\r.txt");
    EXPECT_EQ(ResolveItemPath(L"C:\\w", L"E:\\z.txt"), L"E:\\z.txt");

    for (const wchar_t* name : {L"a.ovproj", L"A.OVPROJ", L"C:\\x\\b.OvProj"}) EXPECT_TRUE(IsProjectFileName(name));
    for (const wchar_t* name : {L"a.ovproj.txt", L"ovproj", L"a.ovpro"}) EXPECT_FALSE(IsProjectFileName(name));
}

// Virtual folders nested deeper than the limit refuse the file with a reason, before any tree of that
// depth exists; at the limit the tree loads, collects its files and saves without recursion.
TEST(ProjectFile, FoldersNestedPastTheLimitAreRefusedWhileLoading) {
    TempDir temp;
    // Builds a file with one folder and one file per step. With closeEach every folder ends before
    // the next begins, giving siblings one level deep; without it each folder opens inside the one
    // before and none is closed. The "s" or "n" in the file name keeps the two forms of the same
    // count apart.
    auto nested = [&](size_t depth, bool closeEach) {
        std::string items;
        size_t n = 0;
        for (size_t i = 0; i < depth; ++i) {
            items += "Item" + std::to_string(n++) + "=folder|F" + std::to_string(i) + "\r\n";
            items += "Item" + std::to_string(n++) + "=file|f" + std::to_string(i) + ".txt\r\n";
            if (closeEach) items += "Item" + std::to_string(n++) + "=end\r\n";
        }
        const std::wstring path = temp / (L"p" + std::to_wstring(depth) + (closeEach ? L"s" : L"n") + L".ovproj");
        Write(path, "[Project]\r\nName=P\r\n\r\n[Items]\r\n" + items);
        return path;
    };
    const std::wstring reason = L"Its folders are nested more than 256 levels deep.";
    struct Case {
        size_t depth;
        bool closeEach;
        bool opens;
    } cases[] = {{kMaxProjectDepth, false, true}, {kMaxProjectDepth + 1, false, false}, {10000, false, false},
                 {10000, true, true}};
    // The limit is on nesting, not on the number of folders: 10,000 siblings open, while 257
    // nested levels do not. The "stale" text shows that a successful load clears the error.
    for (const Case& c : cases) {
        std::wstring error = L"stale";
        auto root = LoadProject(nested(c.depth, c.closeEach), nullptr, &error);
        EXPECT_EQ(root != nullptr, c.opens) << c.depth;
        EXPECT_EQ(error, c.opens ? L"" : reason) << c.depth;
    }

    auto root = LoadProject(nested(kMaxProjectDepth, false));
    ASSERT_TRUE(root);
    std::vector<std::wstring> files;
    root->CollectFiles(files);
    ASSERT_EQ(files.size(), kMaxProjectDepth);
    EXPECT_EQ(files.front(), temp / L"f0.txt");
    EXPECT_EQ(files.back(), temp / (L"f" + std::to_wstring(kMaxProjectDepth - 1) + L".txt"));
    // Each folder holds its file first and the nested folder last, so following the last child
    // leads straight down until that child is a file. The root counts as depth 0 and F0 as 1,
    // which puts F255 at 256.
    const Node* deepest = root.get();
    while (!deepest->children.empty() && deepest->children.back()->kind == NodeKind::VirtualFolder)
        deepest = deepest->children.back().get();
    EXPECT_EQ(deepest->Depth(), kMaxProjectDepth);
    std::vector<std::wstring> lines;
    WriteItems(*root, temp.Path(), lines);
    // Each of the 256 levels gives a folder line, a file line and an end, 768 in all. The first
    // 512 lines alternate folder and file on the way down, so index 511 is f255.txt, and the ends
    // fill 512 to 767. WriteItems gives the bare values, without the "ItemN=" keys.
    ASSERT_EQ(lines.size(), 3 * kMaxProjectDepth);
    EXPECT_EQ(lines[0], L"folder|F0");
    EXPECT_EQ(lines[1], L"file|f0.txt");
    EXPECT_EQ(lines[2 * kMaxProjectDepth - 1], L"file|f255.txt");
    EXPECT_EQ(lines[2 * kMaxProjectDepth], L"end");
    EXPECT_EQ(lines.back(), L"end");
}

// A file nested a million levels deep (39 MB) is refused at the line that goes past the limit: what
// reading it costs does not grow with the file. Lines numbered out of order are read ahead into
// memory of a few times their size, and refused at the end.
TEST(ProjectFile, ReadingStopsAtTheDepthLimit) {
    TempDir temp;
    struct Case {
        const char* name;
        size_t depth;
        bool reversed;
        size_t heldPerFileByte;  // 0: a bound that does not grow with the file
    } cases[] = {{"a million levels, in order", 1000000, false, 0}, {"200,000 levels, numbered backwards", 200000, true, 8}};
    for (const Case& c : cases) {
        std::string items = "[Project]\r\nName=Deep\r\n\r\n[Items]\r\n";
        for (size_t i = 0; i < c.depth; ++i) {
            // Backwards, the first line in the file carries the highest number and Item0 comes
            // last, so nothing can be placed in the tree until the whole file has been read.
            const size_t number = c.reversed ? c.depth - 1 - i : i;
            items += "Item" + std::to_string(number) + "=folder|F" + std::to_string(number) + "\r\n";
        }
        const std::wstring path = temp / L"deep.ovproj";
        Write(path, items);
        std::wstring error;
        // Created only after the text has been built and written, so that this work falls outside
        // its lifetime and the load comes right after it.
        testsupport::HeldPeak held;
        EXPECT_EQ(LoadProject(path, nullptr, &error), nullptr) << c.name;
        EXPECT_EQ(error, L"Its folders are nested more than 256 levels deep.") << c.name;
        // The ordered file gets a fixed 4 MiB, less than its own text, so reading it whole into
        // memory would fail the test. The backwards one is about 5.2 million bytes long, and at 8
        // bytes held for each the bound is near 41 million.
        const size_t bound = c.heldPerFileByte ? c.heldPerFileByte * items.size() : size_t{4} << 20;
        EXPECT_LE(held.Peak(), bound) << c.name << " (" << items.size() << " bytes)";
    }
}

// ---- Names, typed text and filters ----

TEST(ProjectTree, DisplayNamesAndCleanedText) {
    struct Shown {
        NodeKind kind;
        const wchar_t* name;
        const wchar_t* path;
        const wchar_t* shown;
    };
    // A file is shown by the last part of its path even when it has a name, while a magic folder
    // prefers its name and falls back to the path. Both kinds of slash separate, and a path with
    // none is shown whole.
    for (const Shown& s : {Shown{NodeKind::Root, L"Project", L"", L"Project"},
                           Shown{NodeKind::VirtualFolder, L"Pages", L"", L"Pages"},
                           Shown{NodeKind::MagicFolder, L"", L"C:\\src", L"src"},
                           Shown{NodeKind::MagicFolder, L"Sources", L"C:\\src", L"Sources"},
                           Shown{NodeKind::File, L"ignored", L"C:\\a\\b.txt", L"b.txt"},
                           Shown{NodeKind::DiskFolder, L"", L"C:/a/inner", L"inner"},
                           Shown{NodeKind::DiskFile, L"", L"bare.txt", L"bare.txt"}}) {
        auto node = MakeNode(s.kind, s.name, s.path);
        EXPECT_EQ(node->DisplayName(), s.shown) << ToUtf8(s.path);
    }
    struct Clean {
        const wchar_t* typed;
        const wchar_t* stored;
    };
    // The bar separates the fields of an item line, so typed bars become slashes; otherwise "a|b"
    // would be read back as two fields. Blanks are trimmed at the ends only.
    for (const Clean& c : {Clean{L"  Sources|Old \t", L"Sources/Old"}, Clean{L"a|b", L"a/b"}, Clean{L" \t\r\n ", L""},
                           Clean{L"||", L"//"}, Clean{L"in  side", L"in  side"}, Clean{L"*.cpp;*.h", L"*.cpp;*.h"}})
        EXPECT_EQ(CleanItemText(c.typed), c.stored) << ToUtf8(c.typed);
}

TEST(ProjectTree, MatchesFilter) {
    struct Case {
        const wchar_t* filter;
        const wchar_t* name;
        bool matches;
    };
    // A name passes when no part starting with "!" matches it and either some plain part does or
    // there are no plain parts. So "!*.min.js" lets README through, while "*.cpp;*.h;!*.bak"
    // refuses notes.txt, which nothing excludes but nothing includes either. The order of the
    // parts does not matter, case is ignored, blanks around parts are dropped, and empty parts or
    // a lone "!" have no effect.
    const Case cases[] = {
        {L"*.cpp;*.h;!*.bak", L"main.cpp", true},    {L"*.cpp;*.h;!*.bak", L"util.H", true},
        {L"*.cpp;*.h;!*.bak", L"main.bak", false},   {L"*.cpp;*.h;!*.bak", L"notes.txt", false},
        {L"!*.min.js", L"app.js", true},             {L"!*.min.js", L"app.min.js", false},
        {L"!*.min.js", L"README", true},             {L" ; *.txt ; ", L"a.txt", true},
        {L" ; *.txt ; ", L"a.cpp", false},           {L"*.txt;!secret.txt", L"secret.txt", false},
        {L"!secret.txt;*.txt", L"secret.txt", false}, {L"*.txt;!secret.txt", L"public.txt", true},
        {L"", L"anything.at.all", true},             {L";;", L"x", true},
        {L"file?.txt", L"file1.txt", true},          {L"file?.txt", L"file10.txt", false},
        {L"*.txt", L"dir\\a.cpp", false},            {L"a*", L"A.TXT", true},
        {L"!", L"x", true},                          {L"*.cpp", L"main.cpp.orig", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilter(c.filter, c.name), c.matches) << ToUtf8(c.filter) << " / " << ToUtf8(c.name);
}

TEST(ProjectTree, MagicFilterOfWalksUpThroughDiskFolders) {
    auto root = MakeNode(NodeKind::Root, L"R");
    Node* magic = root->Append(MakeNode(NodeKind::MagicFolder, {}, L"C:\\src", L"*.h"));
    // The disk folders are tied to the tree by their parent pointers alone and are not among its
    // children. They stay owned by these local variables, and the lookup can only work by
    // climbing: from b to a to the magic folder.
    auto disk = MakeNode(NodeKind::DiskFolder, {}, L"C:\\src\\a");
    disk->parent = magic;
    auto deeper = MakeNode(NodeKind::DiskFolder, {}, L"C:\\src\\a\\b");
    deeper->parent = disk.get();
    EXPECT_EQ(MagicFilterOf(deeper.get()), L"*.h");
    EXPECT_EQ(MagicFilterOf(magic), L"*.h");
    EXPECT_EQ(MagicFilterOf(root.get()), L"");
    auto orphan = MakeNode(NodeKind::DiskFolder, {}, L"C:\\x");
    EXPECT_EQ(MagicFilterOf(orphan.get()), L"");
    EXPECT_EQ(MagicFilterOf(nullptr), L"");
}

// ---- Folders on disk ----

class ProjectDisk : public ::testing::Test {
protected:
    void Make(std::initializer_list<const wchar_t*> files) {
        for (const wchar_t* name : files) Write(temp_ / name, "x");
    }
    // ScanFolder gives full paths; the temporary folder is cut off so that expected lists can be
    // written short.
    std::vector<std::wstring> Scan(const std::wstring& folder, const std::wstring& filter) {
        std::vector<std::wstring> paths;
        ScanFolder(folder, filter, paths);
        const std::wstring prefix = temp_.Path() + L"\\";
        for (std::wstring& p : paths)
            if (p.rfind(prefix, 0) == 0) p.erase(0, prefix.size());
        return paths;
    }
    TempDir temp_;
};

TEST_F(ProjectDisk, ListsInLogicalOrderAndLeavesOutHiddenSystemAndToolFolders) {
    // The numbers tell logical order from plain text order, which would put a10 before a2.
    // GIT-not, _git and node_modules2 resemble the tool folders' names and must still be listed,
    // since only whole names count, in any case.
    Make({L"a10.txt", L"a2.txt", L"a1.txt", L"B.cpp", L"shy.txt", L"sys.txt", L"sub10\\x.txt", L"sub9\\x.txt",
          L"Node_Modules\\m.txt", L"GIT-not\\g.txt", L"_git\\g.txt", L"veiled\\v.txt"});
    for (const wchar_t* name : {L".GIT", L".Svn", L".hg", L".vs", L"node_modules2"}) EnsureFolder(temp_ / name);
    SetFileAttributesW((temp_ / L"shy.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((temp_ / L"sys.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW((temp_ / L"veiled").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

    std::vector<std::wstring> folders{L"kept"}, files;
    ListFolder(temp_.Path(), L"", folders, files);
    // What the lists held stays, and everything is sorted together.
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"_git", L"GIT-not", L"kept", L"node_modules2", L"sub9", L"sub10"}));
    EXPECT_EQ(files, (std::vector<std::wstring>{L"a1.txt", L"a2.txt", L"a10.txt", L"B.cpp"}));

    // ListFolder adds to the lists it is given, so they are emptied between calls.
    folders.clear();
    files.clear();
    // The filter chooses files only. In the scan further down, sub9 and _git match no part of
    // "*.txt;!a2*" and are walked all the same.
    ListFolder(temp_.Path(), L"shy.txt;*.CPP", folders, files);
    EXPECT_EQ(files, std::vector<std::wstring>{L"B.cpp"}) << "a hidden file is never listed, even when named";
    folders.clear();
    files.clear();
    // A folder that does not exist adds nothing to either list.
    ListFolder(temp_ / L"missing", L"", folders, files);
    EXPECT_TRUE(folders.empty() && files.empty());

    // A folder's own files first, then each subfolder depth first; the filter holds at every level.
    EXPECT_EQ(Scan(temp_.Path(), L"*.txt;!a2*"),
              (std::vector<std::wstring>{L"a1.txt", L"a10.txt", L"_git\\g.txt", L"GIT-not\\g.txt", L"sub9\\x.txt",
                                         L"sub10\\x.txt"}));
}

TEST_F(ProjectDisk, ListsStopAtTwentyThousandPaths) {
    Make({L"top1.txt", L"top2.txt", L"sub\\s1.txt", L"sub\\s2.txt", L"sub\\deeper\\d.txt", L"z.txt"});
    struct Case {
        size_t already;
        std::vector<std::wstring> added;
    };
    // At each level the files come before the subfolders, so z.txt precedes everything in sub.
    // With four places left, the three top files and s1.txt fit, and the walk stops in the middle
    // of sub.
    const Case cases[] = {
        {kMaxProjectFiles - 6, {L"top1.txt", L"top2.txt", L"z.txt", L"sub\\s1.txt", L"sub\\s2.txt", L"sub\\deeper\\d.txt"}},
        {kMaxProjectFiles - 4, {L"top1.txt", L"top2.txt", L"z.txt", L"sub\\s1.txt"}},
        {kMaxProjectFiles - 2, {L"top1.txt", L"top2.txt"}},
        {kMaxProjectFiles, {}},
    };
    for (const Case& c : cases) {
        // The filler entries count towards the limit, which holds for the whole list and not for
        // what one call adds.
        std::vector<std::wstring> paths(c.already, L"earlier");
        ScanFolder(temp_.Path(), L"", paths);
        ASSERT_EQ(paths.size(), c.already + c.added.size()) << c.already;
        for (size_t i = 0; i < c.added.size(); ++i) EXPECT_EQ(paths[c.already + i], temp_ / c.added[i]);
    }

    // File items come first, then the magic folders' contents, up to the limit in all; files that do
    // not exist and files reached twice are listed all the same.
    auto root = MakeNode(NodeKind::Root, L"R");
    root->Append(MakeNode(NodeKind::File, {}, temp_ / L"gone.txt"));
    // The file inside this virtual folder must still come before the contents of both magic
    // folders. top1.txt is then listed a second time by the "top*" filter, and s2.txt matches
    // neither part of "*1.txt;d*".
    Node* folder = root->Append(MakeNode(NodeKind::VirtualFolder, L"V"));
    folder->Append(MakeNode(NodeKind::File, {}, temp_ / L"top1.txt"));
    root->Append(MakeNode(NodeKind::MagicFolder, {}, temp_ / L"sub", L"*1.txt;d*"));
    root->Append(MakeNode(NodeKind::MagicFolder, {}, temp_.Path(), L"top*"));
    std::vector<std::wstring> all;
    root->CollectFiles(all);
    EXPECT_EQ(all, (std::vector<std::wstring>{temp_ / L"gone.txt", temp_ / L"top1.txt", temp_ / L"sub\\s1.txt",
                                               temp_ / L"sub\\deeper\\d.txt", temp_ / L"top1.txt", temp_ / L"top2.txt"}));
    // Three free places take gone.txt, top1.txt and then s1.txt, so the limit falls inside the
    // first magic folder.
    std::vector<std::wstring> capped(kMaxProjectFiles - 3, L"earlier");
    root->CollectFiles(capped);
    EXPECT_EQ(capped.size(), kMaxProjectFiles);
    EXPECT_EQ(capped.back(), temp_ / L"sub\\s1.txt");

    // A real tree of more than 20,000 matching files (21 folders of 1,000, made at build time) gives
    // exactly 20,000.
    const std::wstring big = testsupport::TestBinFolder() + L"\\fixtures\\projects\\big";
    // Checks the last file of the last folder first, so that an incomplete fixture fails here and
    // not as a wrong count below.
    ASSERT_TRUE(FileExists(big + L"\\f20\\999.txt"));
    std::vector<std::wstring> many;
    ScanFolder(big, L"*.txt", many);
    // Twenty folders of 1,000 fill the list exactly, so f0 to f19 are in it and f20 is left out.
    // Logical order matters here too, as plain text order would put f10 before f2 and end on
    // another folder.
    ASSERT_EQ(many.size(), kMaxProjectFiles);
    EXPECT_EQ(many.front(), big + L"\\f0\\0.txt");
    EXPECT_EQ(many.back(), big + L"\\f19\\999.txt");
}

TEST(ProjectLoop, ALinkBackToAParentIsWalkedOnce) {
    // Made at build time: top\inner\back is a link to top.
    const std::wstring top = testsupport::TestBinFolder() + L"\\fixtures\\projects\\loop\\top";
    // Reading a.txt through the link proves that the loop exists. Without it the scan below would
    // pass with nothing to stop it.
    ASSERT_TRUE(FileExists(top + L"\\inner\\back\\a.txt")) << "the link leads back to top";
    // Through the link the walk would come back to top without end; it stops where it was before.
    std::vector<std::wstring> paths;
    ScanFolder(top, L"", paths);
    EXPECT_EQ(paths, (std::vector<std::wstring>{top + L"\\a.txt", top + L"\\inner\\x.txt"}));
    // Listing one level still shows the link as a folder.
    std::vector<std::wstring> folders, files;
    // Only the walk has to remember where it has been. Listing a single level does not go into the
    // link, so it cannot loop and has no reason to leave it out.
    ListFolder(top + L"\\inner", L"", folders, files);
    EXPECT_EQ(folders, std::vector<std::wstring>{L"back"});
}

}  // namespace
