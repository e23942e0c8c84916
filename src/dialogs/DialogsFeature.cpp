#include "dialogs/DialogsFeature.h"

#include "dialogs/About.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/LongCopy.h"
#include "dialogs/LongEdits.h"
#include "dialogs/Palette.h"
#include "dialogs/Preferences.h"
#include "dialogs/Printing.h"
#include "dialogs/StyleConfigurator.h"
#include "dialogs/WindowsDialog.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace {

// The dialogs that a window opens over itself, and the palette's hold on the window.
class DialogsPart final : public WindowPart {
public:
    explicit DialogsPart(WindowHost& window) : window_(window) {}

    bool Run(int id) override {
        switch (id) {
            case cmd::FilePrint: Print(&window_); return true;
            case cmd::FilePageSetup: PrintOptions(&window_); return true;
            case cmd::SearchGoToSymbol: ShowPalette(&window_, L"@"); return true;
            case cmd::ToolsCommandPalette: ShowPalette(&window_, std::wstring()); return true;
            case cmd::ModeSettings: dialogs::ModePreferences(&window_); return true;
            case cmd::ToolsPreferences: dialogs::Preferences(&window_); return true;
            case cmd::ToolsStyles: ShowStyleConfigurator(&window_); return true;
            case cmd::WindowList: ShowWindowsDialog(&window_); return true;
            case cmd::HelpAbout: dialogs::About(window_.Window()); return true;
            default: return false;
        }
    }

    // The palette forgets the window as its owner and every item that points at it.
    void WindowClosing() override { PaletteFrameClosed(&window_); }

private:
    WindowHost& window_;
};

class DialogsFeature final : public Feature {
public:
    const char* Name() const override { return "dialogs"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<DialogsPart>(window); }
    // Undo, Redo, Copy, Cut, Paste and Delete of much text keep the window answering, as the commands
    // that change it do.
    void Start() override {
        EditActions actions;
        actions.undo = dialogs::UndoOrRedo;
        actions.copy = dialogs::CopyOfView;
        actions.cut = dialogs::CutOfView;
        actions.paste = dialogs::PasteIntoView;
        actions.replace = dialogs::ReplaceLongSelection;
        actions.append = dialogs::AppendOfView;
        SetEditActions(actions);
        // Reload from Disk reads on a worker and lands its text as a stoppable step.
        SetReloadSteps(dialogs::LongReloadSteps());
    }
    // A long copy's text still owed to the clipboard is made before the program ends.
    void Shutdown() override { dialogs::KeepCopiedText(); }
};

}  // namespace

std::unique_ptr<Feature> MakeDialogsFeature() { return std::make_unique<DialogsFeature>(); }
