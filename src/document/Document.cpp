#include "document/Document.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <ILoader.h>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "document/FileText.h"
#include "document/Languages.h"
#include "document/LongLines.h"
#include "document/UndoSteps.h"

namespace {

constexpr size_t kPiece = 64u * 1024 * 1024;

// The first language of the registry.
const Language* NormalText() { return Languages::all.empty() ? nullptr : Languages::all.front().get(); }

// A text as a writer reads it, a slice at a time: each is given in order to the function, which says
// whether to go on; false when the text could not be read whole or a slice said to stop. There is at
// least one slice (an empty text's is empty), and each ends on a character's start.
using TextSlices = std::function<bool(const std::function<bool(std::string_view)>& slice)>;

// Encodes the slices in an encoding, its byte-order mark before the first only: each piece of bytes to
// write; false when write said to stop or the text could not be converted (converted false).
bool EncodeSlices(const TextSlices& text, Encoding encoding, const std::function<bool(std::string_view)>& write,
                  bool& converted) {
    converted = true;
    bool first = true;
    return text([&](std::string_view slice) {
        Encoding piece = encoding;
        piece.bom = encoding.bom && first;
        first = false;
        bool stopped = false;
        const bool done = EncodeInPieces(slice, piece, [&](std::string_view bytes) {
            stopped = !write(bytes);
            return !stopped;
        });
        converted = done || stopped;
        return done;
    });
}

// Writes a text in an encoding to an open file, piece by piece; false with the error text set.
bool WriteText(HANDLE file, const TextSlices& text, Encoding encoding, std::wstring& error) {
    DWORD code = 0;
    bool wrote = true, converted = true;
    const bool whole = EncodeSlices(text, encoding, [&](std::string_view bytes) {
        wrote = WriteAllBytes(file, bytes, code);
        return wrote;
    }, converted);
    if (!wrote) error = ErrorText(code);
    else if (!converted) error = Format(L"The text could not be converted to {0}.", EncodingName(encoding));
    else if (!whole) error = ErrorText(ERROR_READ_FAULT);
    return whole;
}

// Writes a text over a file in place (made when missing), from its start, and cuts what is left of
// the old file. It shares the file with other writers: a file that a running program keeps open
// for writing (a log, say) can still be saved. Over a file with old bytes, the text is converted once
// before the file is opened, which tells its length and finds a character the encoding cannot hold
// before anything is written; room for it is then reserved, so that a full disk stops the write
// before an old byte is touched. `touched` says whether the file was written (part-way when it failed).
bool WriteInPlace(const std::wstring& path, const TextSlices& text, Encoding encoding, std::wstring& error,
                  bool& touched) {
    touched = false;
    uint64_t length = 0;
    const DiskStamp existing = StampOf(path);
    bool converted = true;
    if (existing.present && existing.size > 0 && !EncodeSlices(text, encoding, [&](std::string_view bytes) {
            length += bytes.size();
            return true;
        }, converted)) {
        error = converted ? ErrorText(ERROR_READ_FAULT)
                          : Format(L"The text could not be converted to {0}.", EncodingName(encoding));
        return false;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = ErrorText(GetLastError());
        return false;
    }
    if (DWORD code = 0; !ReserveLength(file, length, code)) {
        CloseHandle(file);
        error = ErrorText(code);
        return false;
    }
    touched = true;
    bool ok = WriteText(file, text, encoding, error);
    if (ok && !SetEndOfFile(file)) {
        error = ErrorText(GetLastError());
        ok = false;
    }
    CloseHandle(file);
    return ok;
}

// A conversion that cannot work fails on the first piece: trying that piece tells before any file is
// touched.
bool CanEncode(const TextSlices& text, Encoding encoding, std::wstring& error) {
    bool can = true;
    text([&](std::string_view first) {
        const size_t probe = encoding_detail::Utf8PieceLength(first, 0, 65536);
        can = EncodeInPieces(first.substr(0, probe), encoding, [](std::string_view) { return true; });
        return false;
    });
    if (can) return true;
    error = Format(L"The text could not be converted to {0}.", EncodingName(encoding));
    return false;
}

// The text of a document, where the editing control keeps it, for the life of a lease.
std::string_view LeasedText(const HostLease& lease) {
    const EditorView& v = lease.View();
    const auto* text = reinterpret_cast<const char*>(v.Call(SCI_GETCHARACTERPOINTER));
    return text ? std::string_view(text, static_cast<size_t>(v.Call(SCI_GETLENGTH))) : std::string_view();
}

bool FileStamp(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

uint64_t StampSize(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int NewEolMode() { return std::clamp(TheSettings.NewEol, 0, 2); }

// Without a desktop (or with a display that went away) the hidden editing control cannot be made;
// every document operation that needs it then fails with this.
bool NoEditingControl(std::wstring& error) {
    if (WorkerHost().directFunction) return false;
    error = Tr(L"No editing control could be created.");
    return true;
}

// The file that writing `target` replaces (links followed) and whether a file is there; false with the
// error text when nothing may be written: a link that leads nowhere, a read-only file.
bool WritableTarget(const std::wstring& target, std::wstring& destination, bool& isFile, std::wstring& error) {
    // A link (or a path through a linked folder) is written into the file it leads to: that file is
    // replaced, with its backup copy and temporary file beside it, and the link stays a link.
    if (DWORD code = 0; !ResolveWriteTarget(target, destination, code)) {
        error = Format(L"{0} is a link to a file that can't be found, so it was left as it is.", FileName(target)) +
                L"\n\n" + ErrorText(code);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(destination.c_str());
    isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (isFile && (attributes & FILE_ATTRIBUTE_READONLY)) {
        // Windows refuses to write or replace a read-only file; say so before any file is made
        // (a file system mapped from elsewhere may not enforce the attribute).
        error = ErrorText(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// How writing a text over its file ended.
struct TextWrite {
    enum End { Written, Failed, Changed };
    End end = Failed;
    bool touched = false;  // the file itself was written, perhaps part-way: what it holds is this write's
    std::wstring left;     // a temporary file that holds the whole text, named in the error
};

// Writes the text over `destination` (links followed; `isFile` when a file is there) as every save and
// copy of a document does. With SafeSave the text goes into a temporary file beside it that takes its
// place with one rename; the file itself is written in place where it has other names, where another
// program holds it open, or where its folder refuses new files. Without SafeSave it is written in
// place. Every write in place reserves the room for the new text first, and a failure after the old
// bytes were touched says the file may hold part of it. A file that no longer has the `expected` stamp
// (another program wrote it) is left alone. The error text says why when the text was not written.
TextWrite WriteTextOver(const std::wstring& destination, bool isFile, const TextSlices& text, Encoding encoding,
                        const DiskStamp* expected, bool safe, std::wstring& error) {
    TextWrite outcome;
    const auto writeDirectly = [&] {
        bool touched = false;
        if (WriteInPlace(destination, text, encoding, error, touched)) {
            outcome.end = TextWrite::Written;
        } else if (touched) {
            outcome.touched = true;
            error += L"\n\n" + Format(L"{0} may now hold only part of the new text.", FileName(destination));
        }
        return outcome;
    };
    if (!safe) return writeDirectly();
    std::wstring writeError;
    const SafeWriteResult result = ReplaceThroughTemporary(
        destination,
        [&](HANDLE file, DWORD& code) {
            if (WriteText(file, text, encoding, writeError)) return true;
            code = ERROR_WRITE_FAULT;
            return false;
        },
        {.expected = expected, .inPlaceWhenHeld = true});
    const std::wstring& temp = result.temporary;
    const auto leftIn = [&](const std::wstring& reason) {
        outcome.left = temp;
        error = Format(L"The file couldn't be replaced, so the text was saved as {0}.", FileName(temp)) + L"\n\n" +
                reason;
        return outcome;
    };
    switch (result.outcome) {
        case SafeWriteResult::Replaced: outcome.end = TextWrite::Written; break;
        case SafeWriteResult::Stopped: error = ErrorText(ERROR_OPERATION_ABORTED); break;
        case SafeWriteResult::Changed: outcome.end = TextWrite::Changed; break;
        case SafeWriteResult::NoTemporary:
            // A folder that refuses new files but lets the target be written: nothing has been written
            // yet, so writing the target itself is the only way to save.
            if (IsNewFileRefusal(result.error)) return writeDirectly();
            // Any other reason (a disk with no room for a new file, which may still let the target be
            // written in place and cut it) leaves the file as it was, and says why.
            error = ErrorText(result.error);
            break;
        case SafeWriteResult::WriteFailed:
            // A failed write (a full disk, say) leaves the target as it was.
            error = writeError.empty() ? ErrorText(result.error) : writeError;
            break;
        case SafeWriteResult::Unresolved:  // resolved before; a link changed meanwhile is left alone
            error = ErrorText(result.error);
            break;
        case SafeWriteResult::TemporaryLeft:
            // Written in place part-way: the temporary file holds the only whole copy.
            outcome.touched = true;
            return leftIn((writeError.empty() ? ErrorText(result.error) : writeError) + L"\n\n" +
                          Format(L"{0} may now hold only part of the new text.", FileName(destination)));
        case SafeWriteResult::ReplaceFailed:
            // Another program holds the file so that it can be neither replaced nor written: the text
            // waits in the temporary file, named. Any other reason leaves the file whole, as said.
            if (isFile && !temp.empty() && IsHeldFileError(result.error)) return leftIn(ErrorText(result.error));
            if (!temp.empty()) DeleteFileW(temp.c_str());
            error = ErrorText(result.error);
            break;
    }
    return outcome;
}

}  // namespace

std::vector<std::unique_ptr<Document>>& OpenDocuments() {
    static std::vector<std::unique_ptr<Document>> documents;
    return documents;
}

bool Document::StillOpen(int expectedId) const {
    for (const auto& open : OpenDocuments())
        if (open.get() == this) return open->id == expectedId;
    return false;
}

// ---- Worker host ----

EditorView& WorkerHost() {
    static EditorView* view = [] {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = L"OrvaneWorkerHost";
        RegisterClassW(&wc);
        HWND host = CreateWindowExW(WS_EX_TOOLWINDOW, L"OrvaneWorkerHost", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, instance, nullptr);
        auto* v = new EditorView();  // lives until the process ends
        // Without a desktop no editing control can be made: the view then stays without one.
        if (v->Create(host, 1, false)) v->Call(SCI_SETUNDOCOLLECTION, 1);
        return v;
    }();
    return *view;
}

HostLease::HostLease(const Document& doc) : view_(WorkerHost()) {
    if (view_.directFunction) view_.Call(SCI_SETDOCPOINTER, 0, reinterpret_cast<sptr_t>(doc.sciDoc));
}

HostLease::~HostLease() {
    if (view_.directFunction) view_.Call(SCI_SETDOCPOINTER, 0, 0);
}

namespace {

// Builds an editing-control document through the control's loader from text given in pieces: the
// text is copied once, into the document's own buffer, which is made at its full size at the start.
class LoaderSink : public TextSink {
public:
    // A text longer than `highlightLimit` gets no style bytes (no lexer will colour it).
    explicit LoaderSink(uint64_t highlightLimit, bool noStyles = false) : limit_(highlightLimit), noStyles_(noStyles) {}
    ~LoaderSink() override { Restart(); }
    LoaderSink(const LoaderSink&) = delete;
    LoaderSink& operator=(const LoaderSink&) = delete;

    bool Begin(uint64_t length) override {
        Restart();
        EditorView& host = WorkerHost();
        if (!host.directFunction) return false;  // no editing control could be made
        noStyling = noStyles_ || length > limit_;
        int options = 0;
        if (length > 1073741822u) options |= SC_DOCUMENTOPTION_TEXT_LARGE;
        if (noStyling) options |= SC_DOCUMENTOPTION_STYLES_NONE;
        loader_ = reinterpret_cast<Scintilla::ILoader*>(
            host.Call(SCI_CREATELOADER, static_cast<uptr_t>(length + 1), options));
        return loader_ != nullptr;
    }

    bool Append(std::string_view utf8) override {
        for (size_t done = 0; done < utf8.size();) {
            size_t piece = std::min(kPiece, utf8.size() - done);
            if (!loader_ || loader_->AddData(utf8.data() + done, static_cast<Sci_Position>(piece)) != SC_STATUS_OK) {
                Restart();
                return false;
            }
            done += piece;
        }
        return loader_ != nullptr;
    }

    void Restart() override {
        if (loader_) loader_->Release();
        loader_ = nullptr;
    }

    // The document holding the text given; the caller owns its one reference. 0 when none was made.
    void* Finish() {
        if (!loader_) return nullptr;
        void* sciDoc = loader_->ConvertToDocument();
        loader_ = nullptr;
        if (!sciDoc) return nullptr;
        EditorView& host = WorkerHost();
        host.Call(SCI_SETDOCPOINTER, 0, reinterpret_cast<sptr_t>(sciDoc));
        host.Call(SCI_SETUNDOCOLLECTION, 1);
        host.Call(SCI_EMPTYUNDOBUFFER);
        host.Call(SCI_SETSAVEPOINT);
        host.Call(SCI_SETCODEPAGE, SC_CP_UTF8);
        host.Call(SCI_SETCHANGEHISTORY, SC_CHANGE_HISTORY_ENABLED);
        host.Call(SCI_SETDOCPOINTER, 0, 0);
        return sciDoc;
    }

    bool noStyling = false;  // the document was made without style bytes

private:
    uint64_t limit_;
    bool noStyles_;
    Scintilla::ILoader* loader_ = nullptr;
};

// Hands the text a worker reads to a LoaderSink: the loader is made on the waiting window's thread, as
// every call into the worker host's control is (making one also resets that control's folding), and the
// text goes into it from the worker, as the loader allows.
class HandedSink : public TextSink {
public:
    HandedSink(LoaderSink& sink, const OnWaitingThread& onWaiting) : sink_(sink), onWaiting_(onWaiting) {}
    bool Begin(uint64_t length) override {
        bool begun = false;
        onWaiting_([&] { begun = sink_.Begin(length); });
        return begun;
    }
    bool Append(std::string_view utf8) override { return sink_.Append(utf8); }
    void Restart() override { sink_.Restart(); }

private:
    LoaderSink& sink_;
    const OnWaitingThread& onWaiting_;
};

}  // namespace

void* MakeSciDocument(std::string_view utf8, bool noStyling) {
    LoaderSink sink(UINT64_MAX, noStyling);
    if (!sink.Begin(utf8.size()) || !sink.Append(utf8)) return nullptr;
    return sink.Finish();
}

// ---- Document ----

namespace {

ReloadSteps& Steps() {
    static ReloadSteps steps;
    return steps;
}

}  // namespace

void SetReloadSteps(const ReloadSteps& steps) { Steps() = steps; }

Document::Document() { encoding = Encoding{65001, false}; }

Document::~Document() {
    longline::Forget(*this);
    if (sciDoc) WorkerHost().Call(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<sptr_t>(sciDoc));
    if (DocumentSource* source = Source()) source->Close();
    remote.reset();
    lsp.reset();
    git.reset();
    filter.reset();
    largeFile.reset();
}

std::unique_ptr<Document> Document::NewUntitled(int number) {
    auto doc = std::make_unique<Document>();
    doc->untitledNumber = number;
    doc->encoding = DefaultEncoding();
    doc->eolMode = NewEolMode();
    doc->language = NormalText();
    doc->sciDoc = MakeSciDocument({}, false);
    return doc;
}

std::unique_ptr<Document> Document::NewUntitledWithText(
    int number, uint64_t length, const std::function<bool(const std::function<bool(std::string_view)>&)>& each) {
    LoaderSink sink(static_cast<uint64_t>(std::max(1, TheSettings.LargeFileMB)) * 1048576u);
    if (!sink.Begin(length)) return nullptr;
    uint64_t given = 0;
    const bool whole = each([&](std::string_view piece) {
        given += piece.size();
        return given <= length && sink.Append(piece);
    });
    if (!whole || given != length) return nullptr;
    void* sciDoc = sink.Finish();
    if (!sciDoc) return nullptr;
    auto doc = NewUntitled(number);
    if (doc->sciDoc) WorkerHost().Call(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<sptr_t>(doc->sciDoc));
    doc->sciDoc = sciDoc;
    doc->noStyling = sink.noStyling;
    return doc;
}

std::unique_ptr<Document> Document::FromBytes(std::string_view utf8, const Language* language) {
    auto doc = std::make_unique<Document>();
    doc->encoding = DefaultEncoding();
    int eol = DetectLineEnding(utf8.substr(0, std::min<size_t>(utf8.size(), 4u * 1024 * 1024)));
    doc->eolMode = eol >= 0 ? eol : NewEolMode();
    doc->language = language ? language : NormalText();
    doc->sciDoc = MakeSciDocument(utf8, false);
    return doc;
}

std::unique_ptr<Document> Document::Open(const std::wstring& pathIn, const OpenOptions& options, std::wstring& error) {
    std::wstring full = FullPath(pathIn);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!FileStamp(full, data)) {
        error = ErrorText(GetLastError());
        return nullptr;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = Tr(L"The path is a folder.");
        return nullptr;
    }
    uint64_t size = StampSize(data);
    auto doc = std::make_unique<Document>();
    doc->path = full;
    auto stamp = [&](Document& d) {
        d.diskTime = data.ftLastWriteTime;
        d.diskSize = size;
        d.readOnlyOnDisk = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    };
    int largeModeMB = TheSettings.LargeModeMB;
    if (!options.noLargeFile && largeModeMB > 0 && size > static_cast<uint64_t>(largeModeMB) * 1048576u) {
        const docsource::PagedOpener& open = docsource::PagedOpen();
        if (!open) {
            error = Tr(L"This file is too large to open.");
            return nullptr;
        }
        if (!open(doc.get(), full, options.encoding, DefaultEncoding(), error)) return nullptr;
        doc->language = options.language ? options.language : Languages::ForFile(full, "");
        stamp(*doc);
        return doc;
    }
    if (NoEditingControl(error)) return nullptr;
    // The file goes in pieces straight into the editing control's loader.
    LoaderSink sink(static_cast<uint64_t>(std::max(1, TheSettings.LargeFileMB)) * 1048576u);
    FileText read;
    // Reading and decoding a big file takes seconds: a worker does it while the window answers other
    // threads and programs. It reads no setting; the translations it may word an error with are loaded
    // once at the start and only read after.
    bool whole = false;
    AnswerOutsideWhile([&](const OnWaitingThread& onWaiting) {
        HandedSink handed(sink, onWaiting);
        whole = ReadFileText(full, options.encoding, handed, read, error);
    });
    if (!whole) {
        if (error.empty()) error = Tr(L"There is not enough memory to open this file.");
        return nullptr;
    }
    doc->sciDoc = sink.Finish();
    if (!doc->sciDoc) {
        error = Tr(L"There is not enough memory to open this file.");
        return nullptr;
    }
    const DecodedFile& decoded = read.decoded;
    doc->encoding = decoded.encoding;
    doc->binary = decoded.binary;
    if (decoded.invalidPos != -1) {
        doc->invalidEncoding = decoded.encoding;
        doc->invalidPos = decoded.invalidPos;
    }
    doc->noStyling = sink.noStyling;
    doc->eolMode = decoded.eol >= 0 ? decoded.eol : NewEolMode();
    doc->mixedEols = decoded.mixedEols;
    if (options.language)
        doc->language = options.language;
    else if (doc->binary)
        doc->language = NormalText();
    else
        doc->language = Languages::ForFile(full, read.firstLine);  // the decoded first line
    stamp(*doc);
    doc->readOnly = options.readOnly || doc->readOnlyOnDisk;
    return doc;
}

bool Document::Reload(std::optional<Encoding> forced, std::wstring& error, bool* stopped) {
    if (stopped) *stopped = false;
    if (path.empty() || largeFile) return false;
    if (NoEditingControl(error)) return false;
    // Read again, the file keeps the encoding the document has, chosen or detected: text in a code
    // page has no sign of it, and detecting it anew would read it in another. Reopen with Encoding is
    // the way to change it. A byte-order mark found now is such a sign, and a binary file is looked at
    // anew. The document's own encoding asked for by name (the disk check's reload of a rewritten file)
    // is the same wish as none: a file rewritten with a mark of another encoding is read in that one.
    // The file is read and decoded on a worker, as when it opened, with what it needs taken first.
    const Encoding had = encoding, fallback = DefaultEncoding();
    const bool wasBinary = binary;
    const std::wstring file = path;
    DecodedFile decoded;
    bool read = false, halted = false;
    const auto readAndDecode = [&](const std::function<bool(uint64_t, uint64_t)>& goOn) {
        try {
            std::string bytes;
            if (DWORD code = 0; !ReadWholeFile(file, bytes, &code, goOn)) {
                if (code == ERROR_CANCELLED) halted = true;
                else error = ErrorText(code);
                return;
            }
            if (!goOn(bytes.size(), bytes.size())) {
                halted = true;
                return;
            }
            const bool marked = DetectEncodingStart(std::string_view(bytes).substr(0, 4)).detected.encoding.bom;
            if (forced && *forced == had && (wasBinary || marked)) forced.reset();
            else if (!forced && !wasBinary && !marked) forced = had;
            read = DecodeFile(std::move(bytes), forced, fallback, decoded, error);
        } catch (const std::bad_alloc&) {
            read = false;
            error = Tr(L"There is not enough memory to open this file.");
        }
    };
    if (Steps().work) {
        if (!Steps().work(*this, Tr(L"Reloading..."), readAndDecode) && error.empty()) halted = true;
    } else {
        AnswerOutsideWhile([&](const OnWaitingThread&) { readAndDecode([](uint64_t, uint64_t) { return true; }); });
    }
    if (halted || (read && !ApplyDecoded(decoded))) {
        if (stopped) *stopped = true;
        error.clear();
        return false;
    }
    if (!read) return false;
    RefreshDiskStamp();
    return true;
}

bool Document::ApplyDecoded(DecodedFile& decoded) {
    if (largeFile) return false;
    if (Steps().land) {
        // Landed, the history is emptied and the saved state put at the new text, as below.
        if (!Steps().land(*this, decoded.text)) return false;
        std::string().swap(decoded.text);
    } else {
        SetTextNoUndo(decoded.text);
    }
    encoding = decoded.encoding;
    binary = decoded.binary;
    mixedEols = decoded.mixedEols;
    if (decoded.invalidPos != -1) {
        invalidEncoding = decoded.encoding;
        invalidPos = decoded.invalidPos;
    } else {
        invalidEncoding.reset();
        invalidPos = -1;
    }
    if (decoded.eol >= 0) eolMode = decoded.eol;
    {
        HostLease lease(*this);
        lease.View().Call(SCI_EMPTYUNDOBUFFER);
        lease.View().Call(SCI_SETEOLMODE, eolMode);
        lease.View().Call(SCI_SETSAVEPOINT);
    }
    ++changeCount;
    modified = false;
    goneNoticed = false;
    return true;
}

std::string Document::Utf8Text() const {
    HostLease lease(*this);
    return std::string(LeasedText(lease));
}

void Document::SetTextNoUndo(std::string_view utf8) {
    if (largeFile) return;
    HostLease lease(*this);
    EditorView& v = lease.View();
    sptr_t wasReadOnly = v.Call(SCI_GETREADONLY);
    v.Call(SCI_SETREADONLY, 0);
    v.Call(SCI_SETUNDOCOLLECTION, 0);
    v.Call(SCI_CLEARALL);
    v.Call(SCI_APPENDTEXT, utf8.size(), reinterpret_cast<sptr_t>(utf8.data()));
    v.Call(SCI_SETUNDOCOLLECTION, 1);
    v.Call(SCI_EMPTYUNDOBUFFER);
    v.Call(SCI_SETREADONLY, wasReadOnly);
}

bool Document::EncodedText(std::string& bytes) const {
    bytes.clear();
    std::wstring unused;
    if (NoEditingControl(unused)) return false;
    HostLease lease(*this);
    return EncodeText(LeasedText(lease), encoding, bytes);
}

bool Document::LosesCharacters() const {
    HostLease lease(*this);
    return ::LosesCharacters(LeasedText(lease), encoding);
}

bool Document::HasNonAsciiInEncoding() const {
    HostLease lease(*this);
    return ::HasNonAsciiInEncoding(LeasedText(lease), encoding);
}

namespace {

// The editing control's text is handed to a writer this much at a time.
constexpr int64_t kSliceBytes = int64_t{8} << 20;

// Writes a document's text on a worker while the window's thread answers other threads and programs, its
// input left in the queue for after it and closes kept (as during any long work). The document is held
// against changes meanwhile (a change sent to it is refused, as during any change), so what is written
// is its text as it stands; the writer reads it a slice at a time, each copied out of the editing
// control on the window's thread, so no copy of the whole text is made. False when the work could not
// run to its end (there was not the memory for it).
class SlicedWrite {
public:
    explicit SlicedWrite(const Document& doc) : doc_(doc) {
        HostLease lease(doc_);
        length_ = lease.View().Call(SCI_GETLENGTH);
        held_ = undosteps::HoldChanges(lease.View());
    }
    ~SlicedWrite() { undosteps::ReleaseChanges(held_); }
    SlicedWrite(const SlicedWrite&) = delete;
    SlicedWrite& operator=(const SlicedWrite&) = delete;

    bool Run(const std::function<void(const TextSlices& text)>& work) {
        held::Work busy;
        bool ended = false;
        try {
            AnswerOutsideWhile([&](const OnWaitingThread& onWaiting) {
                work([&](const std::function<bool(std::string_view)>& each) { return Slices(onWaiting, each); });
                ended = true;
            });
        } catch (const std::bad_alloc&) {
            return false;
        }
        return ended;
    }

private:
    bool Slices(const OnWaitingThread& onWaiting, const std::function<bool(std::string_view)>& each) const {
        std::string slice;
        int64_t at = 0;
        do {
            bool read = false;
            onWaiting([&] {
                HostLease lease(doc_);
                read = Read(lease.View(), at, slice);
            });
            if (!read) return false;
            at += static_cast<int64_t>(slice.size());
            if (!each(slice)) return false;
        } while (at < length_);
        return true;
    }

    // The slice from at: up to kSliceBytes, ending after a line break near its end where there is one (a
    // code page with shift states ends a line in its first state), else on a character's start; copied
    // from both sides of the control's gap without moving it.
    bool Read(const EditorView& view, int64_t at, std::string& slice) const {
        if (view.Call(SCI_GETLENGTH) != length_) return false;
        int64_t end = std::min(length_, at + kSliceBytes);
        if (end < length_) {
            const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end));
            const int64_t lineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            if (lineStart > at + kSliceBytes / 2) end = lineStart;
            else end = view.Call(SCI_POSITIONBEFORE, static_cast<uptr_t>(end + 1));
            if (end <= at) end = std::min(length_, at + kSliceBytes);
        }
        slice.resize(static_cast<size_t>(end - at) + 1);
        Sci_TextRangeFull range{{at, end}, slice.data()};
        view.Call(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<sptr_t>(&range));
        slice.resize(static_cast<size_t>(end - at));
        return true;
    }

    const Document& doc_;
    int64_t length_ = 0;
    void* held_ = nullptr;
};

}  // namespace

bool Document::WriteCopy(const std::wstring& target, std::wstring& error) {
    if (NoEditingControl(error)) return false;
    const Encoding written = encoding;
    const bool safe = TheSettings.SafeSave;
    const std::wstring own = path;
    bool ownFile = false;
    TextWrite outcome;
    std::wstring failure;
    SlicedWrite write(*this);
    const bool ended = write.Run([&](const TextSlices& text) {
        std::wstring destination;
        bool targetIsFile = false;
        if (!CanEncode(text, written, failure) || !WritableTarget(target, destination, targetIsFile, failure)) return;
        // Asked before the write: the file that a rename puts in its place is another file by identity.
        ownFile = !own.empty() && SameFile(own, target);
        // No backup copy, and the user who chose to replace the file decided about another program's text.
        outcome = WriteTextOver(destination, targetIsFile, text, written, nullptr, safe, failure);
    });
    error = ended ? failure : ErrorText(ERROR_NOT_ENOUGH_MEMORY);
    // What the copy wrote over the document's own file is not another program's change: the next save
    // does not ask about it.
    if (ownFile && (outcome.end == TextWrite::Written || outcome.touched)) RefreshDiskStamp();
    return outcome.end == TextWrite::Written;
}

bool Document::Save(const std::wstring& target, std::wstring& error, bool overwriteChanged, bool* changedOnDisk) {
    if (changedOnDisk) *changedOnDisk = false;
    if (largeFile) {
        error = Tr(L"Files in large-file mode are read-only.");
        return false;
    }
    if (NoEditingControl(error)) return false;
    // The text is encoded and written by a worker, read out of the editing control a slice at a time,
    // while the window answers (SlicedWrite); what the worker needs of the document is taken first.
    const Encoding written = encoding;
    const bool safe = TheSettings.SafeSave, backup = TheSettings.BackupOnSave;
    const std::wstring own = path;
    const DiskStamp known = KnownStamp();
    bool ownFile = false, refused = false;
    TextWrite outcome;
    std::wstring failure;
    SlicedWrite write(*this);
    const bool ended = write.Run([&](const TextSlices& text) {
        std::wstring destination;
        bool targetIsFile = false;
        if (!CanEncode(text, written, failure) || !WritableTarget(target, destination, targetIsFile, failure)) return;
        // The document's own file is overwritten only while it is what the document last read or wrote:
        // another program's newer text is not replaced unasked. A file that went meanwhile is put back.
        const DiskStamp* expected = nullptr;
        ownFile = !own.empty() && SameFile(own, target);
        if (ownFile && !overwriteChanged) {
            const DiskStamp now = StampOf(destination);
            if (now.present || !known.present) {
                expected = &known;
                if (!SameStamp(now, known)) {
                    refused = true;
                    return;
                }
            }
        }
        if (targetIsFile && backup) {
            // The copy is made like a save, never through a link planted in the copy's name, and the file
            // is replaced only once its copy is there.
            const std::wstring copyName = destination + L".bak";
            const SafeWriteResult copied = WriteBackupCopy(destination, copyName);
            if (copied.outcome == SafeWriteResult::Stopped) {
                failure = ErrorText(ERROR_OPERATION_ABORTED);
                return;
            }
            if (copied.outcome != SafeWriteResult::Replaced) {
                failure = Format(L"The backup copy {0} couldn't be written, so {1} was left as it is.",
                                 FileName(copyName), FileName(target)) +
                          L"\n\n" + ErrorText(copied.error ? copied.error : ERROR_WRITE_FAULT);
                return;
            }
        }
        outcome = WriteTextOver(destination, targetIsFile, text, written, expected, safe, failure);
    });
    error = ended ? failure : ErrorText(ERROR_NOT_ENOUGH_MEMORY);
    if (refused) return RefuseChanged(target, error, changedOnDisk);
    // A write of the file itself that failed part-way changed it: that is this save's doing, not another
    // program's, and the next save does not ask about it.
    if (outcome.touched && ownFile) RefreshDiskStamp();
    if (!outcome.left.empty()) leftTemporary = outcome.left;
    if (outcome.end == TextWrite::Changed) return RefuseChanged(target, error, changedOnDisk);
    if (outcome.end != TextWrite::Written) return false;
    if (!leftTemporary.empty()) {
        DeleteFileW(leftTemporary.c_str());
        leftTemporary.clear();
    }
    {
        // The saved state is the text that was written: the document took no change meanwhile.
        HostLease lease(*this);
        lease.View().Call(SCI_SETSAVEPOINT);
    }
    path = FullPath(target);
    remote.reset();
    modified = false;
    goneNoticed = false;
    invalidEncoding.reset();
    invalidPos = -1;
    RefreshDiskStamp();
    return true;
}

DiskStamp Document::KnownStamp() const {
    DiskStamp stamp;
    if (diskTime.dwLowDateTime == 0 && diskTime.dwHighDateTime == 0 && diskSize == 0) return stamp;  // never on disk
    stamp.present = true;
    stamp.time = diskTime;
    stamp.size = diskSize;
    return stamp;
}

bool Document::RefuseChanged(const std::wstring& target, std::wstring& error, bool* changedOnDisk) {
    if (changedOnDisk) *changedOnDisk = true;
    error = Format(L"{0} was changed by another program since it was opened.", FileName(target));
    return false;
}

const FileKey& Document::Key() const {
    if (!keyKnown || keyPath != path) {
        key = path.empty() ? FileKey{} : KeyOf(path);
        keyPath = path;
        keyKnown = true;
    }
    return key;
}

void Document::RefreshDiskStamp() {
    keyKnown = false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !FileStamp(path, data)) return;
    diskTime = data.ftLastWriteTime;
    diskSize = StampSize(data);
    readOnlyOnDisk = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    goneNoticed = false;
}

bool Document::ChangedOnDisk() {
    if (path.empty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!FileStamp(path, data)) return !goneNoticed;
    return CompareFileTime(&data.ftLastWriteTime, &diskTime) != 0 || StampSize(data) != diskSize;
}

std::wstring Document::DisplayName() const {
    if (!title.empty()) return title;
    if (const DocumentSource* source = Source()) {
        std::wstring name = source->Name();
        if (!name.empty()) return name;
    }
    if (!path.empty()) return FileName(path);
    return Format(L"Untitled {0}", untitledNumber);
}

bool Document::IsPristine() const { return path.empty() && !Source() && changeCount == 0 && !modified; }

void Document::SetSciReadOnly(bool readOnlyState) {
    HostLease lease(*this);
    lease.View().Call(SCI_SETREADONLY, readOnlyState ? 1 : 0);
}
