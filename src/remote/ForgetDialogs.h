// The Known Hosts and Saved Passwords dialogs of Preferences: each forgets one thing the program
// keeps for its connections, a host key it trusted or a password it remembered.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// The entries of a known_hosts text as the dialog lists them: every line that is not empty once its
// trailing CRs are dropped, byte for byte, in file order (comments and markers included).
std::vector<std::string> KnownHostsEntries(std::string_view text);
// What the dialog shows for an entry: the text before its second space (host field and key type),
// the whole line when it has fewer, made safe for display and cut at 120 characters.
std::wstring KnownHostsChoiceText(std::string_view entry);

// The outcome of forgetting one entry of a known_hosts file.
struct ForgetKeyResult {
    enum Outcome {
        Rewritten,    // the file was written again without the entry (or unchanged, when it was gone)
        Unreadable,   // the file could not be read again (or outgrew the read limit): nothing written
        NotWritten,   // the new text could not replace the file (or the lock was held elsewhere too long):
                      // it is as it was, no temporary file left
    };
    Outcome outcome = Rewritten;
    DWORD error = 0;  // the system's reason for the two failures
};
// Reads the file again and writes it back as LF lines without its first line equal to the entry,
// through a temporary file, holding the known_hosts write lock throughout.
ForgetKeyResult ForgetKnownHost(const std::wstring& file, const std::string& entry);
// Tests run code between the second read and the rewrite (with the lock held); null: nothing.
void SetForgetKeyHookForTests(std::function<void()> hook);

// The Known Hosts dialog over that file (the program's own known_hosts file for the real dialog).
void KnownHostsDialogFor(HWND owner, const std::wstring& file);

}  // namespace remote
