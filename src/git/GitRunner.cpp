#include "git/GitRunner.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "base/Text.h"

namespace git {
namespace {

// The options in front of every command: no pager, no file-system monitor hook whatever the
// repository's configuration says, and no transport at all.
constexpr wchar_t kFixedOptions[] = L" --no-pager -c core.fsmonitor= -c protocol.allow=never ";

// The first 40 bytes of a Git LFS pointer file.
constexpr std::string_view kLfsVersion = "version https://git-lfs.github.com/spec/";
constexpr size_t kLfsPointerMax = 1023;

bool IsFile(const std::wstring& path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An environment variable of less than 260 characters, else empty.
std::wstring ShortVariable(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(buffer, n);
}

// Reads the whole text as a decimal number (an optional leading "-"); nothing on any other text.
template <typename T>
bool ReadWhole(std::string_view text, T& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// Splits off the next line, ended by LF (kept out); the text after the last LF is a line only when
// it is not empty. False when no line is left.
bool NextLine(std::string_view& rest, std::string_view& line, bool& more) {
    if (!more) return false;
    size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
        if (rest.empty()) {
            more = false;
            return false;
        }
        line = rest;
        rest = {};
        more = false;
    } else {
        line = rest.substr(0, lf);
        rest.remove_prefix(lf + 1);
    }
    return true;
}

std::string_view DropCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

bool IsObjectId(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// ---- Finding git and its repository ----

std::wstring FindGit(std::wstring_view setting) {
    if (!setting.empty()) {
        // A setting that names a program never falls back to another git.
        std::wstring value(setting);
        std::wstring found = PathIsRelativeW(value.c_str()) ? proc::FindProgram(value) : value;
        return IsFile(found) ? found : std::wstring();
    }
    if (std::wstring found = proc::FindProgram(L"git.exe"); IsFile(found)) return found;
    const std::pair<const wchar_t*, const wchar_t*> places[] = {
        {L"ProgramW6432", L"Git\\cmd\\git.exe"},
        {L"ProgramFiles(x86)", L"Git\\cmd\\git.exe"},
        {L"LOCALAPPDATA", L"Programs\\Git\\cmd\\git.exe"},
    };
    for (const auto& [variable, tail] : places) {
        std::wstring folder = ShortVariable(variable);
        if (folder.empty()) continue;
        std::wstring candidate = JoinPath(folder, tail);
        if (IsFile(candidate)) return candidate;
    }
    return {};
}

std::vector<std::pair<std::wstring, std::wstring>> Environment() {
    std::vector<std::pair<std::wstring, std::wstring>> changes = {
        {L"GIT_NO_LAZY_FETCH", L"1"},
        {L"GIT_OPTIONAL_LOCKS", L"0"},
        {L"GIT_TERMINAL_PROMPT", L"0"},
        // A list that names no real transport allows none, whatever the repository's configuration
        // turns back on (protocol.ext.allow, protocol.ssh.allow): a blob missing from a partial clone
        // then cannot fetch through a command of the repository's, even where git ignores
        // GIT_NO_LAZY_FETCH. (An empty value would remove the variable.)
        {L"GIT_ALLOW_PROTOCOL", L"none"},
    };
    // What our own environment may hold that points git at another repository, object store, index or
    // configuration than the document's (git's own list of such variables, and those that change how
    // it finds the repository).
    static constexpr const wchar_t* kRepositoryVariables[] = {
        L"GIT_DIR",
        L"GIT_WORK_TREE",
        L"GIT_IMPLICIT_WORK_TREE",
        L"GIT_COMMON_DIR",
        L"GIT_OBJECT_DIRECTORY",
        L"GIT_ALTERNATE_OBJECT_DIRECTORIES",
        L"GIT_QUARANTINE_PATH",
        L"GIT_INDEX_FILE",
        L"GIT_GRAFT_FILE",
        L"GIT_SHALLOW_FILE",
        L"GIT_NO_REPLACE_OBJECTS",
        L"GIT_REPLACE_REF_BASE",
        L"GIT_NAMESPACE",
        L"GIT_PREFIX",
        L"GIT_INTERNAL_SUPER_PREFIX",
        L"GIT_CEILING_DIRECTORIES",
        L"GIT_DISCOVERY_ACROSS_FILESYSTEM",
        L"GIT_CONFIG",
        L"GIT_CONFIG_PARAMETERS",
        L"GIT_CONFIG_COUNT",
    };
    // And what may make git run a program or read a file outside the repository and the user's own
    // configuration: another folder of git's own programs (a lazy fetch starts git from it), other
    // configuration files, the programs git starts for transports, passwords, questions, diffs, pagers
    // and editors, and the files Git for Windows takes its standard streams from.
    static constexpr const wchar_t* kOutsideVariables[] = {
        L"GIT_EXEC_PATH",
        L"GIT_CONFIG_GLOBAL",
        L"GIT_CONFIG_SYSTEM",
        L"GIT_SSH",
        L"GIT_SSH_COMMAND",
        L"GIT_SSH_VARIANT",
        L"GIT_PROXY_COMMAND",
        L"GIT_ASKPASS",
        L"SSH_ASKPASS",
        L"GIT_ASK_YESNO",
        L"GIT_EXTERNAL_DIFF",
        L"GIT_PAGER",
        L"PAGER",
        L"GIT_EDITOR",
        L"GIT_SEQUENCE_EDITOR",
        L"EDITOR",
        L"VISUAL",
        L"GIT_TEMPLATE_DIR",
        L"GIT_REDIRECT_STDIN",
        L"GIT_REDIRECT_STDOUT",
        L"GIT_REDIRECT_STDERR",
    };
    for (const wchar_t* name : kRepositoryVariables) changes.emplace_back(name, std::wstring());
    for (const wchar_t* name : kOutsideVariables) changes.emplace_back(name, std::wstring());
    return changes;
}

std::wstring DocumentFolder(std::wstring_view path) {
    std::optional<size_t> separator = LastSeparator(path);
    if (!separator) return {};
    if (*separator == 2 && path[1] == L':') return std::wstring(path.substr(0, 3));
    return std::wstring(path.substr(0, *separator));
}

bool InRepository(std::wstring_view folder) {
    std::wstring current(folder);
    while (!current.empty()) {
        std::wstring entry = JoinPath(current, L".git");
        if (GetFileAttributesW(entry.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        std::wstring parent = DocumentFolder(current);
        if (parent.empty() || parent == current) return false;
        current = std::move(parent);
    }
    return false;
}

std::wstring DiskName(std::wstring_view path) {
    std::wstring fallback = FileName(path);
    // A wildcard would let the search answer with another file of the folder.
    if (path.find_first_of(L"*?") != std::wstring_view::npos) return fallback;
    std::wstring full(path);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(full.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return fallback;
    FindClose(search);
    return found.cFileName;
}

// ---- Command lines ----

std::wstring BuildCommand(std::wstring_view program, int kind, std::string_view id, std::wstring_view name) {
    std::wstring command = proc::QuoteArg(program) + kFixedOptions;
    switch (kind) {
        case kCommandHeadIds:
            return command + L"rev-parse HEAD " + proc::QuoteArg(L"HEAD:./" + std::wstring(name));
        case kCommandBlob:
            if (!IsObjectId(id)) return {};
            return command + L"cat-file blob " + ToWide(id);
        case kCommandBlame:
            if (!IsObjectId(id)) return {};
            return command + L"blame --porcelain --no-textconv --encoding=UTF-8 " + ToWide(id) + L" -- " +
                   proc::QuoteArg(L"./" + std::wstring(name));
        default:
            return {};
    }
}

proc::Spec MakeSpec(std::wstring_view program, int kind, std::string_view id, std::wstring_view folder,
                    std::wstring_view name) {
    proc::Spec spec;
    spec.commandLine = BuildCommand(program, kind, id, name);
    spec.folder = std::wstring(folder);
    spec.environment = Environment();
    spec.separateErrors = true;
    return spec;
}

// ---- Parsers ----

std::string FirstLine(std::string_view text) {
    std::string_view line;
    bool more = true;
    while (NextLine(text, line, more)) {
        line = DropCr(line);
        if (!line.empty()) return std::string(line);
    }
    return {};
}

std::wstring FirstErrorLine(const proc::Result& run) { return ToWide(FirstLine(run.errors)); }

HeadIds ParseRevParse(std::string_view output, std::string_view errors) {
    HeadIds ids;
    std::string_view first, second;
    bool more = true;
    if (NextLine(output, first, more)) first = DropCr(first);
    if (NextLine(output, second, more)) second = DropCr(second);
    if (IsObjectId(first) && IsObjectId(second)) {
        ids.result = HeadIds::kBoth;
        ids.commit = std::string(first);
        ids.blob = std::string(second);
    } else if (IsObjectId(first) || first == "HEAD") {
        // The commit without the path in it, or git echoing "HEAD" in a repository without commits.
        ids.result = HeadIds::kNoBlob;
    } else {
        ids.result = HeadIds::kOther;
        ids.error = FirstLine(errors);
    }
    return ids;
}

bool ParsePorcelain(std::string_view output, Blame& blame) {
    std::unordered_map<std::string, int> known;
    int current = -1;
    std::string_view line;
    bool more = true;
    while (NextLine(output, line, more)) {
        if (!line.empty() && line[0] == '\t') {
            if (current < 0) return false;
            blame.lineCommit.push_back(current);
            current = -1;
            continue;
        }
        line = DropCr(line);
        size_t space = line.find(' ');
        std::string_view key = line.substr(0, space);
        std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (IsObjectId(key)) {
            // "<id> <line in that commit> <line at HEAD> [<lines in the group>]"
            size_t afterFirst = value.find(' ');
            if (afterFirst == std::string_view::npos) return false;
            std::string_view rest = value.substr(afterFirst + 1);
            std::string_view finalText = rest.substr(0, rest.find(' '));
            size_t finalLine = 0;
            if (!ReadWhole(finalText, finalLine) || finalLine != blame.lineCommit.size() + 1) return false;
            auto [it, added] = known.try_emplace(std::string(key), static_cast<int>(blame.commits.size()));
            if (added) blame.commits.push_back(Commit{std::string(key), {}, {}, 0});
            current = it->second;
            continue;
        }
        if (current < 0) return false;
        Commit& commit = blame.commits[static_cast<size_t>(current)];
        if (key == "author") {
            commit.author = SafeText(value, 80);
        } else if (key == "summary") {
            commit.summary = SafeText(value, 200);
        } else if (key == "author-time") {
            int64_t time = 0;
            commit.time = ReadWhole(value, time) ? time : 0;
        }
    }
    return current == -1;
}

// ---- The jobs ----

void HeadJob(const Request& request, Result& result, proc::Cancel* cancel) {
    result.kind = request.kind;
    result.docId = request.docId;
    result.path = request.path;
    result.encoding = request.encoding;
    result.status = kHeadOk;

    const std::wstring folder = DocumentFolder(request.path);
    if (!InRepository(folder)) {
        result.status = kNotInRepository;
        return;
    }
    const std::wstring program = FindGit(request.program);
    if (program.empty()) {
        result.status = kGitMissing;
        return;
    }
    const std::wstring name = DiskName(request.path);

    proc::Result ids = proc::Run(MakeSpec(program, kCommandHeadIds, {}, folder, name), {}, kIdsCap, cancel);
    if (!ids.started) {
        result.status = kGitFailed;
        result.message = ErrorText(ids.error);
        return;
    }
    // git ends with an error when the path is not in HEAD, so the output counts whatever the exit code.
    HeadIds parsed = ParseRevParse(ids.output, ids.errors);
    if (parsed.result == HeadIds::kNoBlob) {
        result.status = kNotTracked;
        return;
    }
    if (parsed.result != HeadIds::kBoth) {
        result.status = kGitFailed;
        result.message = ToWide(parsed.error);
        return;
    }
    result.commit = parsed.commit;
    result.blob = parsed.blob;
    if (result.blob == request.knownBlob) return;  // the document keeps the HEAD text it has

    proc::Result blob = proc::Run(MakeSpec(program, kCommandBlob, result.blob, folder, name), {}, kBlobCap, cancel);
    if (blob.truncated) {
        result.status = kTooLarge;
        return;
    }
    if (!blob.started || blob.exitCode != 0 || blob.cancelled) {
        result.status = kGitFailed;
        result.message = blob.started ? FirstErrorLine(blob) : ErrorText(blob.error);
        result.blob.clear();
        return;
    }
    std::string bytes = std::move(blob.output);
    if (bytes.size() >= kLfsVersion.size() && bytes.size() <= kLfsPointerMax && bytes.starts_with(kLfsVersion)) {
        result.status = kNotText;
        return;
    }
    DetectedEncoding detected = DetectEncoding(bytes, Encoding{});
    if (detected.binary) {
        result.status = kNotText;
        return;
    }
    // A blob that is Unicode by its mark or its bytes is read as such; any other is read in the
    // document's own legacy code page, so that the two compare line for line.
    Encoding encoding = detected.encoding;
    if (!IsUnicodeCodePage(encoding.codePage) && !IsUnicodeCodePage(request.encoding.codePage))
        encoding = request.encoding;
    auto text = std::make_shared<std::string>();
    if (!DecodeBytes(std::move(bytes), encoding, *text)) {
        result.status = kNotText;
        return;
    }
    result.headText = std::move(text);
}

void MarksJob(const Request& request, Result& result) {
    result.kind = request.kind;
    result.docId = request.docId;
    result.path = request.path;
    result.encoding = request.encoding;
    result.status = kHeadOk;
    result.headText = request.headText;
    result.changeCount = request.changeCount;
    if (!request.headText) return;

    const std::vector<std::string_view> oldLines = SplitLineViews(*request.headText);
    const std::vector<std::string_view> newLines = SplitLineViews(request.text);
    result.hunks = DiffLines(oldLines, newLines);

    const int count = static_cast<int>(newLines.size());
    auto add = [&result](int line, int kind) {
        if (result.marks.empty() || result.marks.back().line < line) result.marks.push_back(Mark{line, kind});
    };
    for (const DiffHunk& hunk : result.hunks) {
        if (hunk.bBegin == hunk.bEnd) {
            add(std::min(count - 1, static_cast<int>(hunk.bBegin)), kDeleted);
            continue;
        }
        const int kind = hunk.aBegin == hunk.aEnd ? kAdded : kChanged;
        for (int line = hunk.bBegin; line < hunk.bEnd; ++line) add(line, kind);
    }
}

void BlameJob(const Request& request, Result& result, proc::Cancel* cancel) {
    result.kind = request.kind;
    result.docId = request.docId;
    result.path = request.path;
    result.encoding = request.encoding;
    result.status = kHeadOk;
    result.commit = request.commit;

    const std::wstring program = FindGit(request.program);
    if (program.empty()) return;
    proc::Spec spec =
        MakeSpec(program, kCommandBlame, request.commit, DocumentFolder(request.path), DiskName(request.path));
    if (spec.commandLine.empty()) return;
    proc::Result run = proc::Run(spec, {}, kBlameCap, cancel);
    if (!run.started || run.exitCode != 0 || run.cancelled || run.truncated) return;
    auto blame = std::make_shared<Blame>();
    if (ParsePorcelain(run.output, *blame)) result.blame = std::move(blame);
}

}  // namespace git
