// Text clips and document templates: the ".clips" libraries of the clips folders with the default
// files written on first use, the expansion of a clip or template body into the text to insert, Tab
// expansion of the word before the caret, the "Text Clips" panel, and the "New from Template" menu.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "panels/Panel.h"

class WindowHost;
class EditorView;
class Document;

// One named entry of a library. The body is UTF-8 with LF line ends and no trailing LF.
struct Clip {
    std::wstring name;
    std::wstring description;
    std::string body;
};

// One ".clips" file. An empty language list means every document.
struct ClipLibrary {
    std::wstring name;
    std::wstring path;
    std::vector<std::string> languages;  // lower-case ASCII ids
    std::vector<Clip> clips;

    // Whether the library serves the document: its language id ("text" without a document or a
    // language) is one of the listed ones, or nothing is listed.
    bool AppliesTo(const Document* doc) const;
};

// The libraries in load order. Only the user-interface thread touches them.
struct ClipLibrarySet {
    std::vector<ClipLibrary> libraries;
    bool loaded = false;  // set by the first load, never cleared
};
ClipLibrarySet& ClipLibraries();

// Reads the bytes of a ".clips" file into a library named after the file until a "#name:" line says
// otherwise.
ClipLibrary ParseClipLibrary(std::string_view bytes, std::wstring name, std::wstring path);

// The folders: "clips" and "templates" of the data folder. Tests point both elsewhere by giving
// another parent folder (empty: the data folder again); the previous one is returned.
std::wstring ClipsFolder();
std::wstring TemplatesFolder();
std::wstring SetClipDataFolderForTests(std::wstring folder);

// A default file: its name and its exact bytes.
struct DefaultFile {
    const wchar_t* name;
    std::string_view bytes;
};
// The five default libraries and the six default templates, in the order they are written.
const std::vector<DefaultFile>& DefaultClipFiles();
const std::vector<DefaultFile>& DefaultTemplateFiles();

// Creates each of the two folders that does not exist yet and writes its default files into it; a
// folder that exists is left as it is. Failures are silent.
void EnsureClipFolders();
// EnsureClipFolders, then the libraries of the clips folder and of the turned-on plug-ins read again.
// Every open clips panel is refilled from the new list.
void LoadClipLibraries();

// What the expansion of a body takes from its surroundings.
struct ClipContext {
    std::string date;       // "2026-12-13"
    std::string time;       // "22:05"
    std::string file;       // the active document's display name, UTF-8
    std::string clipboard;  // the clipboard's text, UTF-8
    std::string eol = "\r\n";
    std::string indent;     // the leading white space of the caret's line
};
struct ExpandedClip {
    std::string text;
    size_t caret = 0;  // byte offset in text
};
// Expands the body: "${DATE}", "${TIME}" and "${FILE}" are replaced, line ends follow the context and
// every line after the first gets the indentation; the first "$|" left of the body is taken out and
// marks the caret (the end without one). The selection and the clipboard text go in for "${SEL}" and
// "${CLIP}" last and as they are (the clipboard's line ends, of any kind, made the context's): nothing
// inside them is a placeholder or a caret mark.
ExpandedClip ExpandClipBody(std::string_view body, const ClipContext& context, std::string_view selection);
// The context of the frame's active view and document, the clipboard and the local time.
ClipContext ClipContextOf(WindowHost* frame);
ExpandedClip ExpandClipText(WindowHost* frame, std::string_view body, std::string_view selection);

// Replaces the active view's selection with the expanded clip in one undo step and puts the caret at
// its mark. A read-only document receives nothing.
void InsertClip(WindowHost* frame, const Clip& clip, std::string_view selection);
// When the selection is empty, the document is writable and the word before the caret names a clip
// of a library for the document's language: replaces the word with the expanded clip and returns
// true. Otherwise false, and nothing changes.
bool ExpandClipAtCaret(WindowHost* frame, EditorView& view);

// The full paths of the templates in menu order (entry i is command 6050 + i), as the last
// ListTemplates found them.
std::vector<std::wstring>& TemplatePaths();
// Lists the templates again: the file names of TemplatePaths.
std::vector<std::wstring> ListTemplates();
// A new untitled document from the template the menu showed at the index; nothing when the index is
// past the list or the file is gone or unreadable.
void NewFromTemplate(WindowHost* frame, int index);

// The "Text Clips" panel: a library combo, the clips of the choice and a preview of the selected body.
class ClipsPanel final : public Panel {
public:
    static constexpr int kComboId = 1, kListId = 2, kPreviewId = 3;
    enum MenuId : int { kMenuInsert = 1, kMenuEdit = 2, kMenuOpenFolder = 3, kMenuReload = 4 };

    HWND combo = nullptr;
    HWND list = nullptr;
    HWND preview = nullptr;
    HFONT previewFont = nullptr;
    std::vector<const Clip*> shown;  // item i of the list is shown[i]

    ClipsPanel();
    ~ClipsPanel() override;
    int Kind() const override { return kPanelClips; }
    const wchar_t* Title() const override { return PanelTitle(kPanelClips); }
    bool Create(HWND parent) override;
    void ActiveDocumentChanged(Document*) override { FillClipList(); }
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout(int width, int height) override;
    void OnCommand(int id, int code, HWND control) override;

    void Reload();
    // The combo's choices again (the first one chosen) and the list for it.
    void Refill();
    void FillClipList();
    void ShowPreview();
    void InsertSelected();
    void MakePreviewFont(int dpi);
    // Carries out a context-menu command.
    void RunMenuCommand(int id);
};

// Every clips panel that exists.
std::vector<ClipsPanel*>& OpenClipsPanels();
