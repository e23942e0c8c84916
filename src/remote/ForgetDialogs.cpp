/*
 * Lets the user forget a trusted host key or a saved password, each picked from a list whose first
 * choice is only a prompt. For a key, the known hosts file is read, split into lines, and written
 * back through a temporary file without the chosen line. The dialog reads the file without the
 * lock, so ForgetKnownHost takes the lock, reads it afresh and looks for the line by its text.
 * Failures come back as an outcome and an error code, which the dialog turns into a message.
 */
#include <winsock2.h>

#include "remote/ForgetDialogs.h"

#include "base/Credentials.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "remote/KnownHosts.h"
#include "remote/Links.h"
#include "remote/Remote.h"
#include "remote/Saved.h"

namespace remote {

namespace {

std::function<void()> g_forgetHook;

// The whole file, or false: unreadable, or larger than what we read, which must never be written
// back cut short.
bool ReadKnownHosts(const std::wstring& file, std::string& text, DWORD& error) {
    error = 0;
    text.clear();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
        ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) > sftp::kKnownHostsFileLimit) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    // One byte more than the limit is asked for, so a file that grew after the size test shows up
    // as too large instead of being silently cut at the limit.
    if (!ReadWholeFile(file, text, &error, sftp::kKnownHostsFileLimit + 1)) {
        if (error == 0) error = ERROR_READ_FAULT;
        return false;
    }
    if (text.size() > sftp::kKnownHostsFileLimit) {
        text.clear();
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    return true;
}

std::wstring FailureText(const wchar_t* english, const std::wstring& file, DWORD error) {
    std::wstring text = Format(english, file);
    if (error != 0) text += L" " + ::ErrorText(error);
    return text;
}

}  // namespace

// Lines are split but not parsed, so a comment line is an entry too, while blank lines vanish. For
// example, "a\r\n\nb" gives "a" and "b"; the last line needs no line feed.
std::vector<std::string> KnownHostsEntries(std::string_view text) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) entries.emplace_back(line);
        start = end + 1;
    }
    return entries;
}

// Keeps the text up to the second space: "host ssh-ed25519 AAAA" is shown as "host ssh-ed25519".
// With fewer than two spaces the second position is npos and the whole entry is used.
std::wstring KnownHostsChoiceText(std::string_view entry) {
    const size_t first = entry.find(' ');
    const size_t second = first == std::string_view::npos ? first : entry.find(' ', first + 1);
    return SafeText(entry.substr(0, second), 120);
}

ForgetKeyResult ForgetKnownHost(const std::wstring& file, const std::string& entry) {
    ForgetKeyResult result;
    // Held until the function returns, so that reading and replacing form one step for everyone
    // who takes this lock. Otherwise a key added in between would be lost by the rewrite.
    const sftp::KnownHostsLock lock(file);
    if (!lock.Held()) {
        result.outcome = ForgetKeyResult::NotWritten;
        result.error = ERROR_TIMEOUT;
        return result;
    }
    std::string text;
    if (!ReadKnownHosts(file, text, result.error)) {
        result.outcome = ForgetKeyResult::Unreadable;
        return result;
    }
    std::string rewritten;
    rewritten.reserve(text.size());
    bool dropped = false;
    for (const std::string& line : KnownHostsEntries(text)) {
        // Only the first equal line goes; a duplicate further down is kept and stays in force. The
        // whole line must match, so one that was changed since the list was shown is not dropped.
        if (!dropped && line == entry) {
            dropped = true;
            continue;
        }
        rewritten += line;
        // Each kept line ends in a plain line feed, so a file with CR LF line ends is converted
        // and its blank lines disappear.
        rewritten += '\n';
    }
    if (g_forgetHook) g_forgetHook();
    SafeWriteResult written = ReplaceThroughTemporary(file, [&](HANDLE handle, DWORD& error) {
        return WriteAllBytes(handle, rewritten, error);
    });
    // When the replacement fails, a temporary file that was made is removed so that no copy of the
    // host list stays behind.
    if (written.outcome != SafeWriteResult::Replaced) {
        if (!written.temporary.empty() && written.outcome != SafeWriteResult::NoTemporary)
            DeleteFileW(written.temporary.c_str());
        result.outcome = ForgetKeyResult::NotWritten;
        // A failure without a code still gets one, because FailureText adds no reason for 0.
        result.error = written.error != 0 ? written.error : ERROR_WRITE_FAULT;
    }
    return result;
}

void SetForgetKeyHookForTests(std::function<void()> hook) { g_forgetHook = std::move(hook); }

void KnownHostsDialogFor(HWND owner, const std::wstring& file) {
    std::string text;
    ReadWholeFile(file, text, nullptr, sftp::kKnownHostsFileLimit);
    const std::vector<std::string> entries = KnownHostsEntries(text);
    std::vector<std::wstring> choices = {Tr(L"(choose a key to forget)")};
    for (const std::string& entry : entries) choices.push_back(KnownHostsChoiceText(entry));

    int choice = 0;
    dialogs::Form form(Tr(L"Known Hosts"), 420);
    form.AddNote(Tr(L"Keys Orvane has trusted. Forget one only if you know its server's key really changed."));
    form.AddChoice(Tr(L"&Forget"), choices, &choice);
    form.okCaption = Tr(L"Forget");
    // Choice 0 is the prompt line, so pressing Forget without picking a key does nothing.
    if (!form.Run(owner) || choice <= 0 || choice > static_cast<int>(entries.size())) return;

    // The prompt shifts the list by one: choice 2 stands for entries[1].
    const ForgetKeyResult result = ForgetKnownHost(file, entries[static_cast<size_t>(choice - 1)]);
    // Success stays silent; a key the user believes forgotten but is still trusted must be told.
    if (result.outcome == ForgetKeyResult::Unreadable)
        dialogs::ShowError(owner, Tr(L"The key was not forgotten."),
                           FailureText(L"{0} could not be read, so it was left as it is.", file, result.error));
    else if (result.outcome == ForgetKeyResult::NotWritten)
        dialogs::ShowError(owner, Tr(L"The key was not forgotten."),
                           FailureText(L"{0} could not be written.", file, result.error));
}

void KnownHostsDialog(HWND owner) { KnownHostsDialogFor(owner, JoinPath(DataFolder(), L"known_hosts")); }

// Lists only connections that have a stored credential. The choices are built from kept in the
// same order, so that choice minus one finds the connection whose password is to go.
void SavedPasswordsDialog(HWND owner) {
    std::vector<Saved> kept;
    for (const Saved& conn : LoadSaved())
        if (HasCredential(PasswordKey(conn))) kept.push_back(conn);
    std::vector<std::wstring> choices = {Tr(L"(choose a password to forget)")};
    for (const Saved& conn : kept) choices.push_back(Label(conn));

    int choice = 0;
    dialogs::Form form(Tr(L"Saved Passwords"), 420);
    form.AddNote(Tr(L"Windows keeps these for your account. Any program running as you can read them."));
    form.AddChoice(Tr(L"&Forget"), choices, &choice);
    form.okCaption = Tr(L"Forget");
    if (!form.Run(owner) || choice <= 0 || choice > static_cast<int>(kept.size())) return;
    // The connection itself stays saved; only its password goes.
    DeleteCredential(PasswordKey(kept[static_cast<size_t>(choice - 1)]));
}

}  // namespace remote
