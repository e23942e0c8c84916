// The hex view and large-file mode as the registry knows them, and their parts in each window.
#include "large/LargeFeature.h"

#include <scintilla/Scintilla.h>

#include "base/DarkMode.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/DocumentSource.h"
#include "document/EditorView.h"
#include "large/HexView.h"
#include "large/LargeBar.h"
#include "large/LargeFile.h"
#include "large/LargeParts.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace {

// Where the registry put each feature: the index of its part in a window.
FeatureId g_hexId = -1;
// Stays -1 until the first Attach, and LargePart::Of returns null until then.
FeatureId g_largeId = -1;

class HexFeature final : public Feature {
public:
    const char* Name() const override { return "hex"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override {
        // Each window's attach stores the feature's id again; HexPart::Of uses it as the index of
        // the part in any window.
        g_hexId = id;
        return MakePart<HexPart>(window);
    }
};

class LargeFeature final : public Feature {
public:
    const char* Name() const override { return "large"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override {
        g_largeId = id;
        return MakePart<LargePart>(window);
    }
    bool PreTranslate(MSG& message) override { return LargeFile::PreTranslate(message); }
    // Files over "LargeModeMB" open in large-file mode.
    void Start() override { docsource::SetPagedOpener(&LargeFile::Open); }
};

}  // namespace

std::unique_ptr<Feature> MakeHexFeature() { return std::make_unique<HexFeature>(); }
std::unique_ptr<Feature> MakeLargeFeature() { return std::make_unique<LargeFeature>(); }

// ---- The hex view's part ----

HexPart::HexPart(WindowHost& owner) : window(owner) {}

// Defined here, where HexView is a complete type, as destroying the owned views requires.
HexPart::~HexPart() = default;

// Null for a null window, before the feature was first attached, or when the part at that index is
// not a HexPart.
HexPart* HexPart::Of(WindowHost* window) {
    return window && g_hexId >= 0 ? dynamic_cast<HexPart*>(window->Part(g_hexId)) : nullptr;
}

void HexPart::ActiveDocumentChanged(Document*) { HexView::Place(&window); }

// Returns true only when the command was carried out here. The focused hex view is asked first, so
// it can take a command before the check for the toggle.
bool HexPart::Run(int id) {
    // The hex view that has the focus takes the editing commands; the other pane's does not.
    if (HexView::Command(&window, id)) return true;
    // A large file cannot be shown as hex: large-file mode refuses the command with its notice.
    if (id != cmd::ViewHex || LargeFile::Blocked(&window, id)) return false;
    HexView::Toggle(&window);
    window.NoteContextChanged();
    return true;
}

// An empty result means the command is not this part's; false means the hex view is not shown.
std::optional<bool> HexPart::Checked(int id) {
    if (id != cmd::ViewHex) return std::nullopt;
    return HexView::Shown(&window);
}

void HexPart::Placed() { HexView::Place(&window); }

HWND HexPart::FocusTarget() { return HexView::WindowOf(&window, window.ActivePane()); }

void HexPart::ThemeChanged() {
    const bool dark = CurrentTheme().dark;
    for (const std::unique_ptr<HexView>& view : views) {
        // A slot may be empty or its view may have no window; both are skipped.
        if (!view || !view->hwnd) continue;
        SetExplorerTheme(view->hwnd, dark);
        view->ApplyFont();
        view->UpdateScroll();
        InvalidateRect(view->hwnd, nullptr, TRUE);
    }
}

// ---- Large-file mode's part ----

LargePart::LargePart(WindowHost& owner) : window(owner) {}

LargePart::~LargePart() = default;

LargePart* LargePart::Of(WindowHost* window) {
    return window && g_largeId >= 0 ? dynamic_cast<LargePart*>(window->Part(g_largeId)) : nullptr;
}

// Destroys the bars while the window is still closing instead of leaving them to the part's
// destructor; the emptied slots stay, so loops over bars must test for null.
void LargePart::WindowClosing() {
    for (std::unique_ptr<LargeBar>& bar : bars) bar.reset();
}

void LargePart::DocumentAttached(int, Document*) { LargeFile::Activated(&window); }

void LargePart::ViewUpdated(int pane, int updated) { LargeFile::ViewUpdated(&window, pane, updated); }

// Only explains why typing has no effect: it returns false even after showing the notice. The
// largeFile test keeps the notice away from documents that are read-only for another reason.
bool LargePart::EditorNotified(int pane, const SCNotification& notification) {
    if (notification.nmhdr.code != SCN_MODIFYATTEMPTRO) return false;
    const Document* doc = window.View(pane).doc;
    if (doc && doc->largeFile)
        window.Notify(Tr(L"Large-file mode is read-only. File > Edit Whole File loads the file for editing."), 5000);
    return false;
}

bool LargePart::Run(int id) { return LargeFile::Command(&window, id); }

// Has an opinion on one command only, enabled while the active document is a large file; for
// others the result is empty.
std::optional<bool> LargePart::Enabled(int id) {
    if (id != cmd::FileEditWholeFile) return std::nullopt;
    const Document* doc = window.ActiveDoc();
    return doc && doc->largeFile;
}

// Select All is refused here in addition to whatever LargeFile::Blocked refuses, and nothing is
// blocked unless the active document is a large file.
bool LargePart::Blocks(int id) {
    const Document* doc = window.ActiveDoc();
    return doc && doc->largeFile && (id == cmd::EditSelectAll || LargeFile::Blocked(&window, id));
}

// Takes the bar's width off the right edge of the pane: with a right edge of 800 and a bar of 16,
// the area ends at 784. Other bands are left alone.
void LargePart::TakeRoom(Band band, int pane, RECT& area) {
    if (band == Band::kPaneRight) area.right -= LargeFile::BarWidth(&window, pane);
}

void LargePart::Placed() { LargeFile::Layout(&window); }

void LargePart::StatusTexts(std::wstring& position, std::wstring& length) {
    // Filled separately, so that the caller's texts stay untouched when StatusFields reports that
    // it has none.
    std::wstring largePosition, largeLength;
    if (!LargeFile::StatusFields(&window, largePosition, largeLength)) return;
    position = std::move(largePosition);
    length = std::move(largeLength);
}

void LargePart::ThemeChanged() {
    for (const std::unique_ptr<LargeBar>& bar : bars) {
        if (!bar) continue;
        // A bar without a window has nothing to repaint but is still updated below.
        if (bar->hwnd) InvalidateRect(bar->hwnd, nullptr, TRUE);
        bar->Update();
    }
}
