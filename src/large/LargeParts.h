// The window parts of this folder's two features: the hex view's (a hex view per pane, laid over the
// pane's editor) and large-file mode's (a scroll bar per pane beside the editor, the paging requests,
// the refused commands and the status texts). Each lives as long as its window.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "shell/Features.h"

class HexView;
struct LargeBar;

class HexPart final : public WindowPart {
public:
    explicit HexPart(WindowHost& window);
    // Destroys the views' windows.
    ~HexPart() override;

    // The part of a window; null when the window has none (or is going).
    static HexPart* Of(WindowHost* window);

    WindowHost& window;
    std::unique_ptr<HexView> views[2];  // made when first shown

    void ActiveDocumentChanged(Document* doc) override;
    bool Run(int id) override;
    std::optional<bool> Checked(int id) override;
    void Placed() override;
    HWND FocusTarget() override;
    void ThemeChanged() override;
};

class LargePart final : public WindowPart {
public:
    explicit LargePart(WindowHost& window);
    // Destroys the bars' windows.
    ~LargePart() override;

    // The part of a window; null when the window has none (or is going).
    static LargePart* Of(WindowHost* window);

    WindowHost& window;
    std::unique_ptr<LargeBar> bars[2];  // made when a pane first shows a large file

    void WindowClosing() override;
    void DocumentAttached(int pane, Document* doc) override;
    void ViewUpdated(int pane, int updated) override;
    bool EditorNotified(int pane, const SCNotification& notification) override;
    bool Run(int id) override;
    std::optional<bool> Enabled(int id) override;
    bool Blocks(int id) override;
    void TakeRoom(Band band, int pane, RECT& area) override;
    void Placed() override;
    void StatusTexts(std::wstring& position, std::wstring& length) override;
    void ThemeChanged() override;
};
