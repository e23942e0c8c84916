// The built-in forms of the save questions and dialogs, behind replaceable hooks.
#include "shell/SaveDialogs.h"

#include "dialogs/Dialogs.h"
#include "dialogs/TextDialogs.h"

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace savedlg {
namespace {

Hooks g_hooks;
// A count rather than a flag, because the message loop of one open dialog can lead to another
// being opened.
int g_open = 0;

// Counts a question while it is open. When the last one closes, the checks of the disk that came in
// the meantime (and waited, Frame::CheckDisk) are posted again.
class Open {
public:
    Open() { ++g_open; }
    ~Open() {
        // With two questions nested, closing the inner one takes the count from 2 to 1 and returns
        // here; only the outer one, reaching 0, goes on to the frames.
        if (--g_open > 0) return;
        for (Frame* frame : TheApp.frames) {
            if (!frame->diskCheckWaiting || !frame->hwnd) continue;
            // Cleared before posting, so one waiting check yields one message. Posting only queues
            // it: the check runs from a later message loop, not inside this destructor.
            frame->diskCheckWaiting = false;
            PostMessageW(frame->hwnd, kMsgCheckDisk, 0, 0);
        }
    }
    // A copy would not raise the count, yet its destructor would lower it, so QuestionOpen could
    // turn false under an open dialog.
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
};

}  // namespace

bool QuestionOpen() { return g_open > 0; }

Hooks& CurrentHooks() { return g_hooks; }

void ResetHooks() { g_hooks = Hooks{}; }

std::wstring QuestionName(const Document* doc) {
    if (!doc->title.empty()) return doc->title;
    // A source with an empty name falls through to the path, then to the untitled number.
    if (const DocumentSource* source = doc->Source())
        if (std::wstring name = source->Name(); !name.empty()) return name;
    if (!doc->path.empty()) return FileName(doc->path);
    return Format(L"Untitled {0}", doc->untitledNumber);
}

int AskSave(Frame* frame, Document* doc) {
    // Taken before the hook is tried, so a replaced question counts as open too, until its answer
    // is returned.
    const Open open;
    if (g_hooks.askSave) return g_hooks.askSave(frame, doc);
    std::wstring content;
    if (const DocumentSource* source = doc->Source()) content = source->FullName();
    // A document with neither a source name nor a path leaves this empty, and the question shows
    // no second text.
    if (content.empty()) content = doc->path;
    const int chosen = dialogs::Ask(frame ? frame->hwnd : nullptr,
                                    Format(L"Do you want to save changes to {0}?", QuestionName(doc)), content,
                                    {Tr(L"&Save"), Tr(L"Do&n't Save")});
    // Any index but 0 and 1, such as -1 for closing, becomes IDCANCEL, so a dismissed question is
    // not read as leave to drop the changes.
    return chosen == 0 ? IDYES : chosen == 1 ? IDNO : IDCANCEL;
}

int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons, int defaultButton) {
    const Open open;
    if (g_hooks.ask) return g_hooks.ask(owner, instruction, content, buttons, defaultButton);
    // Only kCancelDefault (-1) is translated to the dialogs module's own constant; a caption index
    // such as 0 passes unchanged.
    return dialogs::Ask(owner, instruction, content, buttons,
                        defaultButton == kCancelDefault ? dialogs::kAskCancelDefault : defaultButton);
}

std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title) {
    const Open open;
    if (g_hooks.saveAs) return g_hooks.saveAs(owner, doc, title);
    return dialogs::SaveDocumentAs(owner, doc, title);
}

void ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    const Open open;
    if (g_hooks.showError) {
        g_hooks.showError(owner, instruction, content);
        return;
    }
    dialogs::ShowError(owner, instruction, content);
}

std::wstring OpenFile(HWND owner, const std::wstring& title, const std::wstring& filterName,
                      const std::wstring& pattern) {
    const Open open;
    if (g_hooks.openFile) return g_hooks.openFile(owner, title, filterName, pattern);
    const std::vector<std::wstring> paths = dialogs::OpenFiles(owner, L"", false, nullptr, title, filterName, pattern);
    return paths.empty() ? std::wstring() : paths.front();
}

void ShowText(HWND owner, const std::wstring& title, const std::wstring& text) {
    const Open open;
    if (g_hooks.showText) {
        g_hooks.showText(owner, title, text);
        return;
    }
    dialogs::ShowText(owner, title, text);
}

std::optional<std::wstring> Prompt(HWND owner, const std::wstring& title, const std::wstring& text,
                                   const std::wstring& initial) {
    const Open open;
    if (g_hooks.prompt) return g_hooks.prompt(owner, title, text, initial);
    // The dialog starts from this copy and edits it in place. Its false result becomes nullopt,
    // which keeps cancelling distinct from an empty answer.
    std::wstring value = initial;
    if (!dialogs::Prompt(owner, title, text, value)) return std::nullopt;
    return value;
}

}  // namespace savedlg
