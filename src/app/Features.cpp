// The one place that names every feature: their registration, in order, and the orders of the hooks
// whose order differs from it. Every program that makes windows calls RegisterFeatures once at start.
#include "shell/Features.h"

#include "ai/AiFeature.h"
#include "dialogs/DialogsFeature.h"
#include "git/GitFeature.h"
#include "languages/LanguagesFeature.h"
#include "large/LargeFeature.h"
#include "lsp/LspFeature.h"
#include "markdown/MarkdownFeature.h"
#include "panels/PanelsFeature.h"
#include "plugins/PluginsFeature.h"
#include "remote/RemoteFeature.h"
#include "scripting/ScriptingFeature.h"
#include "search/SearchFeature.h"
#include "terminal/TerminalFeature.h"
#include "text/TextFeature.h"

void RegisterFeatures(FeatureRegistry& r) {
    if (!r.Empty()) return;
    // Commands are offered to the features in this order; every hook not ordered below runs in it.
    const FeatureId terminal = r.Add(MakeTerminalFeature());
    const FeatureId remote = r.Add(MakeRemoteFeature());
    const FeatureId hex = r.Add(MakeHexFeature());
    const FeatureId preview = r.Add(MakePreviewFeature());
    const FeatureId large = r.Add(MakeLargeFeature());
    const FeatureId filter = r.Add(MakeFilterFeature());
    r.Add(MakeLogsFeature());
    r.Add(MakeCsvFeature());
    const FeatureId markdown = r.Add(MakeMarkdownFeature());
    const FeatureId ai = r.Add(MakeAiFeature());
    const FeatureId git = r.Add(MakeGitFeature());
    const FeatureId lsp = r.Add(MakeLspFeature());
    // The commands of the features below are recorded as macro steps when their row says so.
    r.MacroStepBoundary();
    const FeatureId scripting = r.Add(MakeScriptingFeature());
    r.Add(MakeTextFeature());
    const FeatureId find = r.Add(MakeFindFeature());
    const FeatureId clips = r.Add(MakeClipsFeature());
    r.Add(MakeClipboardHistoryFeature());
    r.Add(MakeProjectsFeature());
    const FeatureId updates = r.Add(MakeUpdatesFeature());
    const FeatureId plugins = r.Add(MakePluginsFeature());
    const FeatureId dialogs = r.Add(MakeDialogsFeature());
    const FeatureId spelling = r.Add(MakeSpellingFeature());

    // Keys before the accelerators: a focused terminal takes them all, the preview's and the bars' keys
    // come next, and Markdown's Tab before the clips'; an Esc left over stops a running Find in Files.
    r.Order(Hook::kKeys, {terminal, preview, filter, large, ai, updates, markdown, lsp, clips, find});
    // Who gets the focus when the window is given it, before the editor.
    r.Order(Hook::kFocus, {terminal, filter, ai, hex, preview});
    // Above the panes: the review bar, then the preview beside them.
    r.Order(Hook::kAbovePanes, {ai, preview});
    // The editor's context menu: spelling suggestions on top, then the Code and the AI submenus.
    r.Order(Hook::kEditorMenu, {spelling, lsp, ai});
    // A window going: the palette, the bars and views over it, then the background work bound to it.
    r.Order(Hook::kClosing, {dialogs, preview, large, filter, ai, updates, git, lsp, find});
    // The program ending: the update and plug-in checks, a running tool, the server connections.
    r.Order(Hook::kShutdown, {updates, plugins, scripting, remote});
}
