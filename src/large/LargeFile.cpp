// The large-file model: opening with format detection, reopening in place, closing, chunked reads and
// the process-wide list of large files.
#include "large/LargeFile.h"

#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"

namespace {

constexpr uint64_t kSampleBytes = 1ull << 20;

// How a code page stores its units, and the byte-order mark skipped at the start of the file.
struct Layout {
    uint32_t codePage;
    uint64_t unit;
    bool bigEndian;
    std::string_view mark;
};
constexpr Layout kLayouts[] = {
    {kCpUtf16Le, 2, false, {"\xFF\xFE", 2}},
    {kCpUtf16Be, 2, true, {"\xFE\xFF", 2}},
    {kCpUtf32Le, 4, false, {"\xFF\xFE\x00\x00", 4}},
    {kCpUtf32Be, 4, true, {"\x00\x00\xFE\xFF", 4}},
    {kCpUtf8, 1, false, {"\xEF\xBB\xBF", 3}},
    {kCpLatin1, 1, false, {}},
};

// The format of the file's bytes in the encoding: the mark is skipped whenever the bytes are there,
// whatever the encoding's own mark flag says.
LargeFile::Format FormatFor(const Encoding& encoding, std::string_view head) {
    LargeFile::Format format;
    format.codePage = encoding.codePage;
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&](const Layout& l) { return l.codePage == encoding.codePage; });
    if (layout == std::end(kLayouts)) {
        CPINFO info{};
        format.multiByte = GetCPInfo(encoding.codePage, &info) && info.MaxCharSize > 1;
        return format;
    }
    format.unit = layout->unit;
    format.bigEndian = layout->bigEndian;
    if (!layout->mark.empty() && head.substr(0, layout->mark.size()) == layout->mark) format.dataStart = layout->mark.size();
    return format;
}

// The encoding that a byte-order mark at the start of the bytes names; none without a mark.
std::optional<Encoding> MarkedEncoding(std::string_view bytes) {
    const DetectedEncoding detected = DetectEncodingStart(bytes.substr(0, 4)).detected;
    if (!detected.encoding.bom) return std::nullopt;
    return detected.encoding;
}

}  // namespace

std::vector<LargeFile*>& LargeFiles() {
    static std::vector<LargeFile*> files;
    return files;
}

LargeFile::LargeFile(Document* owner) : doc(owner) {
    LargeFiles().push_back(this);
    if (LargeFiles().size() == 1) {
        if (HWND host = HostWindow()) {
            SetTimer(host, kTimerTick, kTickMs, nullptr);
            SetTimer(host, kTimerDisk, kDiskPollMs, nullptr);
        }
    }
}

LargeFile::~LargeFile() { Close(); }

bool LargeFile::Live(const LargeFile* lf) {
    const auto& all = LargeFiles();
    return std::find(all.begin(), all.end(), lf) != all.end();
}

bool LargeFile::Open(Document* doc, const std::wstring& path, std::optional<Encoding> requested, Encoding fallback,
                     std::wstring& error) {
    auto lf = std::make_unique<LargeFile>(doc);
    lf->path = path;
    lf->forced = requested;
    if (!lf->OpenFile(requested, fallback, error)) return false;

    EditorView& host = WorkerHost();
    void* sciDoc = host.directFunction ? reinterpret_cast<void*>(host.Call(SCI_CREATEDOCUMENT, 0, 0)) : nullptr;
    if (!sciDoc) {
        error = Tr(L"There is not enough memory to open this file.");
        return false;
    }
    host.Call(SCI_SETDOCPOINTER, 0, reinterpret_cast<sptr_t>(sciDoc));
    host.Call(SCI_SETUNDOCOLLECTION, 0);
    host.Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    host.Call(SCI_SETEOLMODE, static_cast<uptr_t>(lf->eolMode));
    lf->Fill(host, lf->format.dataStart, false, 0, kOpenLines);
    host.Call(SCI_SETDOCPOINTER, 0, 0);

    // The document takes everything only now, so that a failure above leaves it as it was.
    if (doc->sciDoc) host.Call(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<sptr_t>(doc->sciDoc));
    doc->sciDoc = sciDoc;
    doc->encoding = lf->encoding;
    doc->binary = lf->binary;
    doc->eolMode = lf->eolMode;
    doc->mixedEols = lf->mixedEols;
    doc->noStyling = true;
    doc->readOnly = true;
    if (doc->largeFile) doc->largeFile->Close();
    doc->largeFile = std::move(lf);
    return true;
}

bool LargeFile::OpenFile(std::optional<Encoding> requested, Encoding fallback, std::wstring& error, bool again) {
    StopCounting();
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER length{};
    if (opened == INVALID_HANDLE_VALUE || !GetFileSizeEx(opened, &length)) {
        error = ErrorText(GetLastError());
        if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
        if (file != INVALID_HANDLE_VALUE) StartCounting(UINT64_MAX);
        return false;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = opened;
    size = static_cast<uint64_t>(length.QuadPart);
    GetFileTime(file, nullptr, nullptr, &lastWrite);

    std::string sample(std::min(size, kSampleBytes), '\0');
    sample.resize(large::ReadAt(file, 0, sample.data(), sample.size()));
    // Read again, a file that now starts with another byte-order mark than it did is another text:
    // its mark decides over the encoding forced on the old one.
    if (again && requested) {
        const std::optional<Encoding> mark = MarkedEncoding(sample);
        if (mark && mark != MarkedEncoding(head)) {
            requested.reset();
            forced.reset();
        }
    }
    head.assign(sample, 0, std::min<size_t>(sample.size(), kEdgeBytes));
    ReadTail();

    if (requested) {
        encoding = *requested;
        binary = false;
    } else {
        const DetectedEncoding detected = DetectEncoding(sample, fallback);
        encoding = detected.encoding;
        binary = detected.binary;
    }
    format = FormatFor(encoding, head);

    std::string utf8;
    if (sample.size() > format.dataStart) {
        uint64_t text = sample.size() - format.dataStart;
        text -= text % format.unit;
        // A CR that ends the sample of a file that goes on is undecided: its LF may be the next unit.
        const char* start = sample.data() + format.dataStart;
        if (text >= format.unit && format.dataStart + text < size && large::ReadUnit(format, start + text - format.unit) == '\r')
            text -= format.unit;
        large::AppendAsUtf8(utf8, start, text, format);
    }
    const int eol = DetectLineEnding(utf8, &mixedEols);
    eolMode = eol >= 0 ? eol : std::clamp(TheSettings.NewEol, 0, 2);

    firstLine = 0;
    restarts = 0;
    StartCounting(0);
    StartFilter(0);
    return true;
}

bool LargeFile::Reopen(std::optional<Encoding> requested, std::wstring& error) {
    // Each view's place: the offset of its first visible entry, filtered the start of that entry's line.
    const std::vector<View> views = ViewsOf(doc);
    std::vector<uint64_t> anchors;
    for (const View& place : views) {
        const uint64_t top = FirstVisibleEntry(*place.view);
        anchors.push_back(entries.empty() ? format.dataStart : filter ? EntryLineStart(top) : entries[top].offset);
    }

    CancelSearch();
    // The encoding in use asked for again (a reload, a file rewritten on disk) reads the file as a fresh
    // open does: in the encoding the user chose, if any, else in the one detected anew, so that a file
    // rewritten in another encoding is read in that one. Another encoding is the user's choice from now on.
    const bool again = requested && *requested == encoding;
    if (!OpenFile(again ? forced : requested, requested ? *requested : encoding, error, again)) return false;
    if (!again) forced = requested;
    if (doc) {
        doc->encoding = encoding;
        doc->binary = binary;
        doc->eolMode = eolMode;
        doc->mixedEols = mixedEols;
        doc->diskTime = lastWrite;
        doc->diskSize = size;
    }
    if (filter) {
        // Filtered anew from the start of the file (OpenFile started the run): empty until the first
        // results, then back at the first view's line once the filter gets there.
        if (!views.empty()) anchorLineStart = anchors.front();
        else if (!viewMoved) anchorLineStart = format.dataStart;
        viewMoved = reloadFiltered = growFiltered = false;
        pendingMatch = -1;
        shownCaret = shownTop = -1;
        entryLines.clear();
        entryRanks.clear();
        firstEntryRank = 0;
    }
    for (size_t i = 0; i < views.size(); ++i) {
        EditorView& view = *views[i].view;
        view.Call(SCI_SETEOLMODE, static_cast<uptr_t>(eolMode));
        if (filter) {
            Load(view, {}, true, 0);
        } else {
            Fill(view, LineStartBefore(anchors[i]), false, kSideLines, kSideLines);
            view.Call(SCI_SETFIRSTVISIBLELINE, view.Call(SCI_VISIBLEFROMDOCLINE, EntryAt(anchors[i])));
        }
        RefreshBar(views[i].frame, views[i].pane);
    }
    if (views.empty()) stale = true;
    RefreshWindows(doc);
    return true;
}

void LargeFile::Close() {
    StopSearch();
    StopCounting();
    StopFilter();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    auto& all = LargeFiles();
    const auto it = std::find(all.begin(), all.end(), this);
    if (it == all.end()) return;
    all.erase(it);
    if (all.empty()) {
        if (HWND host = HostWindow()) {
            KillTimer(host, kTimerTick);
            KillTimer(host, kTimerDisk);
        }
    }
    segments.reset();
    segmentCount = 0;
    mergedSegments = 0;
    breaksBefore.assign(1, 0);
    std::vector<Entry>().swap(entries);
    std::string().swap(scratch);
    std::string().swap(head);
    std::string().swap(tail);
}

void LargeFile::ReadTail() {
    const uint64_t length = std::min(size, kEdgeBytes);
    tail.resize(static_cast<size_t>(length));
    tail.resize(large::ReadAt(file, size - length, tail.data(), length));
}

void LargeFile::ReadChunk(Chunk& out, uint64_t offset, uint64_t length) {
    ++chunkReads;
    out.format = format;
    out.fileSize = size;
    out.start = Aligned(std::min(size, offset));
    out.bytes.resize(std::min(size - std::min(size, out.start), length));
    out.bytes.resize(large::ReadAt(file, out.start, out.bytes.data(), out.bytes.size()));
}
