// Completion from the document's server, its hover tips and Show Information, its outline of the
// document, and its code actions. The window reaches completion through ext::LspCharAdded and
// ext::LspCompletionChosen (lsp/Lsp.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "lsp/Results.h"

class Document;
class EditorView;
class WindowHost;

namespace marks {
struct Hover;
}

namespace lsp {

class Server;

// How long a completion request may take before the word completion stands in for it.
constexpr unsigned kCompletionDeadlineMs = 400;

// The one completion of the process.
struct CompletionState {
    bool pending = false;
    uint64_t generation = 0;  // bumped by every request; older answers and deadlines are ignored
    bool isExplicit = false;  // asked by Edit.Complete
    WindowHost* frame = nullptr;
    EditorView* view = nullptr;
    int documentId = 0;
    int64_t anchor = 0;       // where the typed word started when asking
    int64_t requestId = 0;
    std::shared_ptr<Server> server;
    bool listShown = false;   // the list on screen is the server's
    int64_t listStart = 0;
    bool listIncomplete = false;
    std::vector<CompletionItem> items;  // in list order
};
CompletionState& Completion();
// Forgets the completion (its window closed, or the client ended).
void ResetCompletion();

// Asks the server for completion at the view's caret; triggerChar 0 for none.
void AskCompletion(WindowHost* frame, EditorView& view, Server* server, int triggerChar, bool isExplicit);

// The hover tip provider (registered once with the worker window) and Show Information.
std::wstring HoverFor(const marks::Hover& hover);
void RegisterHover();
void ForgetHoverCache();

// The menu of fixes offered for the document, once the server's answer is in.
void ShowFixMenu(WindowHost* frame, int docId, int64_t changeCount, std::vector<CodeAction> actions);
void RunAction(WindowHost* frame, Document* doc, const CodeAction& action);
void RunCommand(WindowHost* frame, Server* server, const json::Value& command);
// The popup menu's choice: tests answer instead of the user (-1 dismisses); they see the item texts.
using FixMenuHook = int (*)(const std::vector<std::wstring>& items);
void SetFixMenuHookForTests(FixMenuHook hook);
// The texts of the menu items for the actions: the first kMaxFixes, made safe, with "&" doubled.
std::vector<std::wstring> FixMenuTexts(const std::vector<CodeAction>& actions);
constexpr size_t kMaxFixes = 30;

}  // namespace lsp
