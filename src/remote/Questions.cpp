#include "remote/Questions.h"

#include <commctrl.h>

#include "base/Credentials.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "remote/KnownHosts.h"

namespace remote {

namespace {

bool questionShowing = false;

std::function<sftp::Answer(const PendingQuestion&)>& QuestionAnswerForTests() {
    static std::function<sftp::Answer(const PendingQuestion&)> answer;
    return answer;
}

// Zeroes the whole buffer of a typed secret, not only its text.
void WipeWide(std::wstring& text) {
    text.resize(text.capacity());
    WipeSecret(text);
}

// Wipes a typed secret however the scope is left.
struct WideSecretGuard {
    std::wstring& text;
    ~WideSecretGuard() { WipeWide(text); }
};

TASKDIALOGCONFIG TaskConfig(HWND owner, const HostKeyTexts& texts) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = texts.instruction.c_str();
    config.pszContent = texts.content.c_str();
    return config;
}

std::wstring KeyFingerprint(const std::string& key) { return ToWide(sftp::Fingerprint(key)); }

sftp::Answer Dispatch(const PendingQuestion& entry) {
    if (QuestionAnswerForTests()) return QuestionAnswerForTests()(entry);
    switch (entry.question.kind) {
    case 0: return AskNewHostKey(entry);
    case 1: return ShowChangedHostKey(entry);
    case 2: return AskSecret(entry, false);
    case 3: return AskSecret(entry, true);
    case 4: return AskKeyboardInteractive(entry);
    default: return {};
    }
}

}  // namespace

void SetQuestionAnswerForTests(std::function<sftp::Answer(const PendingQuestion&)> answer) {
    QuestionAnswerForTests() = std::move(answer);
}

void ShowNextQuestion() {
    if (questionShowing || PendingQuestions().empty()) return;
    questionShowing = true;
    PendingQuestion entry = std::move(PendingQuestions().front());
    PendingQuestions().pop_front();
    sftp::Answer answer;
    try {
        answer = Dispatch(entry);
    } catch (...) {
        answer = {};  // a dialog that failed refuses; the worker must not wait for ever
    }
    if (entry.reply) entry.reply->set_value(answer);
    questionShowing = false;
    ShowNextQuestion();
    answer.Wipe();
}

HostKeyTexts NewHostKeyTexts(const PendingQuestion& entry) {
    std::wstring label = SafeText(entry.host, 260);
    if (entry.port != 22) label += L":" + std::to_wstring(entry.port);
    HostKeyTexts texts;
    texts.instruction = Format(L"Do you trust {0}?", label);
    texts.content = std::wstring(Tr(L"Orvane hasn't connected to this server before. Check that this is the "
                                    L"server's key before you go on.")) +
                    L"\n\n" + ToWide(entry.question.keyTypeName) + L"\n" + KeyFingerprint(entry.question.key);
    return texts;
}

HostKeyTexts ChangedHostKeyTexts(const PendingQuestion& entry) {
    const sftp::Question& q = entry.question;
    const std::wstring host = SafeText(entry.host, 260);
    const bool revoked = q.status == 3;
    HostKeyTexts texts;
    texts.instruction =
        revoked ? Format(L"The key of {0} has been revoked", host) : Format(L"The key of {0} has changed", host);
    texts.content = Tr(L"Someone may be between you and the server, so Orvane won't connect.");
    if (!revoked) texts.content += L"\n\n" + Format(L"Expected: {0}", ToWide(q.knownFingerprint));
    texts.content += L"\n" + Format(L"This server: {0}", KeyFingerprint(q.key));
    if (!revoked) {
        const std::wstring own = JoinPath(DataFolder(), L"known_hosts");
        if (CompareStringOrdinal(q.knownFile.c_str(), -1, own.c_str(), -1, TRUE) == CSTR_EQUAL) {
            texts.content += L"\n\n" + std::wstring(Tr(L"If the server's key really changed, forget the old one in "
                                                       L"Preferences > Remote Files > Known Hosts."));
        } else {
            // The entry as the known_hosts file stores it: "[host]:port" off port 22, quoted so that
            // the shell passes the brackets through.
            const std::wstring name = SafeText(sftp::KnownHostName(entry.host, entry.port), 270);
            const std::wstring quoted = entry.port == 22 ? name : L"\"" + name + L"\"";
            texts.content += L"\n\n" + Format(L"If the server's key really changed, remove the old one with: {0}",
                                              L"ssh-keygen -R " + quoted);
        }
    }
    return texts;
}

sftp::Answer AskNewHostKey(const PendingQuestion& entry) {
    const HostKeyTexts texts = NewHostKeyTexts(entry);
    const std::wstring trust = Tr(L"&Trust and Connect");
    const TASKDIALOG_BUTTON buttons[] = {{kTrustButton, trust.c_str()}};
    TASKDIALOGCONFIG config = TaskConfig(OwnerWindow(), texts);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.cButtons = 1;
    config.pButtons = buttons;
    config.nDefaultButton = IDCANCEL;
    int pressed = IDCANCEL;
    sftp::Answer answer;
    if (SUCCEEDED(dialogs::ShowTaskDialog(config, &pressed))) answer.accepted = pressed == kTrustButton;
    return answer;
}

sftp::Answer ShowChangedHostKey(const PendingQuestion& entry) {
    const HostKeyTexts texts = ChangedHostKeyTexts(entry);
    TASKDIALOGCONFIG config = TaskConfig(OwnerWindow(), texts);
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszMainIcon = TD_WARNING_ICON;
    dialogs::ShowTaskDialog(config);
    return {};
}

sftp::Answer AskSecret(const PendingQuestion& entry, bool passphrase) {
    const sftp::Question& q = entry.question;
    dialogs::Form form(passphrase ? Tr(L"Passphrase") : Tr(L"Password"), 420);
    if (q.retry)
        form.AddText(passphrase ? Tr(L"The passphrase didn't unlock this key.") : Tr(L"That password didn't work."));
    form.AddText(passphrase ? Format(L"The key {0}", SafeText(q.keyFile, 260))
                            : Label({entry.user, entry.host, entry.port}));
    std::wstring text;
    WideSecretGuard guard{text};
    bool remember = false;
    form.AddEdit(passphrase ? Tr(L"&Passphrase") : Tr(L"&Password"), &text, true);
    if (!passphrase) form.AddCheck(Tr(L"&Remember this password"), &remember);
    sftp::Answer answer;
    answer.accepted = form.Run(OwnerWindow());
    if (answer.accepted) {
        std::string utf8 = ToUtf8(text);
        answer.responses.emplace_back(std::move(utf8));
        if (!passphrase)
            if (Link* link = FindLink({entry.user, entry.host, entry.port})) link->rememberPassword = remember;
    }
    return answer;
}

sftp::Answer AskKeyboardInteractive(const PendingQuestion& entry) {
    const sftp::Question& q = entry.question;
    std::vector<std::wstring> typed(q.prompts.size());
    dialogs::Form form(Tr(L"The server asks"), 420);
    form.AddText(Tr(L"The server says:"));
    if (!q.title.empty()) form.AddText(SafeText(q.title, 200));
    if (!q.instruction.empty()) form.AddNote(SafeText(q.instruction, 600));
    for (size_t i = 0; i < q.prompts.size(); ++i) {
        // Servers end their prompts with ": "; the form puts its own colon after a label.
        std::wstring label = SafeText(q.prompts[i].text, 80);
        while (!label.empty() && (label.back() == L':' || label.back() == L' ')) label.pop_back();
        form.AddEdit(label, &typed[i], !q.prompts[i].echo);
    }
    sftp::Answer answer;
    answer.accepted = form.Run(OwnerWindow());
    for (std::wstring& text : typed) {
        if (answer.accepted) {
            std::string utf8 = ToUtf8(text);
            answer.responses.emplace_back(std::move(utf8));
        }
        WipeWide(text);
    }
    return answer;
}

}  // namespace remote
