#include "document/Document.h"

#include <algorithm>
#include <atomic>
#include <new>

#include <ILoader.h>

#include "base/AnswerOutside.h"
#include "base/FileIdentity.h"
#include "base/HeldInput.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/ControlDocument.h"
#include "document/EditorView.h"
#include "document/FileText.h"
#include "document/Languages.h"
#include "document/UndoSteps.h"

namespace {

constexpr size_t kPiece = 64u * 1024 * 1024;

// The first language of the registry.
const Language* NormalText() { return Languages::all.empty() ? nullptr : Languages::all.front().get(); }

// What a write on a worker shares with the window's thread that waits for it: whether the user asked it
// to stop (asked between the pieces where it may stop), and the bytes written so far.
struct WriteWatch {
    std::function<bool()> stopAsked;
    std::atomic<uint64_t>* done = nullptr;
    bool stopped = false;  // it stopped when asked
};

// Writes a text in an encoding to an open file, piece by piece; false with the error text set. With a
// watch that may stop it, it stops between two pieces when asked (false, the error text empty).
bool WriteText(HANDLE file, std::string_view text, Encoding encoding, std::wstring& error,
               WriteWatch* watch = nullptr, bool mayStop = false) {
    DWORD code = 0;
    bool wrote = true;
    const bool converted = EncodeInPieces(text, encoding, [&](std::string_view bytes) {
        if (mayStop && watch && watch->stopAsked && watch->stopAsked()) {
            watch->stopped = true;
            return wrote = false;
        }
        wrote = WriteAllBytes(file, bytes, code);
        if (watch && watch->done) *watch->done += bytes.size();
        return wrote;
    });
    if (watch && watch->stopped) error.clear();
    else if (!wrote) error = ErrorText(code);
    else if (!converted) error = Format(L"The text could not be converted to {0}.", EncodingName(encoding));
    return wrote && converted;
}

// Writes a text over a file in place (made when missing), from its start, and cuts what is left of
// the old file. It shares the file with other writers: a file that a running program keeps open
// for writing (a log, say) can still be saved. Over a file with old bytes, the text is converted once
// before the file is opened, which tells its length and finds a character the encoding cannot hold
// before anything is written; room for it is then reserved, so that a full disk stops the write
// before an old byte is touched. `touched` says whether the file was written (part-way when it failed).
bool WriteInPlace(const std::wstring& path, std::string_view text, Encoding encoding, std::wstring& error,
                  bool& touched, WriteWatch* watch = nullptr) {
    touched = false;
    uint64_t length = 0;
    const DiskStamp existing = StampOf(path);
    if (existing.present && existing.size > 0 && !EncodeInPieces(text, encoding, [&](std::string_view bytes) {
            length += bytes.size();
            return true;
        })) {
        error = Format(L"The text could not be converted to {0}.", EncodingName(encoding));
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
    bool ok = WriteText(file, text, encoding, error, watch);
    if (ok && !SetEndOfFile(file)) {
        error = ErrorText(GetLastError());
        ok = false;
    }
    CloseHandle(file);
    return ok;
}

// A conversion that cannot work fails on the first piece: trying that piece tells before any file is
// touched.
bool CanEncode(std::string_view text, Encoding encoding, std::wstring& error) {
    const size_t probe = encoding_detail::Utf8PieceLength(text, 0, 65536);
    if (EncodeInPieces(text.substr(0, probe), encoding, [](std::string_view) { return true; })) return true;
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
TextWrite WriteTextOver(const std::wstring& destination, bool isFile, std::string_view text, Encoding encoding,
                        const DiskStamp* expected, std::wstring& error, bool safe, WriteWatch* watch) {
    TextWrite outcome;
    const auto writeDirectly = [&] {
        bool touched = false;
        if (WriteInPlace(destination, text, encoding, error, touched, watch)) {
            outcome.end = TextWrite::Written;
        } else if (touched) {
            outcome.touched = true;
            error += L"\n\n" + Format(L"{0} may now hold only part of the new text.", FileName(destination));
        }
        return outcome;
    };
    if (!safe) return writeDirectly();
    std::wstring writeError;
    // Only the temporary file's write may stop: stopped, it goes and the file is as it was. A write of
    // the file itself in place (after it) runs to its end.
    int writes = 0;
    const SafeWriteResult result = ReplaceThroughTemporary(
        destination,
        [&](HANDLE file, DWORD& code) {
            if (WriteText(file, text, encoding, writeError, watch, writes++ == 0)) return true;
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
            // A failed write (a full disk, say) leaves the target as it was; so does a stop.
            if (watch && watch->stopped) error.clear();
            else error = writeError.empty() ? ErrorText(result.error) : writeError;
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

Document::Document() { encoding = Encoding{65001, false}; }

Document::~Document() {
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

bool Document::Reload(std::optional<Encoding> forced, std::wstring& error) {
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
    bool read = false;
    AnswerOutsideWhile([&](const OnWaitingThread&) {
        std::string bytes;
        if (DWORD code = 0; !ReadWholeFile(file, bytes, &code)) {
            error = ErrorText(code);
            return;
        }
        const bool marked = DetectEncodingStart(std::string_view(bytes).substr(0, 4)).detected.encoding.bom;
        if (forced && *forced == had && (wasBinary || marked)) forced.reset();
        else if (!forced && !wasBinary && !marked) forced = had;
        read = DecodeFile(std::move(bytes), forced, fallback, decoded, error);
    });
    if (!read) return false;
    ApplyDecoded(decoded);
    RefreshDiskStamp();
    return true;
}

void Document::ApplyDecoded(DecodedFile& decoded) {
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
    SetTextNoUndo(decoded.text);
    {
        HostLease lease(*this);
        lease.View().Call(SCI_SETEOLMODE, eolMode);
        lease.View().Call(SCI_SETSAVEPOINT);
    }
    ++changeCount;
    modified = false;
    goneNoticed = false;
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

SaveWaiter g_saveWaiter = nullptr;

// About the bytes a text becomes in an encoding, for the progress of its writing.
uint64_t WrittenEstimate(std::string_view text, Encoding encoding) {
    const uint64_t bytes = text.size();
    switch (encoding.codePage) {
        case kCpUtf16Le:
        case kCpUtf16Be: return bytes * 2;
        case kCpUtf32Le:
        case kCpUtf32Be: return bytes * 4;
        default: return bytes;
    }
}

// Runs a save's writing on a worker, the window's thread waiting as the program has it wait
// (SetSaveWaiter), else answering other threads and programs meanwhile, its input left in the queue.
// False when the work did not run to its end (an exception ended it).
bool WaitForWriting(const std::wstring& instruction, uint64_t total, const std::function<void(WriteWatch&)>& work) {
    bool ended = false;
    const auto run = [&](const std::function<bool()>& stopAsked, std::atomic<uint64_t>& done) {
        WriteWatch watch{stopAsked, &done};
        work(watch);
        ended = true;
    };
    if (g_saveWaiter) {
        g_saveWaiter(instruction, total, run);
        return ended;
    }
    held::Work busy;
    std::atomic<uint64_t> done{0};
    try {
        AnswerOutsideWhile([&](const OnWaitingThread&) { run(nullptr, done); });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ended;
}

}  // namespace

void SetSaveWaiter(SaveWaiter waiter) { g_saveWaiter = waiter; }

bool Document::TakeText(std::string& text, undosteps::HistoryMark& mark) const {
    // A change meanwhile (the window answers between the pieces) has the copy made again.
    for (int tries = 0; tries < 3; ++tries) {
        const int64_t changes = changeCount;
        int64_t length = 0;
        {
            HostLease lease(*this);
            length = lease.View().Call(SCI_GETLENGTH);
            mark = undosteps::MarkHistory(lease.View());
        }
        text.clear();
        try {
            if (!control::ReserveCopy(text, static_cast<size_t>(length))) return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        bool whole = true;
        for (int64_t at = 0; at < length;) {
            int64_t n = 0;
            {
                // The worker host is lent for each piece alone: nothing may use it while the window answers.
                HostLease lease(*this);
                if (lease.View().Call(SCI_GETLENGTH) == length) n = control::CopyPiece(lease.View(), at, length, text);
            }
            if (n <= 0) {
                whole = false;
                break;
            }
            at += n;
            if (at < length) AnswerOutside();
        }
        if (whole && changeCount == changes) return true;
    }
    return false;
}

bool Document::WriteCopy(const std::wstring& target, std::wstring& error) {
    if (NoEditingControl(error)) return false;
    std::string text;
    undosteps::HistoryMark mark;
    if (!TakeText(text, mark)) {
        error = ErrorText(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const Encoding written = encoding;
    const bool safe = TheSettings.SafeSave;
    const std::wstring own = path;
    bool ownFile = false;
    TextWrite outcome;
    std::wstring failure;
    saving = true;
    const bool ended = WaitForWriting(Format(L"Saving {0}...", FileName(target)), WrittenEstimate(text, written),
                                      [&](WriteWatch& watch) {
        const std::string_view all(text);
        std::wstring destination;
        bool targetIsFile = false;
        if (!CanEncode(all, written, failure) || !WritableTarget(target, destination, targetIsFile, failure)) return;
        // Asked before the write: the file that a rename puts in its place is another file by identity.
        ownFile = !own.empty() && SameFile(own, target);
        // No backup copy, and the user who chose to replace the file decided about another program's text.
        outcome = WriteTextOver(destination, targetIsFile, all, written, nullptr, failure, safe, &watch);
        // The copy of the text is let go of here, off the window's thread.
        std::string().swap(text);
    });
    saving = false;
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
    // What is written is the text as it stands now, copied out of the editing control a piece at a time
    // while the window answers; a worker encodes and writes it, the window answering meanwhile.
    std::string text;
    undosteps::HistoryMark mark;
    const int64_t changes = changeCount;
    if (!TakeText(text, mark)) {
        error = ErrorText(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const int64_t taken = changeCount;
    const Encoding written = encoding;
    const bool safe = TheSettings.SafeSave, backup = TheSettings.BackupOnSave;
    const std::wstring own = path;
    const DiskStamp known = KnownStamp();
    bool ownFile = false, refused = false;
    TextWrite outcome;
    std::wstring failure;
    saving = true;
    const bool ended = WaitForWriting(Format(L"Saving {0}...", FileName(target)), WrittenEstimate(text, written),
                                      [&](WriteWatch& watch) {
        const std::string_view all(text);
        std::wstring destination;
        bool targetIsFile = false;
        if (!CanEncode(all, written, failure) || !WritableTarget(target, destination, targetIsFile, failure)) return;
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
            // The copy is made like a save, never through a link planted in the copy's name, and the file is
            // replaced only once its copy is there.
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
        outcome = WriteTextOver(destination, targetIsFile, all, written, expected, failure, safe, &watch);
        // The copy of the text is let go of here, off the window's thread.
        std::string().swap(text);
    });
    saving = false;
    error = ended ? failure : ErrorText(ERROR_NOT_ENOUGH_MEMORY);
    if (refused) return RefuseChanged(target, error, changedOnDisk);
    // A write of the file itself that failed part-way changed it: that is this save's doing, not another
    // program's, and the next save does not ask about it.
    if (outcome.touched && ownFile) RefreshDiskStamp();
    if (!outcome.left.empty()) leftTemporary = outcome.left;
    if (outcome.end == TextWrite::Changed) return RefuseChanged(target, error, changedOnDisk);
    // Failed, or stopped (the error text empty): the file is as the error says, the document as it was.
    if (outcome.end != TextWrite::Written) return false;
    if (!leftTemporary.empty()) {
        DeleteFileW(leftTemporary.c_str());
        leftTemporary.clear();
    }
    {
        // The saved state is the text that was written. A document changed since it was taken has its
        // saved state where the text was then, while its history still leads there as it did; else it
        // counts as changed until it is saved again (forced).
        HostLease lease(*this);
        forceModified = false;
        if (changeCount == changes && taken == changes) lease.View().Call(SCI_SETSAVEPOINT);
        else forceModified = !undosteps::SetSavePointAt(lease.View(), mark);
        modified = forceModified || lease.View().Call(SCI_GETMODIFY) != 0;
    }
    path = FullPath(target);
    remote.reset();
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
    // The file this program is writing is no other program's change.
    if (path.empty() || saving) return false;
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
