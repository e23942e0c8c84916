// Projects apart from any window: the ".ovproj" file, the node tree and the folders walked on disk.
#include "panels/Project.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/SafeWrite.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace {

constexpr const wchar_t* kNeverListed[] = {L".git", L".svn", L".hg", L".vs", L"node_modules"};

bool LogicalLess(const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; }

// A folder as the file system knows it, whatever name or link it was reached through.
using FolderIdentity = std::tuple<DWORD, DWORD, DWORD>;  // volume serial, file index high and low

bool IdentifyFolder(const std::wstring& folder, FolderIdentity& identity) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info) != FALSE;
    CloseHandle(handle);
    if (!ok) return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

}  // namespace

// ---- Node ----

std::unique_ptr<Node> MakeNode(NodeKind kind, std::wstring name, std::wstring path, std::wstring filter) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->name = std::move(name);
    node->path = std::move(path);
    node->filter = std::move(filter);
    return node;
}

Node* Node::Append(std::unique_ptr<Node> child) {
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

bool Node::Remove(const Node* child) {
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children.end()) return false;
    children.erase(it);
    return true;
}

std::wstring Node::DisplayName() const {
    switch (kind) {
        case NodeKind::Root:
        case NodeKind::VirtualFolder: return name;
        case NodeKind::MagicFolder: return name.empty() ? FileName(path) : name;
        default: return FileName(path);
    }
}

void Node::CollectFiles(std::vector<std::wstring>& paths) const {
    // The folders being walked, each with its next child: a stack of our own rather than recursion.
    std::vector<std::pair<const Node*, size_t>> walking{{this, 0}};
    while (!walking.empty() && paths.size() < kMaxProjectFiles) {
        auto& [folder, next] = walking.back();
        if (next >= folder->children.size()) {
            walking.pop_back();
            continue;
        }
        const Node& child = *folder->children[next++];
        switch (child.kind) {
            case NodeKind::File: paths.push_back(child.path); break;
            case NodeKind::VirtualFolder: walking.emplace_back(&child, 0); break;
            case NodeKind::MagicFolder: ScanFolder(child.path, child.filter, paths); break;
            default: break;
        }
    }
}

size_t Node::Depth() const {
    size_t depth = 0;
    for (const Node* up = parent; up; up = up->parent) ++depth;
    return depth;
}

// ---- The project file ----

bool IsProjectFileName(std::wstring_view path) {
    const std::wstring extension = FileExtension(path);
    return extension == L"ovproj";
}

std::wstring ProjectFolderOf(std::wstring_view projectPath) { return ParentFolder(projectPath); }

std::wstring ResolveItemPath(const std::wstring& projectFolder, const std::wstring& stored) {
    if (PathIsRelativeW(stored.c_str())) return FullPath(JoinPath(projectFolder, stored));
    return FullPath(stored);
}

void WriteItems(const Node& node, const std::wstring& projectFolder, std::vector<std::wstring>& lines) {
    // Depth first without recursion: a folder's "end" follows the lines of its children.
    std::vector<std::pair<const Node*, size_t>> walking{{&node, 0}};
    while (!walking.empty()) {
        auto& [folder, next] = walking.back();
        if (next >= folder->children.size()) {
            walking.pop_back();
            if (!walking.empty()) lines.push_back(L"end");
            continue;
        }
        const Node& child = *folder->children[next++];
        switch (child.kind) {
            case NodeKind::VirtualFolder:
                lines.push_back(L"folder|" + child.name);
                walking.emplace_back(&child, 0);
                break;
            case NodeKind::File: lines.push_back(L"file|" + RelativePath(projectFolder, child.path)); break;
            case NodeKind::MagicFolder:
                lines.push_back(L"magic|" + RelativePath(projectFolder, child.path) + L"|" + child.filter + L"|" +
                                child.name);
                break;
            default: break;
        }
    }
}

std::string ProjectText(const Node& root, const std::wstring& path) {
    IniFile ini;
    ini.SetString(L"Project", L"Name", root.name);
    ini.SetString(L"Project", L"Version", L"1");
    std::vector<std::wstring> lines;
    WriteItems(root, ProjectFolderOf(path), lines);
    // An empty section is not written at all.
    if (!lines.empty()) ini.SetList(L"Items", L"Item", lines);
    return ini.Text();
}

bool SaveProject(const Node& root, const std::wstring& path) { return WriteWholeFileSafely(path, ProjectText(root, path)); }

namespace {

// Builds a tree from the item lines of a project file in the order of their numbers, as they are read:
// a line read ahead of its turn waits for the lines before it, and a later line of a number already
// taken is ignored. A folder nested past the limit stops the building, and so the reading, at once.
class ItemTree {
public:
    ItemTree(Node* root, std::wstring folder) : current_(root), folder_(std::move(folder)) {}

    // False once the folders nest too deeply.
    bool Add(size_t number, std::wstring_view line) {
        if (number < next_) return true;
        if (number > next_) {
            waiting_.try_emplace(number, line);
            return true;
        }
        if (!Apply(line)) return false;
        ++next_;
        for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
            if (!Apply(it->second)) return false;
            waiting_.erase(it);
            ++next_;
        }
        return true;
    }
    bool TooDeep() const { return tooDeep_; }

private:
    bool Apply(std::wstring_view line) {
        const std::vector<std::wstring> fields = Split(line, L'|', false);
        if (fields.empty()) return true;
        if (fields[0] == L"end") {
            if (current_->parent) {
                current_ = current_->parent;
                --depth_;
            }
            return true;
        }
        if (fields.size() < 2) return true;
        if (fields[0] == L"folder") {
            // A tree this deep would only be a burden to every walk of it, and to the tree view.
            if (++depth_ > kMaxProjectDepth) {
                tooDeep_ = true;
                return false;
            }
            current_ = current_->Append(MakeNode(NodeKind::VirtualFolder, fields[1]));
        } else if (fields[0] == L"file") {
            current_->Append(MakeNode(NodeKind::File, {}, ResolveItemPath(folder_, fields[1])));
        } else if (fields[0] == L"magic") {
            current_->Append(MakeNode(NodeKind::MagicFolder, fields.size() > 3 ? fields[3] : std::wstring(),
                                      ResolveItemPath(folder_, fields[1]), fields.size() > 2 ? fields[2] : std::wstring()));
        }
        return true;
    }

    Node* current_;
    std::wstring folder_;
    size_t depth_ = 0;
    size_t next_ = 0;
    std::unordered_map<size_t, std::wstring> waiting_;
    bool tooDeep_ = false;
};

}  // namespace

std::unique_ptr<Node> LoadProject(const std::wstring& path, bool* isProject, std::wstring* error) {
    if (error) error->clear();
    auto root = MakeNode(NodeKind::Root);
    ItemTree items(root.get(), ProjectFolderOf(path));
    bool projectSection = false, named = false;
    // The file is read a piece at a time, as far as needed: a file whose folders nest too deeply is
    // refused at the line that goes past the limit, however long the rest of it.
    const KeptRead read = ReadKeptLines(path, [&](const IniFile::Line& line) {
        const bool project = IniFile::NamesEqual(line.section, L"Project");
        const bool itemList = IniFile::NamesEqual(line.section, L"Items");
        if (line.header) {
            projectSection = projectSection || project || itemList;
            return true;
        }
        size_t number = 0;
        if (itemList && IniFile::ListNumber(line.key, L"Item", number)) return items.Add(number, line.value);
        if (project && !named && IniFile::NamesEqual(line.key, L"Name")) {
            named = true;
            root->name = line.value;
        }
        return true;
    }, KeptOptions(KeptKind::Project));
    if (read.status != KeptRead::Whole && read.status != KeptRead::UnreadLine) {
        if (error)
            *error = read.status == KeptRead::Absent ? ErrorText(read.error)
                                                     : Format(L"It could not be read: {0}", KeptReadProblem(read));
        return nullptr;
    }
    if (items.TooDeep()) {
        if (error) *error = Format(L"Its folders are nested more than {0} levels deep.", kMaxProjectDepth);
        return nullptr;
    }
    if (isProject) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const bool empty = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
                           data.nFileSizeLow == 0;
        // Written over, a line that could not be read would be lost: the project opens, and is left as it is.
        *isProject = (empty || projectSection) && read.status == KeptRead::Whole;
        if (error && read.status == KeptRead::UnreadLine)
            *error = Format(L"Its line {0} cannot be read, so it is left as it is.", read.line);
    }
    if (!named) root->name = FileStem(path);
    return root;
}

// ---- Merging the file with what another program changed ----

namespace {

constexpr wchar_t kLevel = L'\x1F';
constexpr wchar_t kNameKey[] = L"\x1Dname";

// The items below a node as entries: each named by the names of the folders above it and its own kind
// and name or path (items alike among their siblings by their turn), holding its item line.
void ItemEntries(const Node& folder, const std::wstring& parentKey, const std::wstring& projectFolder,
                 KeptEntries& entries) {
    std::unordered_map<std::wstring, int> seen;
    for (const auto& child : folder.children) {
        std::vector<std::wstring> lines;
        std::wstring name;
        switch (child->kind) {
            case NodeKind::VirtualFolder:
                name = L"folder:" + Lower(child->name);
                lines.push_back(L"folder|" + child->name);
                break;
            case NodeKind::File:
                name = L"file:" + Lower(child->path);
                lines.push_back(L"file|" + RelativePath(projectFolder, child->path));
                break;
            case NodeKind::MagicFolder:
                name = L"magic:" + Lower(child->path) + L"|" + Lower(child->filter);
                lines.push_back(L"magic|" + RelativePath(projectFolder, child->path) + L"|" + child->filter + L"|" +
                                child->name);
                break;
            default: continue;
        }
        const std::wstring key = parentKey + kLevel + name + L"#" + std::to_wstring(seen[name]++);
        entries.push_back({key, lines.front(), child->DisplayName()});
        if (child->kind == NodeKind::VirtualFolder) ItemEntries(*child, key, projectFolder, entries);
    }
}

}  // namespace

KeptEntries ProjectEntries(const Node& root, const std::wstring& path) {
    KeptEntries entries{{kNameKey, root.name, L"Name"}};
    ItemEntries(root, std::wstring(), ProjectFolderOf(path), entries);
    return entries;
}

std::unique_ptr<Node> ProjectFromEntries(const KeptEntries& entries, const std::wstring& path) {
    auto root = MakeNode(NodeKind::Root, FileStem(path));
    const std::wstring folder = ProjectFolderOf(path);
    std::unordered_map<std::wstring, Node*> nodes{{L"", root.get()}};
    for (const KeptEntry& entry : entries) {
        if (entry.key == kNameKey) {
            root->name = entry.value;
            continue;
        }
        // Under the folder it was in, or, when a merge took that folder away, the nearest one left.
        std::wstring parentKey = entry.key.substr(0, entry.key.rfind(kLevel));
        auto parent = nodes.find(parentKey);
        while (parent == nodes.end()) {
            const size_t cut = parentKey.rfind(kLevel);
            parentKey = cut == std::wstring::npos ? std::wstring() : parentKey.substr(0, cut);
            parent = nodes.find(parentKey);
        }
        const std::vector<std::wstring> fields = Split(entry.value, L'|', false);
        if (fields.size() < 2) continue;
        Node* made = nullptr;
        if (fields[0] == L"folder") {
            if (parent->second->Depth() >= kMaxProjectDepth) continue;
            made = parent->second->Append(MakeNode(NodeKind::VirtualFolder, fields[1]));
        } else if (fields[0] == L"file") {
            made = parent->second->Append(MakeNode(NodeKind::File, {}, ResolveItemPath(folder, fields[1])));
        } else if (fields[0] == L"magic") {
            made = parent->second->Append(MakeNode(NodeKind::MagicFolder, fields.size() > 3 ? fields[3] : std::wstring(),
                                                   ResolveItemPath(folder, fields[1]),
                                                   fields.size() > 2 ? fields[2] : std::wstring()));
        }
        if (made) nodes.emplace(entry.key, made);
    }
    return root;
}

KeptWrite SaveProjectMerging(const Node& root, const std::wstring& path, KeptEntries& asRead,
                             std::unique_ptr<Node>& merged, DWORD* error) {
    const KeptFormat format{
        [path](std::string_view bytes, KeptEntries& entries) {
            auto read = MakeNode(NodeKind::Root);
            ItemTree items(read.get(), ProjectFolderOf(path));
            bool named = false;
            IniFile::ReadLines(bytes, [&](const IniFile::Line& line) {
                if (line.header) return true;
                size_t number = 0;
                if (IniFile::NamesEqual(line.section, L"Items") && IniFile::ListNumber(line.key, L"Item", number))
                    return items.Add(number, line.value);
                if (!named && IniFile::NamesEqual(line.section, L"Project") && IniFile::NamesEqual(line.key, L"Name")) {
                    named = true;
                    read->name = line.value;
                }
                return true;
            });
            if (items.TooDeep()) return false;
            if (!named) read->name = FileStem(path);
            entries = ProjectEntries(*read, path);
            return true;
        },
        [path](const KeptEntries& entries, std::string_view) { return ProjectText(*ProjectFromEntries(entries, path), path); },
        KeptFormat::Ini};
    KeptEntries mine = ProjectEntries(root, path);
    const KeptWrite written = WriteKeptEntries(path, format, KeptOptions(KeptKind::Project), asRead, mine, error);
    if (written == KeptWrite::Written && mine != ProjectEntries(root, path)) merged = ProjectFromEntries(mine, path);
    return written;
}

// ---- Typed text, filters and folders on disk ----

std::wstring CleanItemText(std::wstring_view text) {
    std::wstring out(text);
    std::replace(out.begin(), out.end(), L'|', L'/');
    size_t first = 0, last = out.size();
    while (first < last && std::iswspace(out[first])) ++first;
    while (last > first && std::iswspace(out[last - 1])) --last;
    return out.substr(first, last - first);
}

bool MatchesFilter(std::wstring_view filter, std::wstring_view fileName) {
    bool anyInclusion = false, included = false;
    for (const std::wstring& raw : Split(filter, L';', true)) {
        const std::wstring part = Trim(raw);
        if (part.empty()) continue;
        if (part[0] == L'!') {
            if (WildcardMatch(std::wstring_view(part).substr(1), fileName)) return false;
            continue;
        }
        anyInclusion = true;
        if (!included && WildcardMatch(part, fileName)) included = true;
    }
    return !anyInclusion || included;
}

void ListFolder(const std::wstring& folder, const std::wstring& filter, std::vector<std::wstring>& subfolders,
                std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW(JoinPath(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> newFolders, newFiles;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            const bool never = std::any_of(std::begin(kNeverListed), std::end(kNeverListed),
                                           [&](const wchar_t* n) { return EqualsNoCase(name, n); });
            if (!never) newFolders.push_back(name);
        } else if (MatchesFilter(filter, name)) {
            newFiles.push_back(name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    subfolders.insert(subfolders.end(), newFolders.begin(), newFolders.end());
    files.insert(files.end(), newFiles.begin(), newFiles.end());
    std::sort(subfolders.begin(), subfolders.end(), LogicalLess);
    std::sort(files.begin(), files.end(), LogicalLess);
}

void ScanFolder(const std::wstring& folder, const std::wstring& filter, std::vector<std::wstring>& paths) {
    // Folders on disk nest as deep as the file system lets them: the folders still to walk are kept on
    // a stack of our own, a folder's subfolders pushed last first so that the first is walked next.
    std::set<FolderIdentity> walked;
    std::vector<std::wstring> pending{folder};
    std::vector<std::wstring> subfolders, files;
    while (!pending.empty() && paths.size() < kMaxProjectFiles) {
        const std::wstring current = std::move(pending.back());
        pending.pop_back();
        // A link that leads back to a folder already walked (one of its own parents, say) would make
        // the walk endless; a folder that cannot be identified is walked all the same.
        FolderIdentity identity;
        if (IdentifyFolder(current, identity) && !walked.insert(identity).second) continue;
        subfolders.clear();
        files.clear();
        ListFolder(current, filter, subfolders, files);
        for (const std::wstring& name : files) {
            if (paths.size() >= kMaxProjectFiles) return;
            paths.push_back(JoinPath(current, name));
        }
        for (auto name = subfolders.rbegin(); name != subfolders.rend(); ++name)
            pending.push_back(JoinPath(current, *name));
    }
}

std::wstring MagicFilterOf(const Node* node) {
    while (node && node->kind == NodeKind::DiskFolder) node = node->parent;
    return node ? node->filter : std::wstring();
}
