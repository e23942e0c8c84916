// The dialog that saves, replaces or removes the user's Claude API key, and that lets the saved key go
// to another origin than the one it was entered for. The key lives only in the credential store; every
// copy made here is zeroed before the dialog returns.
#include <cwctype>
#include <string>

#include "ai/Ai.h"
#include "base/Credentials.h"
#include "base/Product.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"

namespace ext {

namespace {

std::wstring TrimmedKey(const std::wstring& typed) {
    size_t begin = 0, end = typed.size();
    while (begin < end && std::iswspace(typed[begin])) ++begin;
    while (end > begin && std::iswspace(typed[end - 1])) --end;
    return typed.substr(begin, end - begin);
}

}  // namespace

void AiKeyDialog(HWND owner) {
    const bool stored = HasCredential(AiKeyName());
    // Where the requests go now; a key saved here is bound to it. An address the client refuses binds
    // nothing new: the key stays with the built-in one.
    const std::wstring requests = AiRequestOrigin();
    const std::wstring target = requests.empty() ? AiBuiltInOrigin() : requests;
    const std::wstring keyOrigin = stored ? AiKeyOrigin() : std::wstring();
    const bool elsewhere = stored && keyOrigin != target;
    std::wstring typed;
    bool remove = false;
    bool sendThere = false;

    dialogs::Form form(Tr(L"Claude API Key"), 480);
    if (elsewhere) {
        form.AddText(Format(L"The saved key was entered for {0}, but the requests now go to {1} ([AI] BaseUrl in "
                            L"Orvane.ini).",
                            OriginForDisplay(keyOrigin), OriginForDisplay(target)));
        form.AddCheck(Format(L"Send the saved key to {0}", OriginForDisplay(target)), &sendThere);
        form.AddText(Tr(L"Or enter another key for it."));
    } else if (stored) {
        form.AddText(Tr(L"A key is saved. Enter another to replace it."));
    } else if (target != AiBuiltInOrigin()) {
        form.AddText(Format(L"The key is sent to {0}, where the requests go ([AI] BaseUrl in Orvane.ini).",
                            OriginForDisplay(target)));
    }
    form.AddEdit(Tr(L"API key"), &typed, true);
    form.AddNote(Tr(L"The key is kept in Windows Credential Manager, encrypted for you on this PC, and is used only "
                    L"for the requests you make."));
    form.AddNote(Format(L"You can get a key at {0}. Requests are charged to that account.",
                        product::kClaudeConsoleHost));
    if (stored) {
        form.AddButton(Tr(L"Remove the Key"), [&remove](HWND dialog) {
            remove = true;
            EndDialog(dialog, IDCANCEL);
        });
    }
    form.okCaption = Tr(L"Save");
    const bool ok = form.Run(owner);

    if (remove) {
        if (!DeleteAiKey()) {
            const DWORD error = GetLastError();
            dialogs::ShowError(owner, Tr(L"Could not remove the key."), ErrorText(error));
        }
    } else if (ok) {
        std::wstring trimmed = TrimmedKey(typed);
        if (!trimmed.empty()) {
            std::string utf8 = ToUtf8(trimmed);
            bool saved = SaveCredential(AiKeyName(), utf8);
            // A key entered here is entered for where the requests go now.
            if (saved) saved = BindAiKey(target);
            const DWORD error = GetLastError();
            WipeSecret(utf8);
            if (!saved) dialogs::ShowError(owner, Tr(L"Could not save the key."), ErrorText(error));
        } else if (elsewhere && sendThere && !BindAiKey(target)) {
            const DWORD error = GetLastError();
            dialogs::ShowError(owner, Tr(L"Could not save the key."), ErrorText(error));
        }
        WipeSecret(trimmed);
    }
    WipeSecret(typed);
    // The form's edit control held the key as well; its window is gone with the dialog.
}

}  // namespace ext
