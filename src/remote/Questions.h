// The user-interface side of a connection's questions: the dialogs that turn a worker's question into
// its answer, shown one at a time in arrival order by ShowNextQuestion (Links.h).
#pragma once
#include <string>

#include "remote/Links.h"

namespace remote {

// Trust dialog of a host key on record nowhere; Cancel is the default button.
sftp::Answer AskNewHostKey(const PendingQuestion& entry);
// Tells the user that the server's key changed or was revoked; never accepts it.
sftp::Answer ShowChangedHostKey(const PendingQuestion& entry);
// Password (with "Remember this password") or a key file's passphrase.
sftp::Answer AskSecret(const PendingQuestion& entry, bool passphrase);
// The server's keyboard-interactive prompts, one edit each.
sftp::Answer AskKeyboardInteractive(const PendingQuestion& entry);

// The texts of the two host-key dialogs, shared with tests.
struct HostKeyTexts {
    std::wstring instruction;
    std::wstring content;
};
HostKeyTexts NewHostKeyTexts(const PendingQuestion& entry);
HostKeyTexts ChangedHostKeyTexts(const PendingQuestion& entry);

// The custom button of the trust dialog (IDYES).
constexpr int kTrustButton = 6;

}  // namespace remote
