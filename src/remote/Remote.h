// Remote files over SFTP, as the main window, the session and the documents see them: the hooks
// through which a window saves, reloads, checks and closes documents bound to a server file, shows
// the server in its status bar and keeps the binding in the session, and the remote commands.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "document/Encoding.h"
#include "remote/Sftp.h"

class Document;
class WindowHost;

namespace ext {
void RemoteCheck(WindowHost* window);
bool RemoteCommand(WindowHost* window, int id);
std::optional<bool> RemoteCommandState(WindowHost* window, int id);
// Waits for or asks about remote saves still running for the document (null: all of the window's);
// false keeps the tab, or the window, open.
bool RemoteMayClose(WindowHost* window, Document* doc);
bool RemoteReload(WindowHost* window, Document* doc, std::optional<Encoding> encoding);
bool RemoteSave(WindowHost* window, Document* doc, bool background);
void RemoteSessionRestore(Document* doc, const std::wstring& text);
std::wstring RemoteSessionText(Document* doc);
std::wstring RemoteStatus(WindowHost* window);
void RemoteStatusMenu(WindowHost* window, POINT screen);
}  // namespace ext

namespace remote {
// The user's SSH folder: the setting SshFolder of section "Remote", else ".ssh" in the user's profile
// folder, else ".ssh" alone.
std::wstring SshFolder();
// Asks the server whether the document's file changed there, at most every 5 s (answers come later).
void CheckDocument(WindowHost* window, Document* doc);
// Marks every live connection that an open document is bound to as in use.
void UpdateLinkUse();
// Asks every live connection's worker to stop, in list order; true when at least one was connected.
bool StopConnections();
// Tests choose from the status part's menu themselves (the item id, 0 for none); null: the real menu.
void SetStatusMenuForTests(std::function<int(HMENU menu)> choose);
// The modal dialog that lists the program's own known-hosts entries and forgets a chosen one.
void KnownHostsDialog(HWND owner);
// The modal dialog that lists and removes the saved passwords of saved connections.
void SavedPasswordsDialog(HWND owner);
}  // namespace remote

namespace sftp {
// The library line of the About box: "libssh2 " and its version, then the cryptographic library's
// name and version ("libssh2 1.10.0, OpenSSL 3.0.20").
std::wstring VersionText();
}  // namespace sftp
