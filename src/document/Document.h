// One open text and its file, and the hidden host view that works on documents not on screen.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIdentity.h"
#include "base/SafeWrite.h"
#include "document/DocumentSource.h"
#include "document/Encoding.h"

struct Language;
class LargeFile;
class EditorView;
struct LineFilter;
struct GitState;
struct LspDoc;
struct RemoteFile;

// What opening a file may ask for.
struct OpenOptions {
    std::optional<Encoding> encoding;  // empty: detect
    const Language* language = nullptr;  // null: detect
    bool readOnly = false;
    bool noLargeFile = false;
};

class Document {
public:
    int id = 0;
    void* sciDoc = nullptr;
    std::wstring path;
    int untitledNumber = 0;
    Encoding encoding{};
    int eolMode = 0;
    const Language* language = nullptr;
    const Language* lexedLanguage = nullptr;
    bool modified = false;
    bool forceModified = false;
    bool readOnly = false;
    bool readOnlyOnDisk = false;
    bool binary = false;
    bool noStyling = false;
    // A line of the text is long (document/LongLines.h): no lexer colours it while one is there.
    bool longLines = false;
    bool goneNoticed = false;
    bool monitoring = false;
    bool mixedEols = false;
    std::optional<Encoding> invalidEncoding;
    int64_t invalidPos = -1;
    FILETIME diskTime{};
    uint64_t diskSize = 0;
    int64_t changeCount = 0;
    int64_t snapshotCount = 0;
    std::wstring snapshotFile;
    // The temporary file a failed save left with the text in it (and named in its error); the next
    // successful save removes it.
    std::wstring leftTemporary;
    int viewCount = 0;
    int preferredMode = 0;
    std::wstring title;
    bool isVirtual = false;
    bool locked = false;
    SourceSlot<LargeFile, false> largeFile;  // a file too large to read whole, shown a stretch at a time
    char csvDelimiter = 0;  // the CSV delimiter the user chose; 0 detects it (not saved)
    std::shared_ptr<LineFilter> filter;
    std::shared_ptr<GitState> git;
    std::shared_ptr<LspDoc> lsp;
    SourceSlot<RemoteFile, true> remote;  // a file on a server
    mutable FileKey key;          // see Key()
    mutable std::wstring keyPath; // the path `key` was worked out for
    mutable bool keyKnown = false;

    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    static std::unique_ptr<Document> NewUntitled(int number);
    // An untitled document holding a text of `length` bytes that `each` hands over in pieces (it
    // calls its argument with each piece in order and says whether all went well); the text is copied
    // once into the editing control's document, which is made at its full size, and a text longer than
    // "LargeFileMB" gets no style bytes, as such a file gets none. Null when the control cannot take the
    // text or `each` fails.
    static std::unique_ptr<Document> NewUntitledWithText(
        int number, uint64_t length, const std::function<bool(const std::function<bool(std::string_view)>&)>& each);
    static std::unique_ptr<Document> FromBytes(std::string_view utf8, const Language* language);
    static std::unique_ptr<Document> Open(const std::wstring& path, const OpenOptions& options, std::wstring& error);

    // Reads the file again and puts its text in place of the document's, with the undo history
    // emptied and the saved state at the new text. With the program's reload steps (SetReloadSteps) the
    // file is read and decoded on a worker and the text lands in slices while the window answers, and
    // Esc stops either: false with *stopped set (error empty), the text, its history and every view of
    // it as they were.
    bool Reload(std::optional<Encoding> forced, std::wstring& error, bool* stopped = nullptr);
    // Puts a decoded file's text in place of the document's (its encoding, line ends and saved state
    // with it): false when Esc stopped the landing (the document then as it was).
    bool ApplyDecoded(DecodedFile& decoded);
    std::string Utf8Text() const;
    void SetTextNoUndo(std::string_view utf8);
    // The whole text in the document's encoding; false when it cannot be converted.
    bool EncodedText(std::string& bytes) const;
    // Whether saving in the document's encoding would replace a character.
    bool LosesCharacters() const;
    // Whether the text holds a character beyond ASCII that its encoding holds (HasNonAsciiInEncoding).
    bool HasNonAsciiInEncoding() const;
    // Writes the text in the document's encoding to a file (Save a Copy As) as Save writes it (through a
    // temporary file beside it and one rename, in place where Save writes in place), but with no backup
    // copy; the document keeps its path, modified state and encoding. A copy onto the document's own
    // file (however its path is spelled) leaves the document knowing that file as it is now.
    bool WriteCopy(const std::wstring& target, std::wstring& error);
    // Writes the text to `target` (Save, Save As). The document's own file is overwritten only while it
    // is the file the document last read or wrote: one another program wrote since is left as it is,
    // false with `changedOnDisk` set, unless `overwriteChanged` says the user chose to overwrite it. A
    // worker encodes and writes the text, read out of the editing control a slice at a time, while the
    // window answers other threads and programs (its input waits, closes are kept for after it); the
    // document takes no change meanwhile, so its saved state is the text that was written. Save a Copy
    // As (WriteCopy) writes the same way.
    bool Save(const std::wstring& target, std::wstring& error, bool overwriteChanged = false,
              bool* changedOnDisk = nullptr);
    // The file's stamp as the document last read or wrote it; not present when it never was on disk.
    DiskStamp KnownStamp() const;
    void RefreshDiskStamp();
    bool ChangedOnDisk();
    // What `path` names (base/FileIdentity.h), by which an open document is found however a path to
    // its file is spelled: worked out when first asked for, and again once the path has changed or the
    // disk stamp was refreshed (a save or a reload may have put a new file in its place).
    const FileKey& Key() const;
    std::wstring DisplayName() const;
    // Where the text lives when it is not a local file read whole; null for such a file.
    DocumentSource* Source() const { return largeFile.source() ? largeFile.source() : remote.source(); }
    // The source as those who keep it too hold it; null when the document alone owns its source.
    std::shared_ptr<DocumentSource> SharedSource() const {
        return largeFile.sharedSource() ? largeFile.sharedSource() : remote.sharedSource();
    }
    // Whether the document shows a stretch of a file at a time (no edits, one view).
    bool Paged() const {
        const DocumentSource* source = Source();
        return source && source->Paged();
    }
    bool IsPristine() const;
    void SetSciReadOnly(bool readOnlyState);
    // Whether a document pointer kept across a wait may still be used: it is among the open documents
    // and still has the id taken before the wait. Only the pointer itself is compared until it is found.
    bool StillOpen(int expectedId) const;

private:
    static bool RefuseChanged(const std::wstring& target, std::wstring& error, bool* changedOnDisk);
};

// How a reload's long steps run where the program can show progress and take Esc: set at start-up by
// the layer that can (dialogs), null for the plain form (read on a worker, the text put in at once).
struct ReloadSteps {
    // Runs work on a worker while the window answers, progress shown after a moment; the work reports
    // how far it got through its argument, which answers false once Esc or a close asked it to stop.
    // False when the work was stopped.
    bool (*work)(const Document& doc, const std::wstring& instruction,
                 const std::function<void(const std::function<bool(uint64_t done, uint64_t total)>& goOn)>& work) =
        nullptr;
    // Puts text in place of the document's whole text as one step, in slices while the window answers;
    // a stop takes back what went in, the text, its history and every view of it as they were. The
    // text's memory is given back as it goes in. False when stopped.
    bool (*land)(Document& doc, std::string& text) = nullptr;
};
void SetReloadSteps(const ReloadSteps& steps);

// The process-wide list that owns every document.
std::vector<std::unique_ptr<Document>>& OpenDocuments();

// Makes an editing-control document holding the text; 0 when the control cannot take it.
void* MakeSciDocument(std::string_view utf8, bool noStyling);

// The hidden view through which documents that no window shows are read and changed.
EditorView& WorkerHost();

// Lends the worker host's view to one document for the life of the scope.
class HostLease {
public:
    explicit HostLease(const Document& doc);
    ~HostLease();
    HostLease(const HostLease&) = delete;
    HostLease& operator=(const HostLease&) = delete;
    EditorView& View() const { return view_; }

private:
    EditorView& view_;
};
