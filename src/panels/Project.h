// A project: a tree of Node records under one root, the ".ovproj" file it is stored in (an INI file
// with a [Project] and an [Items] section), and the behaviour of the tree apart from any window: the
// names the nodes show, the cleaning of typed names, magic-folder filters and the walk of folders on
// disk. The project panel shows and edits the tree; Find in Files and Open All read its files.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/KeptFile.h"

enum class NodeKind : int { Root = 0, VirtualFolder = 1, File = 2, MagicFolder = 3, DiskFolder = 4, DiskFile = 5 };

// One entry of a project tree. A node owns its children; only Root and VirtualFolder nodes have any.
// DiskFolder and DiskFile nodes are made by the project panel for what a magic folder lists; their
// parent names the folder they were listed from, but they sit in no child list.
struct Node {
    NodeKind kind = NodeKind::File;
    std::wstring name;    // Root: the project name; VirtualFolder: its label; MagicFolder: a label or empty
    std::wstring path;    // full path for File, MagicFolder, DiskFolder and DiskFile
    std::wstring filter;  // MagicFolder: the file filter (empty: every file)
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // Appends the node as the last child and makes this its parent; returns it.
    Node* Append(std::unique_ptr<Node> child);
    // Takes the child out of the list, destroying it with everything below it; false when it is not a
    // child of this node.
    bool Remove(const Node* child);
    // Root and VirtualFolder: the name; MagicFolder: the name, or the last part of the path when the
    // name is empty; the others: the last part of the path.
    std::wstring DisplayName() const;
    // Appends the full paths of every file below a Root or VirtualFolder node in tree order (magic
    // folders walked on disk), while the list holds fewer than kMaxProjectFiles paths.
    void CollectFiles(std::vector<std::wstring>& paths) const;
    // The number of nodes above this one (0 for a root).
    size_t Depth() const;
};

std::unique_ptr<Node> MakeNode(NodeKind kind, std::wstring name = {}, std::wstring path = {}, std::wstring filter = {});

// Every list of paths gathered from a project or a folder stops at this many (counting the paths
// already in the list).
constexpr size_t kMaxProjectFiles = 20000;
// Virtual folders nest at most this many levels below the root; a project file that nests them deeper
// does not open, and no folder is added below the deepest level.
constexpr size_t kMaxProjectDepth = 256;

// ---- The project file ----

// Whether the file name ends in ".ovproj", in any case.
bool IsProjectFileName(std::wstring_view path);
// The folder relative item paths are stored against: the parent folder of the project file, "D:\"
// for a file in the root of a drive, empty for a bare name.
std::wstring ProjectFolderOf(std::wstring_view projectPath);
// The tree stored in the file; null when the file cannot be read, or when its virtual folders nest
// deeper than kMaxProjectDepth (then *error, when given, says why). Any other readable content gives
// a project: what is not understood is skipped. isProject, when given, tells whether the file is one
// that may be written over: empty, or with a [Project] or [Items] section, and every line read (for a
// line that could not be read, *error says so).
std::unique_ptr<Node> LoadProject(const std::wstring& path, bool* isProject = nullptr, std::wstring* error = nullptr);
// Writes the tree into the file (a new document each time: nothing else the file held is kept),
// through a temporary file that replaces it (WriteWholeFileSafely). False on failure, with the
// system's error code still set.
bool SaveProject(const Node& root, const std::wstring& path);
// The text of the file that holds the tree.
std::string ProjectText(const Node& root, const std::wstring& path);
// The project's name and items as a merge sees them (KeptFile.h): an item is named by the folders above
// it and its own kind and name or path, and holds its item line; and the tree such entries make.
KeptEntries ProjectEntries(const Node& root, const std::wstring& path);
std::unique_ptr<Node> ProjectFromEntries(const KeptEntries& entries, const std::wstring& path);
// Saves the tree through the kept files' road: what another program changed in the file since it was
// read (`asRead`, the entries the tree was read from or last written as) is merged item by item, and
// `merged` then receives the tree the file holds (left empty when that is the tree given).
KeptWrite SaveProjectMerging(const Node& root, const std::wstring& path, KeptEntries& asRead,
                             std::unique_ptr<Node>& merged, DWORD* error = nullptr);
// The full path of a stored item path: a relative one is taken against the project folder.
std::wstring ResolveItemPath(const std::wstring& projectFolder, const std::wstring& stored);
// Appends the item lines of the node's children ("folder|", "file|", "magic|" and "end") to lines.
void WriteItems(const Node& node, const std::wstring& projectFolder, std::vector<std::wstring>& lines);

// ---- Typed text, filters and folders on disk ----

// What the user typed for a name, label or filter, fit to be stored: every "|" (the field separator
// of the project file) becomes "/", and surrounding white space goes.
std::wstring CleanItemText(std::wstring_view text);
// Whether a file name passes a filter such as "*.cpp;*.h;!*.bak": an exclusion that matches refuses
// it at once; otherwise it passes when the filter has no inclusion or one of them matches.
bool MatchesFilter(std::wstring_view filter, std::wstring_view fileName);
// Appends the names of a folder's subfolders and of its files that pass the filter, each list then
// sorted in the shell's logical order. Hidden and system entries, and the folders ".git", ".svn",
// ".hg", ".vs" and "node_modules", are never listed. A folder that cannot be read adds nothing.
void ListFolder(const std::wstring& folder, const std::wstring& filter, std::vector<std::wstring>& subfolders,
                std::vector<std::wstring>& files);
// Appends the full paths of the files that pass the filter in the folder and every folder below it
// (a folder's own files first, then its subfolders depth first), up to kMaxProjectFiles paths. A
// folder reached a second time through a link is not walked again.
void ScanFolder(const std::wstring& folder, const std::wstring& filter, std::vector<std::wstring>& paths);
// The filter that applies at a node inside a magic folder: that of the nearest node up from it that
// is not a DiskFolder; empty when there is none.
std::wstring MagicFilterOf(const Node* node);
