#include "shell/App.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <set>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Languages.h"
#include "remote/Remote.h"
#include "scripting/Scripting.h"
#include "shell/Frame.h"

App TheApp;

namespace {

bool SamePathNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Document* App::AddDoc(std::unique_ptr<Document> doc) {
    doc->id = nextDocId++;
    Document* raw = doc.get();
    OpenDocuments().push_back(std::move(doc));
    return raw;
}

int App::NextUntitledNumber() const {
    std::set<int> used;
    for (const auto& doc : OpenDocuments())
        if (doc->path.empty()) used.insert(doc->untitledNumber);
    int n = 1;
    while (used.count(n)) ++n;
    return n;
}

Document* App::NewUntitled() { return AddDoc(Document::NewUntitled(NextUntitledNumber())); }

Document* App::FindDoc(std::wstring_view path) const {
    if (path.empty()) return nullptr;
    for (const auto& doc : OpenDocuments())
        if (SamePathNoCase(doc->path, path)) return doc.get();
    return nullptr;
}

Document* App::OpenPath(const OpenRequest& request, std::wstring& error) {
    std::wstring full = FullPath(request.path);
    if (Document* open = FindDoc(full)) return open;
    if (IsFolder(full)) {
        error = Tr(L"This is a folder. Use File > Open Folder as Workspace to browse it.");
        return nullptr;
    }
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::wstring parent = ParentFolder(full);
        if (!IsFolder(parent)) {
            error = Format(L"The folder {0} does not exist.", parent);
            return nullptr;
        }
        auto doc = Document::NewUntitled(0);
        doc->path = full;
        doc->language = request.language ? request.language : Languages::ForFile(full, {});
        if (request.encodingGiven) doc->encoding = request.encoding;
        doc->preferredMode = PreferredModeFor(full, doc.get());
        return AddDoc(std::move(doc));
    }
    OpenOptions options;
    if (request.encodingGiven) options.encoding = request.encoding;
    options.language = request.language;
    options.readOnly = request.readOnly;
    options.noLargeFile = request.noLargeFile;
    auto doc = Document::Open(full, options, error);
    if (!doc) return nullptr;
    doc->preferredMode = PreferredModeFor(full, doc.get());
    return AddDoc(std::move(doc));
}

void App::ReleaseDoc(Document* doc) {
    if (!doc || doc->viewCount >= 1) return;
    for (Frame* frame : frames) {
        for (Frame::Pane& pane : frame->panes) {
            if (pane.view.doc != doc || !pane.view.hwnd) continue;
            pane.view.doc = nullptr;
            pane.view.Call(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
            pane.view.Call(SCI_SETVSCROLLBAR, 1);
            pane.view.Call(SCI_SETDOCPOINTER, 0, 0);
        }
    }
    if (!doc->snapshotFile.empty() && !doc->modified) DeleteFileW(doc->snapshotFile.c_str());
    const bool hadRemote = doc->remote != nullptr;
    auto& docs = OpenDocuments();
    auto it = std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d.get() == doc; });
    if (it != docs.end()) docs.erase(it);
    if (hadRemote) remote::UpdateLinkUse();
}

void App::RefreshDoc(Document* doc) {
    for (Frame* frame : std::vector<Frame*>(frames))
        if (frame->HasDoc(doc)) frame->RefreshDoc(doc);
}

Frame* App::NewFrame(UiMode mode) {
    Frame* frame = Frame::Create(mode);
    if (!frame) return nullptr;
    frames.push_back(frame);
    if (mode == UiMode::Expert) StartExpertServices();
    return frame;
}

void App::StartExpertServices() {
    if (!scriptsStarted) {
        scriptsStarted = true;
        ScriptsFolder();
        LuaStartup();
    }
    if (!clipboardListener && ipcWindow) clipboardListener = AddClipboardFormatListener(ipcWindow) != FALSE;
}

Frame* App::LatestFrame() const {
    Frame* best = nullptr;
    for (Frame* frame : frames) {
        if (frame->closing) continue;
        if (!best || frame->lastActivation > best->lastActivation) best = frame;
    }
    return best;
}

bool App::HasFrame(const Frame* frame) const {
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

void App::CloseAll() {
    closingAll = true;
    if (TheSettings.RestoreSession) SaveSession();
    for (Frame* frame : std::vector<Frame*>(frames)) {
        if (!HasFrame(frame)) continue;
        SendMessageW(frame->hwnd, WM_CLOSE, 0, 0);
        if (HasFrame(frame)) {
            closingAll = false;
            for (Frame* f : frames) f->closeApproved = false;
            break;
        }
    }
}

void App::CancelClose() {
    closingAll = false;
    for (Frame* frame : frames) frame->closeApproved = false;
}

void App::ApplyTheme() {
    SetThemeName(TheSettings.Theme);
    ApplyAppDarkMode(IsDarkTheme());
    for (Frame* frame : std::vector<Frame*>(frames)) frame->ApplyTheme();
}

void App::SaveSession() {}

void RememberClosedFile(std::vector<std::wstring>& list, const std::wstring& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.push_back(path);
    while (list.size() > kClosedFilesMax) list.erase(list.begin());
}

bool ExtensionInList(std::wstring_view ext, std::wstring_view list) {
    for (const std::wstring& raw : Split(list, L';', true)) {
        size_t b = 0, e = raw.size();
        while (b < e && iswspace(raw[b])) ++b;
        while (e > b && iswspace(raw[e - 1])) --e;
        std::wstring_view piece(raw.data() + b, e - b);
        if (!piece.empty() && piece.front() == L'.') piece.remove_prefix(1);
        if (!piece.empty() && SamePathNoCase(piece, ext)) return true;
    }
    return false;
}

UiMode PreferredModeFor(std::wstring_view path, const Document* doc) {
    std::wstring ext = FileExtension(path);
    if (!ext.empty() && ExtensionInList(ext, TheSettings.Expert)) return UiMode::Expert;
    if (doc && doc->binary && TheSettings.BinaryToExpert) return UiMode::Expert;
    if (!ext.empty() && ExtensionInList(ext, TheSettings.Simple)) return UiMode::Simple;
    const Language* language = doc ? doc->language : Languages::ForFile(path, {});
    if (language && !language->lexer.empty()) return UiMode::Advanced;
    return UiMode::Simple;
}
