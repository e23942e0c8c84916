/*
 * Turns a language server's locations into a jump or a list in the search results panel. A request
 * remembers the word at the caret; its answer either opens a single definition or goes to the
 * list, as references do even when there is just one. For the list, locations are grouped by file
 * and the text of open documents is copied first; then a background task reads the other files and
 * cuts out the lines, and a function it returns fills the panel. The grouped files are shared by
 * these steps, which use them one after the other.
 */
#include "lsp/Locations.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include <scintilla/Scintilla.h>

#include "base/FileIdentity.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Encoding.h"
#include "lsp/Attach.h"
#include "lsp/Commands.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "lsp/Worker.h"
#include "panels/FindResults.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr unsigned kOutcomeMs = 5000;

// The word at the caret (word characters only), and the caret.
std::wstring WordAtCaret(const EditorView& view, int64_t caret) {
    const sptr_t start = view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret), 1);
    const sptr_t end = view.Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(caret), 1);
    return ToWide(view.TextRange(start, end));
}

// Sends a definition or references request about the word at the caret.
void AskLocations(WindowHost* frame, Document* doc, bool references) {
    Server* server = ServerFor(frame, doc, references ? &ServerCaps::references : &ServerCaps::definition);
    if (!server) return;
    const Units units = server->capabilities.units;
    const EditorView& view = frame->ActiveView();
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    // Taken now for the messages and titles, because the caret may be elsewhere when the answer
    // arrives.
    const std::wstring name = WordAtCaret(view, caret);
    const Position position = ToPosition(view, caret, units);
    const Origin origin = Origin::Of(frame, doc);
    std::weak_ptr<Server> kept = server->weak_from_this();
    json::Value params = references ? ReferenceParams(doc->lsp->uri, position) : PositionParams(doc->lsp->uri, position);
    server->Request(
        references ? "textDocument/references" : "textDocument/definition", std::move(params),
        [origin, kept, units, name, references](const Answer& answer) {
            WindowHost* frame = nullptr;
            Document* doc = nullptr;
            std::shared_ptr<Server> server = kept.lock();
            // The server is tested first because Failed dereferences it, and Current supplies the
            // window that Failed reports to.
            if (!server || !origin.Current(frame, doc) || answer.Failed(frame, *server)) return;
            const std::vector<Location> found = ReadLocations(answer.result);
            if (references) {
                if (found.empty()) ShowNotice(Format(L"No references found for {0}.", name), kOutcomeMs, frame);
                else ListLocations(frame, Format(L"References to \"{0}\"", name), found, units, server->workspace.folder);
            } else if (found.empty()) {
                ShowNotice(Format(L"No definition found for {0}.", name), kOutcomeMs, frame);
            } else if (found.size() == 1) {
                OpenLocation(frame, found[0], units, server->workspace.folder);
            } else {
                ListLocations(frame, Format(L"Definitions of \"{0}\"", name), found, units, server->workspace.folder);
            }
        },
        Timeout::Interactive);
}

// The open document of the file, however the server spelled its path.
Document* OpenDocWithPath(const std::wstring& path) { return TheApp.FindDoc(path); }

}  // namespace

void GoToDefinition(WindowHost* frame, Document* doc) { AskLocations(frame, doc, false); }
void FindReferences(WindowHost* frame, Document* doc) { AskLocations(frame, doc, true); }

// Shows the file and puts the caret at the start of the range. An open document is reused;
// otherwise the file is opened from disk.
void OpenLocation(WindowHost* frame, const Location& location, Units units, const std::wstring& workspaceFolder) {
    const std::wstring path = ServerFilePath(location.uri, workspaceFolder);
    Document* open = path.empty() ? nullptr : OpenDocWithPath(path);
    // An open document is accepted even if its file is gone from disk; a file that isn't open has
    // to exist.
    if (path.empty() || (!open && !FileExists(path))) {
        ShowNotice(Tr(L"The language server named a file Orvane can't open."), kOutcomeMs, frame);
        return;
    }
    // Only ever as a file: a location never loads a project or a workspace folder, whatever it names.
    WindowHost* foreground = frame;
    if (open) {
        WindowHost* other = nullptr;
        // Looks for another window that already shows the large file; it is used below only if
        // this window doesn't have the document itself.
        if (open->largeFile)
            for (WindowHost* f : host::Windows())
                if (f != frame && f->HasDoc(open)) other = f;
        if (frame->HasDoc(open)) {
            frame->ActivateDoc(open);
        } else if (other) {
            // A large file is shown in one window only.
            other->ActivateDoc(open);
            foreground = other;
        } else {
            frame->ShowDoc(open, true, -1, true);
        }
    } else {
        OpenRequest request;
        request.path = path;
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        if (!doc) {
            dialogs::ShowError(frame->Window(), Format(L"Could not open {0}", FileName(path)), error);
            return;
        }
        frame->ShowDoc(doc, true, -1, true);
        open = doc;
    }
    // Bringing a window to the front runs message handlers, so the document is held through this
    // and the windows are tested again after it.
    const KeptDoc shown(open);
    if (!host::Alive(foreground)) return;
    if (foreground->Window()) SetForegroundWindow(foreground->Window());
    if (!host::Alive(frame)) return;
    EditorView& view = frame->ActiveView();
    // The view may show something else by now, and a position must not be applied to the wrong
    // text. Large files are shown without moving the caret.
    if (!view.doc || view.doc != shown.Get() || view.doc->largeFile) return;
    view.GoToLine(location.range.start.line);
    // The server counts columns in its own units, so they are converted against the view's text
    // before use.
    const int64_t at = ToOffset(view, location.range.start, units);
    // Both ends are the same, which places the caret without selecting anything.
    view.Call(SCI_SETSEL, static_cast<uptr_t>(at), at);
    view.Call(SCI_SCROLLCARET);
    if (view.hwnd) SetFocus(view.hwnd);
}

// Groups the locations by file, then leaves reading the files to a background task. What needs the
// open documents is done here first, so the task works on copies alone.
void ListLocations(WindowHost* frame, const std::wstring& title, const std::vector<Location>& locations, Units units,
                   const std::wstring& workspaceFolder) {
    std::map<std::wstring, FileHits> byPath;
    for (const Location& location : locations) {
        // Files are read on a thread of their own: never a device, a pipe or another machine's share.
        const std::wstring path = ServerFilePath(location.uri, workspaceFolder);
        if (path.empty()) continue;
        // One group per file, however the server spelled it (letter case, short names, links).
        std::wstring key = ResolvedPath(path);
        // Lowercased, so that paths differing only in letter case share one entry. The key serves
        // for grouping; the path kept for display and reading is the one the server's location
        // gave.
        if (!key.empty()) CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
        FileHits& entry = byPath[key];
        entry.path = path;
        entry.ranges.push_back(location.range);
    }
    auto files = std::make_shared<std::vector<FileHits>>();
    for (auto& [key, entry] : byPath) {
        // Orders hits by line, then by column: (7,4), (3,9), (3,2) becomes (3,2), (3,9), (7,4).
        std::stable_sort(entry.ranges.begin(), entry.ranges.end(), [](const Range& a, const Range& b) {
            return a.start.line != b.start.line ? a.start.line < b.start.line : a.start.character < b.start.character;
        });
        // Open documents are never read from disk: their text is copied once, here.
        if (Document* doc = OpenDocWithPath(entry.path); doc && !doc->largeFile && doc->sciDoc) {
            entry.docId = doc->id;
            HostLease lease(*doc);
            const sptr_t length = lease.View().Call(SCI_GETLENGTH);
            const char* text = reinterpret_cast<const char*>(lease.View().Call(SCI_GETCHARACTERPOINTER));
            // The pointer leads into the editor's own buffer, which later edits may move or
            // change, so the task gets a copy. A set text, even an empty one, is what tells Read
            // not to go to disk.
            entry.text = std::make_shared<const std::string>(text ? std::string(text, static_cast<size_t>(length))
                                                                  : std::string());
        }
        files->push_back(std::move(entry));
    }
    // The list is held by a shared pointer, so it outlives this call and passes from the task to
    // the function it returns. The window is a bare pointer and may close meanwhile, hence the
    // test before it is used.
    RunInBackground([frame, title, files, units]() -> std::function<void()> {
        for (FileHits& file : *files) file.Read(units);
        return [frame, title, files] {
            if (host::Alive(frame)) ShowHits(frame, title, *files);
        };
    });
}

// Fills hits from ranges, using the copied text if there is one and the file on disk if not. A
// file that can't be read or decoded, or looks binary, is left without hits, and ShowHits then
// passes over it.
void FileHits::Read(Units units) {
    std::string decoded;
    const std::string* source = text.get();
    if (!source) {
        std::string bytes;
        if (!ReadWholeFile(path, bytes, nullptr, kMaxReadBytes)) return;
        const DetectedEncoding detected = DetectEncoding(bytes, Encoding{65001, false});
        if (detected.binary) return;
        if (!DecodeBytes(std::move(bytes), detected.encoding, decoded)) return;
        source = &decoded;
    }
    const std::vector<std::string_view> lines = SplitLines(*source);
    const bool utf16 = units == Units::Utf16;
    for (const Range& range : ranges) {
        // The file may differ from what the server saw: a line that doesn't exist is skipped and
        // the other ranges still count.
        if (range.start.line < 0 || static_cast<size_t>(range.start.line) >= lines.size()) continue;
        const std::string_view line = lines[static_cast<size_t>(range.start.line)];
        Hit hit;
        hit.line = range.start.line;
        // Columns become byte offsets in the UTF-8 line. In "é = x" the x is at UTF-16 column 4
        // but at byte 5, since é takes two bytes.
        hit.start = static_cast<int64_t>(ByteOffset(line, range.start.character, utf16));
        hit.end = range.end.line == range.start.line ? static_cast<int64_t>(ByteOffset(line, range.end.character, utf16))
                                                     : static_cast<int64_t>(line.size());
        // Only what the panel shows is kept: many hits on a long line must not copy it each.
        const findresults::LineWindow window = findresults::WindowAroundHit(line, hit.start);
        hit.text = std::string(line.substr(window.from, window.to - window.from));
        // start and end still count from the beginning of the line. If the excerpt begins at byte
        // 4900, a hit at 5000 lies 100 bytes into the text kept.
        hit.textStart = static_cast<int64_t>(window.from);
        hit.lineLength = static_cast<int64_t>(line.size());
        hits.push_back(std::move(hit));
    }
    // Frees the copy of the document once the excerpts are made. It has to come after the loop,
    // because the lines are views into that text.
    text.reset();
}

// Picks a whole sentence for each mix of singular and plural, so that translations needn't build
// one from parts. One hit in three files gives "(1 hit in 3 documents)"; zero takes the plural.
std::wstring HitSummary(int hits, int files) {
    const wchar_t* format = hits == 1 ? (files == 1 ? L"(%d hit in %d document)" : L"(%d hit in %d documents)")
                                      : (files == 1 ? L"(%d hits in %d document)" : L"(%d hits in %d documents)");
    return Sprintf(Tr(format), hits, files);
}

std::wstring HitNotice(int hits, int files) {
    const wchar_t* format = hits == 1 ? (files == 1 ? L"%d hit in %d file." : L"%d hit in %d files.")
                                      : (files == 1 ? L"%d hits in %d file." : L"%d hits in %d files.");
    return Sprintf(Tr(format), hits, files);
}

// Writes one finished search into the window's results panel: the title first, then the files with
// their hits, and last the heading with the totals.
void ShowHits(WindowHost* frame, const std::wstring& title, const std::vector<FileHits>& files) {
    FindResultsPanel* panel = FindResultsPanelOf(frame, true);
    if (!panel) return;
    panel->BeginSearch(title);
    int hitCount = 0;
    int fileCount = 0;
    {
        // The batch lives in its own block so that it has ended before EndSearch is called.
        FindResultsPanel::Batch batch(panel);
        for (const FileHits& file : files) {
            // Files without hits are neither listed nor counted, so the totals match what the
            // panel shows. If none has any, the summary reads "(0 hits in 0 documents)".
            if (file.hits.empty()) continue;
            ++fileCount;
            hitCount += static_cast<int>(file.hits.size());
            panel->AddFile(file.path, file.docId, static_cast<unsigned>(file.hits.size()));
            for (const Hit& hit : file.hits)
                panel->AddHit(file.path, file.docId, hit.line, hit.text, hit.start, hit.end, hit.textStart,
                              hit.lineLength);
        }
    }
    panel->EndSearch(title + L"  " + HitSummary(hitCount, fileCount));
    ShowNotice(HitNotice(hitCount, fileCount), kOutcomeMs, frame);
}

}  // namespace lsp
