// Markdown editing and its preview pane, as the main window sees them. Until the preview exists no
// window has one: preview::For answers null.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "markdown/PreviewBrowser.h"

class Frame;
class Document;


// The preview pane of one window.
class Preview {
public:
    preview::Browser* shown = nullptr;     // the browser of the page on screen
    preview::Browser* preparing = nullptr; // a browser being prepared
    int mode = 0;                          // 0 off, 1 beside the editor, 2 reading view
    int pane = 0;                          // the pane it is shown beside
    bool holdScroll = false;
    ULONGLONG ignoreScrollUntil = 0;
    HWND hwnd = nullptr;

    void ApplyTheme();
    void Render(bool force);
    void ApplyZoom();
    bool Command(int id);
    void ExportHtml();
    // Gives the preview its share of the editor area (shrinking it), or hides it.
    void Place(RECT& area);
    // 0 not for this preview, 1 used, anything else: translate and dispatch at once.
    int PreTranslate(const MSG& msg);
    void SettingsChanged();
    void SyncScroll();
    void Update();

    // The rewriting of one link (image false) or image (image true) destination of a document whose
    // folder is `base` (empty for a document without a path) for the page that `browser` shows: the
    // renderer's rewriteUrl while the pane renders.
    static std::string MapUrl(std::wstring_view base, preview::Browser& browser, const std::string& url,
                              bool image);
};

namespace preview {
Preview* For(Frame* frame, bool create);
void FrameClosed(Frame* frame);
void Layout(Frame* frame);
int Mode(Frame* frame);
void Refresh(Frame* frame);
void Toggle(Frame* frame, int mode);
void DocModified(Frame* frame, Document* doc);
}  // namespace preview
