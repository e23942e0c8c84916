// The large-file engine benchmark: operations of large-file mode run on a big file by the engine itself,
// timed inside this program (the operation alone, not the start of the process). bench/large_bench.sh
// runs it under Wine beside the native tools that do the same job.
//
//   LargeBench.exe make LOG MIB [CRLF_LOG]   writes the deterministic log of at least MIB MiB (and its
//                                            CR LF copy), the same bytes on every machine
//   LargeBench.exe ROW FILE [--name value]…   runs one row's operation on FILE and prints "key value" lines
//
// Options of every row: --repeat N (runs, the best time is printed), --limit BYTES (only the file's first
// bytes, as if the file ended there).
//
// Rows: "count" (the background line count), "level" (logs::LevelOf over every line), "filter" (the line
// filter's matcher through its pool of threads, and the longest apply slice in a hidden editing control),
// "files" (Find in Files over a folder tree), "search" (Count of large-file search over the whole file),
// "largefilter" (Filter Lines over the whole file by the large-file filter's workers), "filterwindow"
// (Filter Lines on the file shown in a window, and how the window answered meanwhile), "steps" (the five
// steps a user takes on a new log, in a window, with the peak memory of the process).
//
// Options of "search" and "largefilter" for trying other sizes: --threads N (as on a machine of 2N hardware
// threads), --segment-mib and --window-kib (a count's segments and windows), --read-kib (a filter's reads),
// --level N (a lowest level to filter on).
//
// Adding a row (the line filter, large-file search and filter, diff and hashes come this way):
//  1. Here: write `int NameRow(const Args& args)` that sets the operation up with the engine, times only
//     the operation with Best(), prints its results with Print() (at least "seconds", and whatever the
//     script compares with the reference tool: "lines", "matches", a digest...) and returns 0, or 1 when
//     it failed. Add it to kRows.
//  2. In bench/large_bench.sh: write row_NAME, which times the reference tool on the same file with
//     `timed`, runs this program with `bench_row NAME FILE [options]`, checks that both results agree and
//     prints its table line with `print_row`; then append NAME to ROWS.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "languages/LogLines.h"
#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"
#include "large/LargeSearch.h"
#include "search/Filter.h"
#include "search/FindInFiles.h"
#include "shell/App.h"
#include "shell/Features.h"
#include "shell/Frame.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

struct Args {
    std::wstring file;
    std::map<std::wstring, std::wstring> options;
    uint64_t Number(const wchar_t* name, uint64_t fallback) const {
        auto it = options.find(name);
        return it == options.end() ? fallback : _wcstoui64(it->second.c_str(), nullptr, 10);
    }
    std::wstring Text(const wchar_t* name, const wchar_t* fallback) const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

void Print(const char* key, uint64_t value) { printf("%s %llu\n", key, static_cast<unsigned long long>(value)); }
void Print(const char* key, double value) { printf("%s %.6f\n", key, value); }

// The best time of `repeat` runs of the operation, in seconds; prepare runs untimed before each.
double Best(uint64_t repeat, const std::function<void()>& prepare, const std::function<void()>& operation) {
    double best = 1e30;
    for (uint64_t run = 0; run < std::max<uint64_t>(repeat, 1); ++run) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        operation();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The processor time the process has used so far (all its threads, user and kernel), in seconds.
double ProcessorSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void PrintPeakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    Print("peak_working_set", static_cast<uint64_t>(counters.PeakWorkingSetSize));
    Print("peak_private", static_cast<uint64_t>(counters.PeakPagefileUsage));
}

// A LargeFile over the file as opening sets it up for a UTF-8 text without a mark, or null.
std::unique_ptr<LargeFile> Model(const Args& args) {
    auto lf = std::make_unique<LargeFile>();
    lf->path = args.file;
    lf->file = CreateFileW(args.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (lf->file == INVALID_HANDLE_VALUE || !GetFileSizeEx(lf->file, &size)) {
        fprintf(stderr, "cannot open %ls: %ls\n", args.file.c_str(), ErrorText(GetLastError()).c_str());
        return nullptr;
    }
    lf->size = std::min(static_cast<uint64_t>(size.QuadPart), args.Number(L"--limit", UINT64_MAX));
    return lf;
}

// ---- Row 1: background line count ----

int CountRow(const Args& args) {
    auto lf = Model(args);
    if (!lf) return 1;
    const double seconds = Best(
        args.Number(L"--repeat", 3), [] {},
        [&] {
            lf->StartCounting(0);
            while (lf->activeCounters.load() > 0) Sleep(1);
            lf->MergeCounted();
        });
    if (!lf->CountingComplete()) {
        fprintf(stderr, "counting did not complete\n");
        return 1;
    }
    Print("lines", static_cast<uint64_t>(lf->KnownLineCount()));
    Print("seconds", seconds);
    Print("bytes", lf->size);
    Print("threads", static_cast<uint64_t>(std::min<uint64_t>(LargeFile::CounterThreads(), lf->segmentCount)));
    Print("hardware_threads", static_cast<uint64_t>(LargeFile::hardwareThreads()));
    PrintPeakMemory();
    return 0;
}

// ---- Row 2: opening and paging ----
// The time from asking for the document to its first window of lines, as File > Open does it; then the
// window paged from the start to the end of the file in Fill steps (each around the last entry of the
// window before), with the count running beside it, and the peak memory after that.

int PageRow(const Args& args) {
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    TheSettings.LargeModeMB = 1;  // large-file mode for any file above 1 MiB
    if (!WorkerHost().directFunction) {
        fprintf(stderr, "no editing control\n");
        return 1;
    }
    std::unique_ptr<Document> doc;
    std::wstring error;
    const double open = Best(
        args.Number(L"--repeat", 3), [&] { doc.reset(); },
        [&] { doc = Document::Open(args.file, {}, error); });
    if (!doc || !doc->largeFile) {
        fprintf(stderr, "cannot open %ls in large-file mode: %ls\n", args.file.c_str(), error.c_str());
        return 1;
    }
    LargeFile& lf = *doc->largeFile;
    Print("open_seconds", open);
    Print("first_window_lines", static_cast<uint64_t>(lf.entries.size()));
    if (const uint64_t limit = args.Number(L"--limit", 0); limit && limit < lf.size) {
        lf.StopCounting();
        lf.size = limit;
        lf.StartCounting(0);
    }

    HostLease lease(*doc);
    EditorView& view = lease.View();
    uint64_t steps = 0;
    uint64_t largestText = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const LargeFile::Entry& last = lf.entries.back();
        if (last.offset + last.length >= lf.size) break;
        const uint64_t before = lf.entries.front().offset;
        lf.Fill(view, last.offset, false, LargeFile::kSideLines, LargeFile::kSideLines);
        largestText = std::max(largestText, static_cast<uint64_t>(view.Call(SCI_GETLENGTH)));
        ++steps;
        if (lf.entries.front().offset <= before) {
            fprintf(stderr, "paging stopped moving at offset %llu\n", static_cast<unsigned long long>(before));
            return 1;
        }
    }
    const double paging = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Print("page_seconds", paging);
    Print("page_steps", steps);
    Print("largest_window_bytes", largestText);
    Print("bytes", lf.size);
    PrintPeakMemory();
    return 0;
}

// ---- Row 3: line levels ----

// logs::LevelOf over every line of the file on one thread, the file read in pieces into one buffer:
// the work of the line filter's minimum level and of large-file mode's level filter, per worker.
int LevelRow(const Args& args) {
    auto lf = Model(args);
    if (!lf) return 1;
    constexpr size_t kPiece = 8 << 20;
    std::string buffer(kPiece, '\0');
    uint64_t lines = 0, errors = 0;
    const double seconds = Best(
        args.Number(L"--repeat", 3), [&] { lines = errors = 0; },
        [&] {
            logs::LineLevel state;
            logs::LineFields scratch;
            auto take = [&](std::string_view line) {
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                state = logs::LevelOf(line, state, scratch);
                ++lines;
                errors += state.level == logs::kLevelError;
            };
            LARGE_INTEGER zero{};
            SetFilePointerEx(lf->file, zero, nullptr, FILE_BEGIN);
            uint64_t left = lf->size;
            size_t kept = 0;  // the start of an unfinished line, moved to the buffer's front
            while (left > 0) {
                DWORD got = 0;
                const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, kPiece - kept));
                if (!ReadFile(lf->file, buffer.data() + kept, want, &got, nullptr) || got == 0) break;
                left -= got;
                const char* p = buffer.data();
                const char* end = p + kept + got;
                while (const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)))) {
                    take({p, static_cast<size_t>(eol - p)});
                    p = eol + 1;
                }
                kept = static_cast<size_t>(end - p);
                if (kept == kPiece) {  // a line longer than the buffer: its first part stands for it
                    take({p, kept});
                    kept = 0;
                }
                memmove(buffer.data(), p, kept);
            }
            if (kept > 0) take({buffer.data(), kept});
        });
    Print("lines", lines);
    Print("errors", errors);
    Print("seconds", seconds);
    Print("bytes", lf->size);
    Print("mb_per_s", static_cast<double>(lf->size) / 1e6 / seconds);
    return 0;
}

// ---- Row 4: the line filter ----

// The line filter's Scan of a literal (Show matching, match case) over the whole file through the pool,
// fed as a pass feeds it: copies of about 2 MiB of whole lines, at most 2 x threads + 2 in flight, the
// results read in file order. Then, with --slice-mb, the longest slice of applying results while a
// hidden editing control filters a document of the file's first MiB.
int FilterRow(const Args& args) {
    auto lf = Model(args);
    if (!lf) return 1;
    const std::wstring needle = args.Text(L"--needle", L"timeout");
    filter::Criteria criteria;
    criteria.text = needle;
    criteria.matchCase = true;
    auto matcher = std::make_shared<const filter::Matcher>(criteria);
    filter::Pool& pool = filter::Pool::Get();
    const size_t inFlight = 2 * pool.Threads() + 2;
    const size_t chunkBytes = static_cast<size_t>(filter::kPoolChunkBytes);
    uint64_t shown = 0, lines = 0;
    // One pass over the file; inline scans each chunk on this thread instead of the pool.
    auto pass = [&](bool inline_) {
            auto cancel = std::make_shared<std::atomic<bool>>(false);
            std::deque<std::shared_ptr<filter::Chunk>> chunks;
            auto takeFront = [&] {
                filter::Chunk& front = *chunks.front();
                while (!front.done.load(std::memory_order_acquire)) SwitchToThread();
                for (uint8_t r : front.results) shown += r & 1;
                lines += front.results.size();
                chunks.pop_front();
            };
            LARGE_INTEGER zero{};
            SetFilePointerEx(lf->file, zero, nullptr, FILE_BEGIN);
            uint64_t left = lf->size;
            std::string carry;  // the unfinished line at the end of the last read
            while (left > 0 || !carry.empty()) {
                while (chunks.size() >= inFlight) takeFront();
                auto chunk = std::make_shared<filter::Chunk>();
                std::string text = pool.TakeBuffer();
                text.resize(std::max(chunkBytes, carry.size() + 65536));
                memcpy(text.data(), carry.data(), carry.size());
                size_t n = carry.size();
                carry.clear();
                DWORD got = 0;
                const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, text.size() - n));
                if (want > 0 && ReadFile(lf->file, text.data() + n, want, &got, nullptr)) {
                    left -= got;
                    n += got;
                } else {
                    left = 0;
                }
                if (left > 0) {  // whole lines only: the rest goes into the next chunk
                    size_t cut = n;
                    while (cut > 0 && text[cut - 1] != '\n') --cut;
                    if (cut > 0) {
                        carry.assign(text, cut, n - cut);
                        n = cut;
                    }
                }
                text.resize(n);
                chunk->text = std::move(text);
                chunks.push_back(chunk);
                if (inline_) {
                    filter::RunScan(*matcher, chunk->text, chunk->results);
                    pool.GiveBack(std::move(chunk->text));
                    chunk->done.store(true);
                } else {
                    pool.Queue({matcher, cancel, chunk});
                }
            }
            while (!chunks.empty()) takeFront();
    };
    const uint64_t repeat = args.Number(L"--repeat", 3);
    const double oneThread = Best(repeat, [&] { shown = lines = 0; }, [&] { pass(true); });
    const double seconds = Best(repeat, [&] { shown = lines = 0; }, [&] { pass(false); });
    Print("shown", shown);
    Print("lines", lines);
    Print("seconds", seconds);
    Print("bytes", lf->size);
    Print("one_thread_seconds", oneThread);
    Print("threads", static_cast<uint64_t>(pool.Threads()));
    Print("hardware_threads", static_cast<uint64_t>(LargeFile::hardwareThreads()));

    const uint64_t sliceBytes = args.Number(L"--slice-mb", 0) * 1'000'000;
    if (!sliceBytes) return 0;
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    std::string text;
    if (!ReadWholeFile(args.file, text, nullptr, sliceBytes)) {
        fprintf(stderr, "cannot read %ls\n", args.file.c_str());
        return 1;
    }
    text.resize(std::min<size_t>(text.size(), sliceBytes));
    auto doc = Document::FromBytes(text, nullptr);
    text = std::string();
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr, nullptr);
    EditorView view;
    if (!doc->sciDoc || !view.Create(parent, 1, false)) {
        fprintf(stderr, "no editing control for the document\n");
        return 1;
    }
    view.Attach(doc.get());
    FilterBar bar;
    bar.view = &view;
    bar.hwnd = CreateWindowExW(0, L"STATIC", L"bar", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    FilterBars().push_back(&bar);
    doc->filter = std::make_shared<LineFilter>();
    doc->filter->text = needle;
    doc->filter->matchCase = true;
    // The first slice also pays for the control's first hidden line (it then sets up its per-line
    // visibility for the whole document), so the longest of the others is printed too.
    double longest = 0, longestLater = 0;
    uint64_t slices = 0;
    const auto passStart = std::chrono::steady_clock::now();
    auto slice = [&](const std::function<void()>& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, took);
        if (slices > 0) longestLater = std::max(longestLater, took);
        ++slices;
    };
    slice([&] { filter::Apply(doc.get()); });  // compiles, starts and runs the first slice
    while (bar.job) {
        slice([&] { bar.Pump(); });
        if (bar.job) Sleep(1);
    }
    Print("slice_document_bytes", static_cast<uint64_t>(view.Call(SCI_GETLENGTH)));
    Print("slice_pass_seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count());
    Print("slice_shown", static_cast<uint64_t>(bar.shownCount));
    Print("slices", slices);
    Print("longest_slice_ms", longest * 1000);
    Print("longest_later_slice_ms", longestLater * 1000);
    FilterBars().clear();
    view.Attach(nullptr);
    DestroyWindow(parent);
    return 0;
}

// ---- Row 5: Find in Files ----

// Find in Files over a folder tree (FILE is the folder): the whole run on this thread, walk, read,
// decode and search, its batches handed over as they come. --needle TEXT (literal, case-sensitive);
// --list PATH writes the files with hits there, one a line, relative to the folder, for the script to
// compare.
int FilesRow(const Args& args) {
    FindJob job;
    job.folders = {args.file};
    ParseFindFilter(L"", job);
    auto needle = args.options.find(L"--needle");
    job.options.what = ToUtf8(needle == args.options.end() ? L"needle" : needle->second);
    job.options.matchCase = true;
    job.includeSubfolders = true;
    job.includeHidden = true;
    std::vector<std::wstring> files;
    FindBatch done;
    job.take = [&](std::unique_ptr<FindBatch> batch) {
        if (batch->kind == FindBatch::kHits) files.push_back(batch->path.substr(args.file.size() + 1));
        if (batch->kind == FindBatch::kDone) done = *batch;
    };
    const double seconds = Best(args.Number(L"--repeat", 3), [&] { files.clear(); }, [&] { RunFindJob(job); });
    // What the platform alone costs: the same listing and whole-file reads, nothing decoded or searched.
    std::string bytes;
    const double floor = Best(args.Number(L"--repeat", 3), [] {}, [&] {
        std::vector<std::wstring> stack{args.file};
        while (!stack.empty()) {
            const std::wstring folder = std::move(stack.back());
            stack.pop_back();
            WIN32_FIND_DATAW entry;
            HANDLE listing = FindFirstFileExW(JoinPath(folder, L"*").c_str(), FindExInfoBasic, &entry,
                                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
            if (listing == INVALID_HANDLE_VALUE) continue;
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) stack.push_back(JoinPath(folder, name));
                else ReadWholeFile(JoinPath(folder, name), bytes);
            } while (FindNextFileW(listing, &entry));
            FindClose(listing);
        }
    });
    auto list = args.options.find(L"--list");
    if (list != args.options.end()) {
        std::string text;
        for (std::wstring& file : files) {
            std::replace(file.begin(), file.end(), L'\\', L'/');
            text += ToUtf8(file) + "\n";
        }
        WriteWholeFile(list->second, text);
    }
    Print("seconds", seconds);
    Print("floor_seconds", floor);
    Print("files_read", static_cast<uint64_t>(done.filesRead));
    Print("files_with_hits", static_cast<uint64_t>(done.filesWithHits));
    Print("hits", static_cast<uint64_t>(done.hitCount));
    return 0;
}

// ---- Row 6: large-file search ----

// Reading alone, nothing searched: the file's blocks of 8 MiB one after the other, every byte looked at
// once. piece > 0: each block read by ReadFile in pieces of that many bytes into one buffer, as the
// search reads; piece 0: each block through a view of the file mapped over it and unmapped after.
double ReadOnlySeconds(const Args& args, uint64_t size, uint64_t piece) {
    HANDLE file = CreateFileW(args.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    HANDLE mapping = piece ? nullptr : CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    std::string buffer(piece, '\0');
    volatile uint64_t sink = 0;
    auto fold = [](const char* bytes, uint64_t n) {
        uint64_t folded = 0;
        for (uint64_t i = 0; i + 8 <= n; i += 8) {
            uint64_t word;
            memcpy(&word, bytes + i, 8);
            folded ^= word;
        }
        return folded;
    };
    const double seconds = Best(args.Number(L"--repeat", 3), [] {}, [&] {
        uint64_t folded = 0;
        for (uint64_t at = 0; at < size; at += large::searchBlockBytes) {
            const uint64_t end = std::min(size, at + large::searchBlockBytes);
            if (!piece) {
                const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(at >> 32),
                                                           static_cast<DWORD>(at), end - at)
                                           : nullptr;
                if (!view) break;
                folded ^= fold(static_cast<const char*>(view), end - at);
                UnmapViewOfFile(view);
                continue;
            }
            for (uint64_t p = at; p < end; p += piece) {
                const uint64_t got = large::ReadAt(file, p, buffer.data(), std::min(piece, end - p));
                folded ^= fold(buffer.data(), got);
            }
        }
        sink = sink + folded;
    });
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    return seconds;
}

// Count of the large-file search over the whole file as its thread runs it (Searcher, on the count's
// threads where it counts over the file's segments):
// --needle TEXT, --regex 1 (a regular expression), --case 0 (ignore case), --word 1 (whole word).
// --read 1 also times reading the file alone (ReadOnlySeconds): as the search reads it, in whole blocks
// of 8 MiB, and through mapped views. --full-meter 1 meters a plain pattern too, for the note that
// compares.
int SearchRow(const Args& args) {
    std::unique_ptr<LargeFile> lf = Model(args);
    if (!lf) return 1;
    regex::SetMeterEverywhereForTests(args.Number(L"--full-meter", 0) != 0);
    SearchRun run;
    run.path = args.file;
    run.format = lf->format;
    run.dataEnd = lf->size;
    run.countAll = true;
    run.options.what = ToUtf8(args.Text(L"--needle", L"needle"));
    run.options.matchCase = args.Number(L"--case", 1) != 0;
    run.options.wholeWord = args.Number(L"--word", 0) != 0;
    run.options.mode = args.Number(L"--regex", 0) ? SearchMode::RegularExpression : SearchMode::Normal;
    bool literal = false, raw = false, wholeRuns = false, ok = true;
    if (const uint64_t mib = args.Number(L"--segment-mib", 0)) large::countSegmentBytes = mib << 20;
    if (const uint64_t kib = args.Number(L"--window-kib", 0)) large::countWindowBytes = kib << 10;
    static uint64_t threadsWanted = 0;
    threadsWanted = args.Number(L"--threads", 0);
    if (threadsWanted) LargeFile::hardwareThreads = [] { return static_cast<unsigned>(2 * threadsWanted); };
    const double processorBefore = ProcessorSeconds();
    const uint64_t repeat = std::max<uint64_t>(args.Number(L"--repeat", 3), 1);
    const double seconds = Best(repeat, [&] { run.count = 0; }, [&] {
        Searcher searcher(run);
        ok = searcher.Prepare();
        literal = searcher.UsesLiteral();
        raw = searcher.UsesRawText();
        wholeRuns = searcher.UsesWholeRuns();
        if (ok) searcher.Run();
    });
    Print("processor_seconds", (ProcessorSeconds() - processorBefore) / static_cast<double>(repeat));
    if (!ok) {
        fprintf(stderr, "the search could not run (bad pattern %d)\n", run.badPattern ? 1 : 0);
        return 1;
    }
    Print("seconds", seconds);
    Print("matches", run.count);
    Print("raw_bytes", static_cast<uint64_t>(literal || raw ? 1 : 0));
    Print("whole_runs", static_cast<uint64_t>(wholeRuns ? 1 : 0));
    PrintPeakMemory();  // the search's own, before the reading below
    if (args.Number(L"--read", 0)) {
        Print("read_seconds", ReadOnlySeconds(args, lf->size, large::kSearchPieceBytes));
        Print("read_blocks_seconds", ReadOnlySeconds(args, lf->size, large::searchBlockBytes));
        Print("read_mapped_seconds", ReadOnlySeconds(args, lf->size, 0));
    }
    return 0;
}

// ---- Row 7: large-file filtering ----

// Filter Lines on a large-file document, from the change of filter until every segment is merged:
// --needle TEXT (a literal, match case), --hide 1 (Hide matching).
int LargeFilterRow(const Args& args) {
    std::unique_ptr<LargeFile> lf = Model(args);
    if (!lf) return 1;
    filter::Criteria criteria;
    criteria.text = args.Text(L"--needle", L"timeout");
    criteria.matchCase = true;
    criteria.hideMatching = args.Number(L"--hide", 0) != 0;
    criteria.minLevel = static_cast<uint8_t>(args.Number(L"--level", 0));
    if (const uint64_t kib = args.Number(L"--read-kib", 0)) large::filterReadBytes = kib << 10;
    auto matcher = std::make_shared<const filter::Matcher>(criteria);
    if (const uint64_t threadsWanted = args.Number(L"--threads", 0)) {
        static uint64_t wanted = 0;
        wanted = threadsWanted;
        LargeFile::hardwareThreads = [] { return static_cast<unsigned>(2 * wanted); };
    }
    const double processorBefore = ProcessorSeconds();
    uint64_t threads = 0;
    const double seconds = Best(args.Number(L"--repeat", 3), [&] { lf->SetFilter(nullptr); }, [&] {
        lf->SetFilter(matcher);
        threads = lf->filterRun ? lf->filterRun->workers.size() : 0;
        while (!lf->FilterComplete()) {
            if (!lf->MergeFilter()) {
                if (lf->filterRun->activeWorkers.load() == 0 && !lf->MergeFilter()) break;
                Sleep(1);
            }
        }
    });
    if (!lf->FilterComplete()) {
        fprintf(stderr, "the filter did not complete\n");
        return 1;
    }
    Print("processor_seconds", (ProcessorSeconds() - processorBefore) / static_cast<double>(std::max<uint64_t>(args.Number(L"--repeat", 3), 1)));
    Print("seconds", seconds);
    Print("shown", lf->shownLines);
    Print("lines", lf->scannedBreaks + (lf->scannedEndsWithBreak ? 0 : 1));
    Print("groups", static_cast<uint64_t>(lf->groups.size()));
    Print("threads", threads);
    Print("hardware_threads", static_cast<uint64_t>(LargeFile::hardwareThreads()));
    PrintPeakMemory();
    lf->SetFilter(nullptr);
    return 0;
}

// ---- Row 8: Filter Lines in a window ----

// While it lives: a thread that sends the window WM_NULL every 50 ms, as a screen reader or another
// program asks a window, and keeps the longest wait for an answer and the number over 250 ms.
class AnswerProbe {
public:
    explicit AnswerProbe(HWND window) : window_(window), thread_(CreateThread(nullptr, 0, Send, this, 0, nullptr)) {}
    ~AnswerProbe() { Stop(); }
    // Waits for the thread to end, answering it meanwhile.
    void Stop() {
        if (stop_.exchange(true) || !thread_) return;
        while (WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    double LongestMs() const { return longestMs_; }
    uint64_t Over250() const { return over250_; }
    uint64_t Sent() const { return sent_; }

private:
    static DWORD WINAPI Send(void* context) {
        auto* self = static_cast<AnswerProbe*>(context);
        while (!self->stop_) {
            const auto sent = std::chrono::steady_clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(self->window_, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
            self->longestMs_ = std::max<double>(self->longestMs_, ms);
            if (ms > 250) ++self->over250_;
            ++self->sent_;
            Sleep(50);
        }
        return 0;
    }

    HWND window_;
    std::atomic<bool> stop_{false};
    std::atomic<double> longestMs_{0};
    std::atomic<uint64_t> over250_{0};
    std::atomic<uint64_t> sent_{0};
    HANDLE thread_;
};

// Filter Lines on the file opened in large-file mode and shown in a window, as the filter bar starts it,
// with the line count running beside it as after opening. --needle TEXT (a literal, match case). Prints
// the time until every segment is merged and until the view's window of shown lines is gathered, the
// shown lines, the longest wait of a message sent to the window meanwhile and the waits over 250 ms,
// the longest message the window's thread took, and the most reads of the file in one of them.
int FilterWindowRow(const Args& args) {
    OleInitialize(nullptr);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.LargeModeMB = 1;  // large-file mode for any file above 1 MiB
    TheSettings.RestoreSession = false;
    TheSettings.DetectChanges = false;
    TheSettings.LspEnabled = false;
    Languages::Load();
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    OpenRequest request;
    request.path = args.file;
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    if (!doc || !doc->largeFile) {
        fprintf(stderr, "cannot open %ls in large-file mode: %ls\n", args.file.c_str(), error.c_str());
        return 1;
    }
    frame->ShowDoc(doc, true, -1, false);
    LargeFile& lf = *doc->largeFile;
    // Runs what waits in the queue, as the main loop does, for at most that long or until done() holds.
    double longestTurnMs = 0;
    uint64_t mostReads = 0, turns = 0;
    auto run = [&](DWORD ms, const std::function<bool()>& done) {
        const ULONGLONG end = GetTickCount64() + ms;
        while (!done() && GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                const uint64_t reads = LargeFile::chunkReads;
                const auto start = std::chrono::steady_clock::now();
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                longestTurnMs = std::max(longestTurnMs, took);
                mostReads = std::max(mostReads, LargeFile::chunkReads - reads);
                ++turns;
            }
        }
    };
    run(500, [] { return false; });  // shown, its first ticks
    longestTurnMs = 0;
    mostReads = turns = 0;

    filter::Criteria criteria;
    criteria.text = args.Text(L"--needle", L"timeout");
    criteria.matchCase = true;
    AnswerProbe probe(frame->hwnd);
    const auto start = std::chrono::steady_clock::now();
    doc->filter = std::make_shared<LineFilter>();
    doc->filter->matcher = std::make_shared<const filter::Matcher>(criteria);
    LargeFile::FilterChanged(doc);
    run(INFINITE, [&] { return lf.FilterComplete(); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run(INFINITE, [&] { return !lf.growFiltered; });
    const double windowSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run(300, [] { return false; });  // the last ticks
    probe.Stop();
    if (!lf.FilterComplete()) {
        fprintf(stderr, "the filter did not complete\n");
        return 1;
    }
    Print("seconds", seconds);
    Print("window_seconds", windowSeconds);
    Print("shown", lf.shownLines);
    Print("lines", lf.scannedBreaks + (lf.scannedEndsWithBreak ? 0 : 1));
    Print("window_lines", static_cast<uint64_t>(lf.entries.size()));
    Print("longest_wait_ms", probe.LongestMs());
    Print("waits_over_250_ms", probe.Over250());
    Print("waits", probe.Sent());
    Print("longest_turn_ms", longestTurnMs);
    Print("most_reads_a_turn", mostReads);
    Print("turns", turns);
    fflush(stdout);
    // Tearing the window down measures nothing.
    ExitProcess(0);
}

// ---- Row 9: the five steps of a new log ----

// What a user does first with a log too large to load, in a window as File > Open shows it: open it and
// wait for its lines to be counted, count a word, count it ignoring case, count a regular expression
// (the Find dialog's Count, each on the search thread as the dialog starts it), and filter on a level
// (Filter Lines "Errors only", through the filter bar's matcher). --word TEXT, --regex PATTERN, --level N
// (4 errors, 3 warnings). Each step is timed from the user's request to its result; the counts are run
// --repeat times and the best kept (the open and the filter once more after the first, the best kept
// too). Prints each step's result and seconds, their total, and the peak memory of the process, the
// window and every step included.
int StepsRow(const Args& args) {
    OleInitialize(nullptr);
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.LargeModeMB = 1;  // large-file mode for any file above 1 MiB
    TheSettings.RestoreSession = false;
    TheSettings.DetectChanges = false;
    TheSettings.LspEnabled = false;
    Languages::Load();
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    // Runs what waits in the queue, as the main loop does, until done() holds.
    auto pump = [&](const std::function<bool()>& done) {
        while (!done()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const uint64_t repeat = std::max<uint64_t>(args.Number(L"--repeat", 3), 1);

    // 1. Open, and count the lines.
    double countSeconds = 1e30;
    Document* doc = nullptr;
    {
        const auto start = Clock::now();
        OpenRequest request;
        request.path = args.file;
        std::wstring error;
        doc = TheApp.OpenPath(request, error);
        if (!doc || !doc->largeFile) {
            fprintf(stderr, "cannot open %ls in large-file mode: %ls\n", args.file.c_str(), error.c_str());
            return 1;
        }
        frame->ShowDoc(doc, true, -1, false);
        LargeFile& lf = *doc->largeFile;
        pump([&] { return lf.doneSegments.load() == static_cast<int64_t>(lf.segmentCount) && lf.activeCounters.load() == 0; });
        countSeconds = since(start);
        pump([&] { return lf.CountingComplete(); });
    }
    LargeFile& lf = *doc->largeFile;
    for (uint64_t again = 1; again < repeat; ++again) {
        const auto start = Clock::now();
        lf.StartCounting(0);
        pump([&] { return lf.activeCounters.load() == 0; });
        countSeconds = std::min(countSeconds, since(start));
        pump([&] { return lf.CountingComplete(); });
    }
    Print("lines", static_cast<uint64_t>(lf.KnownLineCount()));
    Print("count_seconds", countSeconds);

    // 2-4. Counts, as the Find dialog's Count button starts them.
    auto count = [&](const char* name, const std::wstring& what, bool matchCase, bool regex) {
        SearchOptions options;
        options.what = ToUtf8(what);
        options.matchCase = matchCase;
        options.mode = regex ? SearchMode::RegularExpression : SearchMode::Normal;
        double best = 1e30;
        uint64_t matches = 0;
        for (uint64_t r = 0; r < repeat; ++r) {
            const auto start = Clock::now();
            LargeFile::Find(frame, options, false, true);
            const std::shared_ptr<SearchRun> run = lf.search;
            if (!run) {
                fprintf(stderr, "the count of %s did not start\n", name);
                return false;
            }
            pump([&] { return !lf.search; });
            best = std::min(best, since(start));
            if (run->failed || run->badPattern) {
                fprintf(stderr, "the count of %s failed\n", name);
                return false;
            }
            matches = run->count;
        }
        printf("%s_matches %llu\n%s_seconds %.6f\n", name, static_cast<unsigned long long>(matches), name, best);
        return true;
    };
    const std::wstring word = args.Text(L"--word", L"timeout");
    std::wstring upper = word;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    if (!count("word", word, true, false) || !count("case", upper, false, false) ||
        !count("regex", args.Text(L"--regex", L"latency=[0-9]{4}ms"), true, true))
        return 1;

    // 5. Filter on a level, as the filter bar sets it.
    filter::Criteria criteria;
    criteria.minLevel = static_cast<uint8_t>(args.Number(L"--level", logs::kLevelError));
    double filterSeconds = 1e30;
    for (uint64_t r = 0; r < std::min<uint64_t>(repeat, 2); ++r) {
        doc->filter = std::make_shared<LineFilter>();
        LargeFile::FilterChanged(doc);
        const auto start = Clock::now();
        doc->filter->matcher = std::make_shared<const filter::Matcher>(criteria);
        LargeFile::FilterChanged(doc);
        pump([&] { return lf.FilterComplete(); });
        filterSeconds = std::min(filterSeconds, since(start));
    }
    Print("level_shown", lf.shownLines);
    Print("level_seconds", filterSeconds);
    Print("level_record_bytes", static_cast<uint64_t>(lf.groups.Bytes()));
    PrintPeakMemory();
    fflush(stdout);
    // Tearing the window down measures nothing.
    ExitProcess(0);
}

struct Row {
    const wchar_t* name;
    int (*run)(const Args& args);
};
const Row kRows[] = {
    {L"count", CountRow},
    {L"page", PageRow},
    {L"level", LevelRow},
    {L"filter", FilterRow},
    {L"files", FilesRow},
    {L"search", SearchRow},
    {L"largefilter", LargeFilterRow},
    {L"filterwindow", FilterWindowRow},
    {L"steps", StepsRow},
};

// ---- The generated log ----

// xorshift64*: the same numbers on every machine.
struct Random {
    uint64_t state = 0x0F1E2D3C4B5A6978ull;
    uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 33) % n); }
};

void AppendNumber(std::string& out, uint64_t value, int digits) {
    char buf[24];
    for (int i = digits - 1; i >= 0; --i, value /= 10) buf[i] = static_cast<char>('0' + value % 10);
    out.append(buf, static_cast<size_t>(digits));
}

// One log line without its break: a time stamp, a level, a thread, its latency and words, some of them
// not ASCII.
void AppendLine(std::string& out, Random& random, uint64_t& milliseconds) {
    static const char* const kLevels[] = {"TRACE", "DEBUG", "DEBUG", "INFO ", "INFO ", "INFO ", "INFO ", "WARN ", "ERROR"};
    static const char* const kWords[] = {
        "request", "session",  "user",     "upload", "cache",  "miss",   "hit",       "timeout", "retry",
        "connected", "closed", "database", "query",  "rows",   "commit", "rollback",  "worker",  "queue",
        "message", "latency",  "ms",       "bytes",  "ok",     "failed", "refused",   "config",  "reload",
        "café",    "naïve",    "Zürich",   "résumé", "Привет", "мир",    "東京",      "数据",    "→",
        "✓",       "Ωmega",    "señal",    "łódź",   "ß",      "😀"};
    milliseconds += 1 + random.Below(250);
    const uint64_t day = milliseconds / 86400000;
    const uint64_t inDay = milliseconds % 86400000;
    out += "2024-";
    AppendNumber(out, 1 + day / 28 % 12, 2);
    out += '-';
    AppendNumber(out, 1 + day % 28, 2);
    out += ' ';
    AppendNumber(out, inDay / 3600000, 2);
    out += ':';
    AppendNumber(out, inDay / 60000 % 60, 2);
    out += ':';
    AppendNumber(out, inDay / 1000 % 60, 2);
    out += '.';
    AppendNumber(out, inDay % 1000, 3);
    out += ' ';
    out += kLevels[random.Below(std::size(kLevels))];
    out += " [worker-";
    AppendNumber(out, random.Below(16), 2);
    out += ']';
    // A field on every line, as a request log writes its time: 1 to 5 digits.
    out += " latency=";
    const int digits = 1 + static_cast<int>(random.Below(5));
    AppendNumber(out, (digits > 1 ? 1 : 0) + random.Next() % 9, 1);
    if (digits > 1) AppendNumber(out, random.Next() % 10000, digits - 1);
    out += "ms";
    const uint32_t words = 3 + random.Below(14);
    for (uint32_t w = 0; w < words; ++w) {
        out += ' ';
        if (random.Below(5) == 0) {
            AppendNumber(out, random.Next() % 1000000, 1 + random.Below(6));
        } else {
            out += kWords[random.Below(std::size(kWords))];
        }
    }
}

class Writer {
public:
    explicit Writer(const std::wstring& path)
        : file_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {
        if (file_ == INVALID_HANDLE_VALUE) fprintf(stderr, "cannot write %ls: %ls\n", path.c_str(), ErrorText(GetLastError()).c_str());
    }
    ~Writer() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    bool Ok() const { return file_ != INVALID_HANDLE_VALUE && ok_; }
    void Write(const std::string& bytes) {
        DWORD wrote = 0;
        if (!ok_ || !WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) || wrote != bytes.size()) {
            if (ok_) fprintf(stderr, "write failed: %ls\n", ErrorText(GetLastError()).c_str());
            ok_ = false;
        }
    }

private:
    HANDLE file_;
    bool ok_ = true;
};

int Make(const std::wstring& path, uint64_t mib, const std::wstring& crlfPath) {
    const uint64_t target = mib << 20;
    Writer lf(path);
    std::unique_ptr<Writer> crlf = crlfPath.empty() ? nullptr : std::make_unique<Writer>(crlfPath);
    if (!lf.Ok() || (crlf && !crlf->Ok())) return 1;
    Random random;
    uint64_t milliseconds = 0;
    uint64_t written = 0;
    uint64_t lines = 0;
    std::string piece;
    std::string crlfPiece;
    constexpr size_t kPiece = 4 << 20;
    piece.reserve(kPiece + 4096);
    crlfPiece.reserve(kPiece + 200000);
    while (written < target && lf.Ok()) {
        piece.clear();
        crlfPiece.clear();
        while (piece.size() < kPiece && written + piece.size() < target) {
            const size_t start = piece.size();
            AppendLine(piece, random, milliseconds);
            if (crlf) {
                crlfPiece.append(piece, start, piece.size() - start);
                crlfPiece += "\r\n";
            }
            piece += '\n';
            ++lines;
        }
        lf.Write(piece);
        if (crlf) crlf->Write(crlfPiece);
        written += piece.size();
    }
    if (!lf.Ok() || (crlf && !crlf->Ok())) return 1;
    Print("bytes", written);
    Print("lines", lines);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // As the editor: large-file mode's opener, among others, comes with its feature.
    RegisterFeatures(Features());
    StartFeatures();
    if (argc >= 4 && std::wstring(argv[1]) == L"make") return Make(argv[2], _wcstoui64(argv[3], nullptr, 10), argc > 4 ? argv[4] : L"");
    if (argc >= 3) {
        Args args;
        args.file = argv[2];
        for (int i = 3; i + 1 < argc; i += 2) args.options[argv[i]] = argv[i + 1];
        for (const Row& row : kRows) {
            if (row.name == std::wstring(argv[1])) return row.run(args);
        }
    }
    fwprintf(stderr, L"usage: LargeBench make LOG MIB [CRLF_LOG] | LargeBench ROW FILE [--repeat N] [--limit BYTES]\nrows:");
    for (const Row& row : kRows) fwprintf(stderr, L" %ls", row.name);
    fwprintf(stderr, L"\n");
    return 2;
}
