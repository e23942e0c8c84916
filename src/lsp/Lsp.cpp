#include "lsp/Lsp.h"

#include "base/Settings.h"
#include "lsp/Attach.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "text/Compare.h"

namespace lsp {
bool ClientStarted = false;

void TakeDiagnostics(Server&, PublishedDiagnostics) {}
void ClearDiagnostics(Document*) {}

namespace {
SymbolSource g_symbolSource = nullptr;
}  // namespace

const std::vector<Symbol>* AskSymbols(Document* doc) { return g_symbolSource ? g_symbolSource(doc) : nullptr; }
void SetSymbolSourceForTests(SymbolSource source) { g_symbolSource = source; }
}  // namespace lsp

namespace ext {
void LspCaretMoved(Frame*) {}
bool LspCharAdded(Frame*, EditorView*, unsigned) { return false; }
bool LspCommand(Frame* frame, int id) {
    if (id != cmd::CodeStartServerHere && id != cmd::CodeRestartServer) return false;
    Document* doc = frame->panes[frame->activePane].view.doc;
    if (id == cmd::CodeStartServerHere) lsp::StartHere(doc);
    else lsp::Restart(doc);
    return true;
}
std::optional<bool> LspCommandState(Frame*, int) { return std::nullopt; }
bool LspCompletionChosen(EditorView&, const SCNotification&) { return false; }
void LspDocModified(EditorView&, Document*, const SCNotification&) {}
void LspFrameClosed(Frame* frame) {
    std::erase(lsp::PendingSyncFrames, frame);
}
void LspOnUpdateUI(Frame*, int) {}
std::wstring LspStatus(Frame*) { return {}; }
namespace {
struct AppliedLspSettings {
    bool known = false;
    bool enabled = true;
    std::wstring clangd;
};
AppliedLspSettings& Applied() {
    static AppliedLspSettings applied;
    return applied;
}
}  // namespace
bool LspSettingsDiffer(bool enabled, const std::wstring& clangd) {
    const AppliedLspSettings& a = Applied();
    if (!a.known) return enabled != TheSettings.LspEnabled || clangd != TheSettings.Clangd;
    return enabled != a.enabled || clangd != a.clangd;
}
bool LspActive(Frame* frame) {
    return frame->mode != UiMode::Simple && TheSettings.LspEnabled && !frame->distractionFree && !ComparedDocs(frame);
}
}  // namespace ext

namespace lsp {
void RememberAppliedSettings() { ext::Applied() = {true, TheSettings.LspEnabled, TheSettings.Clangd}; }
}  // namespace lsp
