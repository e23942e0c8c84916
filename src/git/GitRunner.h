// Running git for one document: where the program is, the environment and the fixed options of
// every run, the three command lines, the parsers of their output and the three jobs that the Git
// worker runs. The jobs read a Request and fill a Result; they touch no window and no Document.
// Git is only read: the command lines cannot write, prompt, page, fetch or start a program that the
// repository's configuration names (no file-system monitor hook, no text-conversion filter).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Process.h"
#include "base/RunCommand.h"
#include "document/Encoding.h"
#include "text/Diff.h"

namespace git {

// What each job keeps of each output stream of git.
constexpr uint64_t kIdsCap = 4096;
constexpr uint64_t kBlobCap = 33554432;    // 32 MiB: a larger file at HEAD gets no marks
constexpr uint64_t kBlameCap = 268435456;  // 256 MiB

// The kinds of job and of command line.
constexpr int kHeadJob = 0;
constexpr int kMarksJob = 1;
constexpr int kBlameJob = 2;
constexpr int kCommandHeadIds = 0;
constexpr int kCommandBlob = 1;
constexpr int kCommandBlame = 2;

// Outcomes of the HEAD job.
enum HeadStatus : int {
    kHeadOk = 0,
    kNotInRepository = 1,
    kGitMissing = 2,
    kNotTracked = 3,
    kNotText = 4,
    kTooLarge = 5,
    kGitFailed = 6,
};

// One job, built on the user-interface thread and moved into the worker's queue.
struct Request {
    int kind = kHeadJob;
    int docId = 0;
    std::wstring path;     // the document's full path (HEAD and blame jobs)
    std::wstring program;  // the setting Git/Program when the job was asked for
    Encoding encoding{};   // the document's encoding when the HEAD job was asked for
    std::string knownBlob;  // blob id of the HEAD text the document holds, or empty (HEAD job)
    std::string commit;     // the commit whose blame is wanted (blame job)
    std::shared_ptr<const std::string> headText;  // marks job
    std::string text;                             // the document's whole text (marks job)
    int64_t changeCount = 0;                      // the document's change count of that copy
};

// A line mark of the marks job.
enum MarkKind : int { kAdded = 0, kChanged = 1, kDeleted = 2 };
struct Mark {
    int line = 0;  // 0-based line of the document
    int kind = kAdded;
    bool operator==(const Mark&) const = default;
};

// One commit of a blame, its texts already made safe to show.
struct Commit {
    std::string id;  // 40 or 64 lower-case hexadecimal digits
    std::wstring author;
    std::wstring summary;
    int64_t time = 0;  // author time, seconds since 1970-01-01 UTC; 0 when git gave none
};

// Who last changed each line of a file at HEAD. Shared read-only once made.
struct Blame {
    std::vector<Commit> commits;   // each commit once, in the order of first appearance
    std::vector<int> lineCommit;   // per line of the file at HEAD: its index in commits
};

// One finished job, moved into the worker's result queue.
struct Result {
    int kind = kHeadJob;
    int docId = 0;
    std::wstring path;
    Encoding encoding{};
    int status = kHeadOk;  // HEAD job; 0 for the others
    std::wstring message;  // git's first error line, or the start error's text (HEAD job)
    std::string commit;
    std::string blob;
    std::shared_ptr<const std::string> headText;
    int64_t changeCount = 0;
    std::vector<DiffHunk> hunks;
    std::vector<Mark> marks;
    std::shared_ptr<const Blame> blame;
};

// What rev-parse said of HEAD and the file in it.
struct HeadIds {
    enum : int { kBoth = 0, kNoBlob = 1, kOther = 2 };
    int result = kOther;
    std::string commit;
    std::string blob;
    std::string error;  // the first line of git's errors (result kOther)
};

// 40 or 64 characters, each of 0-9 and a-f.
bool IsObjectId(std::string_view text);

// The git program: the setting (a relative name looked up in PATH, an absolute one as it is) or,
// with an empty setting, git.exe in PATH and then the places where Git for Windows installs
// itself. Empty when there is none. Looked up anew on every call.
std::wstring FindGit(std::wstring_view setting);
// The environment changes of every run.
std::vector<std::pair<std::wstring, std::wstring>> Environment();
// The folder of a document's path (a drive root keeps its separator); empty without a separator.
std::wstring DocumentFolder(std::wstring_view path);
// Whether the folder or one above it holds a ".git" folder or file.
bool InRepository(std::wstring_view folder);
// The file name of the path in the letter case stored on disk.
std::wstring DiskName(std::wstring_view path);

// The command line of a kind (kCommand*) for the file name; empty for an id that is no object id
// (kinds 1 and 2) and for an unknown kind.
std::wstring BuildCommand(std::wstring_view program, int kind, std::string_view id, std::wstring_view name);
proc::Spec MakeSpec(std::wstring_view program, int kind, std::string_view id, std::wstring_view folder,
                    std::wstring_view name);

HeadIds ParseRevParse(std::string_view output, std::string_view errors);
// Fills the blame from `git blame --porcelain` output; false when the output is not of that shape.
bool ParsePorcelain(std::string_view output, Blame& blame);
// The first line of the text that is not empty (without its line end).
std::string FirstLine(std::string_view text);
std::wstring FirstErrorLine(const proc::Result& run);

// The jobs, run on the Git worker thread with the cancel token of the current job.
void HeadJob(const Request& request, Result& result, proc::Cancel* cancel);
void MarksJob(const Request& request, Result& result);
void BlameJob(const Request& request, Result& result, proc::Cancel* cancel);

}  // namespace git
