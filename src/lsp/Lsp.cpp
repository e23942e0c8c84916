/*
 * Holds the language-server settings last recorded as applied, so that other values can be
 * compared with them, and decides when a window shows language-server marks.
 */
#include "lsp/Lsp.h"

#include "base/Settings.h"
#include "lsp/Attach.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace lsp {
bool ClientStarted = false;

}  // namespace lsp

namespace ext {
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
    // Until RememberAppliedSettings has run, the record holds only its defaults, which say nothing
    // about a client, so the live settings are compared instead.
    if (!a.known) return enabled != TheSettings.LspEnabled || clangd != TheSettings.Clangd;
    return enabled != a.enabled || clangd != a.clangd;
}
bool LspActive(WindowHost* frame) {
    return frame->Mode() != UiMode::Simple && TheSettings.LspEnabled && !frame->DistractionFree() && !ComparedDocs(frame);
}
}  // namespace ext

namespace lsp {
void RememberAppliedSettings() { ext::Applied() = {true, TheSettings.LspEnabled, TheSettings.Clangd}; }
}  // namespace lsp
