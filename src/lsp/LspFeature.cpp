#include "lsp/LspFeature.h"

#include <windows.h>

#include "Scintilla.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "lsp/Commands.h"
#include "lsp/Diagnostics.h"
#include "lsp/Edits.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Features.h"

namespace {

// The status part that shows the active document's server.
constexpr int kStatusLanguageServer = 11;

// The feature whose parts hold the windows' states.
FeatureId g_feature = -1;

bool KeyDown(int key) { return GetKeyState(key) < 0; }

// The text goes to a running server that opened the document and has not seen the latest change.
bool SendsText(const Document* doc) {
    return doc && doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running &&
           doc->lsp->opened;
}

void SyncIfBehind(Document* doc) {
    if (SendsText(doc) && doc->lsp->syncedChange != doc->changeCount) doc->lsp->server->SyncDoc(doc, false);
}

// Go to Definition's own keys in the active editor of a window, before the accelerators take them: a
// document with a server goes to the definition (Markdown keeps the keys for itself).
bool GoToDefinitionKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !lsp::ClientStarted || KeyDown(VK_MENU)) return false;
    const uint8_t bits = (KeyDown(VK_SHIFT) ? kShortcutShift : 0) | (KeyDown(VK_CONTROL) ? kShortcutCtrl : 0);
    bool match = false;
    for (const Shortcut& s : ShortcutsOf(cmd::CodeGoToDefinition))
        if (s.key == msg.wParam && s.modifiers == bits) match = true;
    if (!match) return false;
    WindowHost* window = host::Of(msg.hwnd);
    if (!window || msg.hwnd != window->ActiveView().hwnd) return false;
    if (!CommandAllowed(cmd::CodeGoToDefinition, window->Mode())) return false;
    Document* doc = window->ActiveDoc();
    if (!doc || !doc->lsp) return false;
    if (doc->language && doc->language->id == "markdown" && !doc->largeFile) return false;
    window->RunCommand(cmd::CodeGoToDefinition);
    return true;
}

// The language client in one window: its caret line's note and the notice shown for it, and the hooks
// that keep the window's documents in step with their servers.
class LspPart final : public WindowPart {
public:
    explicit LspPart(WindowHost& window) : window_(window) {}

    void WindowClosing() override {
        if (lsp::ClientStarted) lsp::WindowClosing(&window_);
    }
    // A close stops the window's language-server edits as Esc does, before the questions about its
    // documents.
    bool MayClose(bool) override {
        if (lsp::ClientStarted) lsp::StopEditsOfClosingWindow(&window_, true);
        return true;
    }

    void ContextChanged() override { ext::LspSync(&window_); }
    void ActiveDocumentChanged(Document*) override { ext::LspSync(&window_); }
    void DocumentEvent(DocEvent event, Document* doc) override {
        if (event == DocEvent::kLanguageSet) {
            ext::LspSync(&window_);
        } else if (event == DocEvent::kReloaded) {
            SyncIfBehind(doc);
        } else if (event == DocEvent::kSaved) {
            if (SendsText(doc)) {
                SyncIfBehind(doc);
                if (doc->lsp->server->capabilities.save)
                    doc->lsp->server->Notify("textDocument/didSave", lsp::DocParams(doc->lsp->uri));
            }
            ext::LspSync(&window_);
        }
    }
    void DocumentModified(int pane, Document* doc, const SCNotification& notification) override {
        ext::LspDocModified(window_.View(pane), doc, notification);
    }
    void ActiveViewUpdated(int updated) override { ext::LspOnUpdateUI(&window_, updated); }
    void ViewsMoved() override { ext::LspCaretMoved(&window_); }
    bool CharAdded(EditorView& view, unsigned ch) override { return ext::LspCharAdded(&window_, &view, ch); }
    bool EditorNotified(int pane, const SCNotification& notification) override {
        if (notification.nmhdr.code == SCN_AUTOCSELECTION) ext::LspCompletionChosen(window_.View(pane), notification);
        return false;
    }

    bool Run(int id) override { return ext::LspCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return ext::LspCommandState(&window_, id); }

    std::wstring StatusText(int kind) override {
        return kind == kStatusLanguageServer ? ext::LspStatus(&window_) : std::wstring();
    }
    bool StatusClicked(int kind, POINT screen) override {
        if (kind != kStatusLanguageServer) return false;
        HMENU popup = CreatePopupMenu();
        for (int id : {cmd::CodeStartServerHere, cmd::CodeRestartServer, cmd::CodeShowServerLog,
                       cmd::CodeConfigureServers}) {
            if (!CommandAllowed(id, window_.Mode())) continue;
            const Command* command = FindCommand(id);
            if (!command) continue;
            AppendMenuW(popup, MF_STRING | (window_.IsEnabled(id) ? 0 : MF_GRAYED), id, command->label);
        }
        WindowHost* window = &window_;
        const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x,
                                          screen.y, 0, window->Window(), nullptr);
        DestroyMenu(popup);
        // The menu's loop may have closed the window.
        if (chosen && host::Alive(window)) window->RunCommand(chosen);
        return true;
    }

    void EditorMenu(EditorView& view, MenuSink& menu) override {
        Document* active = window_.ActiveDoc();
        if (!active || !active->lsp) return;
        menu.Push(L"C&ode");
        for (int id : {cmd::CodeGoToDefinition, cmd::CodeFindReferences, cmd::CodeShowInformation,
                       cmd::CodeRenameSymbol, cmd::CodeFormat, cmd::CodeQuickFix})
            menu.Add(id);
        menu.Pop();
    }

    lsp::FrameUi ui;

private:
    WindowHost& window_;
};

class LspFeature final : public Feature {
public:
    const char* Name() const override { return "lsp"; }
    void Contribute(Contributions& contributions) override {
        contributions.statusParts.push_back(
            StatusPartRow{kStatusLanguageServer, 50, 0, false, true, L"Language server"});
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override {
        g_feature = id;
        return MakePart<LspPart>(window);
    }
    // An edit of a document no window shows goes to its server at once.
    void DocumentEdited(Document* doc) override { SyncIfBehind(doc); }
    // Esc stops a change that is opening files; Go to Definition's keys in an editor.
    bool PreTranslate(MSG& message) override {
        return ext::LspPreTranslate(message) || GoToDefinitionKey(message);
    }
    // The servers stop with the last window.
    void LastWindowClosed() override {
        if (lsp::ClientStarted) ext::LspShutdown();
    }
};

}  // namespace

namespace lsp {

FrameUi* PartState(WindowHost* window) {
    auto* part = window && g_feature >= 0 ? dynamic_cast<LspPart*>(window->Part(g_feature)) : nullptr;
    return part ? &part->ui : nullptr;
}

}  // namespace lsp

std::unique_ptr<Feature> MakeLspFeature() { return std::make_unique<LspFeature>(); }
