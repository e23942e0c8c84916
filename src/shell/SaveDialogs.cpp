// The built-in forms of the save questions and dialogs, behind replaceable hooks.
#include "shell/SaveDialogs.h"

#include "dialogs/Dialogs.h"
#include "dialogs/TextDialogs.h"

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "remote/RemoteFile.h"
#include "shell/Frame.h"

namespace savedlg {
namespace {

Hooks g_hooks;

}  // namespace

Hooks& CurrentHooks() { return g_hooks; }

void ResetHooks() { g_hooks = Hooks{}; }

std::wstring QuestionName(const Document* doc) {
    if (!doc->title.empty()) return doc->title;
    if (doc->remote) return doc->remote->displayName;
    if (!doc->path.empty()) return FileName(doc->path);
    return Format(L"Untitled {0}", doc->untitledNumber);
}

int AskSave(Frame* frame, Document* doc) {
    if (g_hooks.askSave) return g_hooks.askSave(frame, doc);
    std::wstring content;
    if (doc->remote) {
        content = doc->remote->location;
    } else {
        content = doc->path;
    }
    const int chosen = dialogs::Ask(frame ? frame->hwnd : nullptr,
                                    Format(L"Do you want to save changes to {0}?", QuestionName(doc)), content,
                                    {Tr(L"&Save"), Tr(L"Do&n't Save")});
    return chosen == 0 ? IDYES : chosen == 1 ? IDNO : IDCANCEL;
}

int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons, int defaultButton) {
    if (g_hooks.ask) return g_hooks.ask(owner, instruction, content, buttons, defaultButton);
    if (defaultButton <= 0 || defaultButton >= static_cast<int>(buttons.size()))
        return dialogs::Ask(owner, instruction, content, buttons);
    // The shared question makes its first button the default: put the default first and map back.
    std::vector<std::wstring> ordered{buttons[static_cast<size_t>(defaultButton)]};
    for (size_t i = 0; i < buttons.size(); ++i)
        if (static_cast<int>(i) != defaultButton) ordered.push_back(buttons[i]);
    const int chosen = dialogs::Ask(owner, instruction, content, ordered);
    if (chosen <= 0) return chosen < 0 ? -1 : defaultButton;
    return chosen <= defaultButton ? chosen - 1 : chosen;
}

std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title) {
    if (g_hooks.saveAs) return g_hooks.saveAs(owner, doc, title);
    return dialogs::SaveDocumentAs(owner, doc, title);
}

void ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    if (g_hooks.showError) {
        g_hooks.showError(owner, instruction, content);
        return;
    }
    dialogs::ShowError(owner, instruction, content);
}

std::wstring OpenFile(HWND owner, const std::wstring& title, const std::wstring& filterName,
                      const std::wstring& pattern) {
    if (g_hooks.openFile) return g_hooks.openFile(owner, title, filterName, pattern);
    const std::vector<std::wstring> paths = dialogs::OpenFiles(owner, L"", false, nullptr, title, filterName, pattern);
    return paths.empty() ? std::wstring() : paths.front();
}

void ShowText(HWND owner, const std::wstring& title, const std::wstring& text) {
    if (g_hooks.showText) {
        g_hooks.showText(owner, title, text);
        return;
    }
    dialogs::ShowText(owner, title, text);
}

std::optional<std::wstring> Prompt(HWND owner, const std::wstring& title, const std::wstring& text,
                                   const std::wstring& initial) {
    if (g_hooks.prompt) return g_hooks.prompt(owner, title, text, initial);
    std::wstring value = initial;
    if (!dialogs::Prompt(owner, title, text, value)) return std::nullopt;
    return value;
}

}  // namespace savedlg
