// The Document Map panel (right region): the active pane's document a second time, zoomed far out in
// an editor view that shares its text. The part the editor shows is marked as a tinted selection and
// the map scrolls in proportion to the editor; pressing or dragging in the map centres the pointed
// line in the editor. The map never keeps the focus, shows no caret and ignores keys and other clicks.
#pragma once
#include <windows.h>

#include <cstdint>

#include "document/EditorView.h"
#include "panels/Panel.h"

namespace docmap {
// The map's first visible line for an editor whose first visible line is `first` with `onScreen`
// lines shown of `editorTotal` visible lines, and a map showing `mapOnScreen` of `mapTotal`: its top
// runs from the first to the last possible position while the editor scrolls from top to bottom.
int64_t MapFirstLine(int64_t first, int64_t onScreen, int64_t editorTotal, int64_t mapOnScreen, int64_t mapTotal);
// The marked range's colour and alpha in a light or dark theme with that accent.
struct MarkColour {
    COLORREF color;
    int alpha;
};
MarkColour MarkColourFor(bool dark, COLORREF accent);
}  // namespace docmap

class DocMapPanel final : public Panel {
public:
    EditorView view;
    bool dragging = false;

    ~DocMapPanel() override;
    int Kind() const override { return kPanelDocumentMap; }
    const wchar_t* Title() const override { return PanelTitle(kPanelDocumentMap); }
    bool Create(HWND parent) override;
    void ActiveDocumentChanged(Document* doc) override;
    void ViewUpdated() override;
    void DocumentClosed(Document* doc) override;
    void ThemeChanged() override;
    void Layout(int width, int height) override;

    // Marks the editor's visible lines and scrolls the map to follow.
    void SyncRange();
    // Centres the editor on the line under map coordinate y.
    void ScrollTo(int y);
    // The mouse and keys of the map's view.
    LRESULT ViewMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

private:
    EditorView* Editor() const;
    void Drop();
};
