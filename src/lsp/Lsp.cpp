#include "lsp/Lsp.h"

#include "base/Settings.h"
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
bool LspCommand(Frame*, int) { return false; }
std::optional<bool> LspCommandState(Frame*, int) { return std::nullopt; }
bool LspCompletionChosen(EditorView&, const SCNotification&) { return false; }
void LspDocModified(EditorView&, Document*, const SCNotification&) {}
void LspFrameClosed(Frame*) {}
void LspOnUpdateUI(Frame*, int) {}
void LspShutdown() {}
std::wstring LspStatus(Frame*) { return {}; }
void LspSync(Frame*) {}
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
void LspSettingsChanged() { lsp::RememberAppliedSettings(); }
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
