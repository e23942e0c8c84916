// The read-only paged model of a file too large to load into an editing control.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "document/Encoding.h"

class Document;
class Frame;
class EditorView;
struct SearchOptions;
struct HWND__;
struct tagMSG;

class LargeFile {
public:
    // Opens a file in large-file mode for a freshly made document whose path is set.
    static bool Open(Document* doc, const std::wstring& path, std::optional<Encoding> requested, Encoding fallback,
                     std::wstring& error);
    // Stops the model's work and closes its file.
    void Close();
    // The number of lines of the file known so far.
    int64_t KnownLineCount() const { return knownLines_; }

    // The window's side of large-file mode. No document is in large-file mode yet, so these find
    // nothing to do: no pane has a large-file scroll bar and every document is an ordinary one.
    // On every full tab switch: the large-file notice and a new layout for a large-file document.
    static void Activated(Frame* frame);
    // Width of the pane's large-file scroll bar, 0 when none.
    static int BarWidth(Frame* frame, int pane);
    // Places or hides each pane's large-file scroll bar beside the editor.
    static void Layout(Frame* frame);
    // Destroys the large-file bars of a window being destroyed.
    static void FrameClosed(Frame* frame);
    // The status texts of a large-file document in the active pane; false for any other document.
    static bool StatusFields(Frame* frame, std::wstring& position, std::wstring& extra);
    // Find Next, Find Previous or Count (with a copy of the options) run in the background on the active
    // document when it is in large-file mode, which reports by itself; false for any other document.
    static bool Find(Frame* frame, const SearchOptions& options, bool backward, bool count);
    // The large-file prompt of Go To Line and Go to Offset.
    static void GoTo(Frame* frame, EditorView& view, LargeFile& file, bool offset);
    // Moves a large-file view to a 1-based line; false when the active document is not in large-file mode.
    static bool GoToLine(Frame* frame, long long line, unsigned long long column);
    // The commands unavailable while the active document is in large-file mode.
    static bool Blocked(Frame* frame, int id);
    static bool Command(Frame* frame, int id);
    // Reads a large-file document again from disk, reporting its own errors.
    static bool Reload(Frame* frame, Document* doc, std::optional<Encoding> encoding);
    static void RefreshBar(Frame* frame, int pane);
    // The message-only window of the large-file workers (null while there are none); 0x8001 posted
    // to it with wParam the pane and lParam the Frame asks to page in more of the file.
    static HWND__* HostWindow();
    // Whether the view's visible lines are close to an end of the loaded window of the file.
    static bool NearEdge(EditorView& view);
    // The main loop's keys and clicks for a large-file view; true when used.
    static bool PreTranslate(const tagMSG& msg);

    bool refilling = false;      // busy refilling its loaded window
    bool pageRequested = false;  // a page request was posted to the host window and not yet handled

private:
    int64_t knownLines_ = 0;
};
