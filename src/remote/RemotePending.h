// The user's entry points into remote work: opening a server's file, Save to Server, and the
// connections that the Server Files panel is asked to select.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "remote/Saved.h"

class Document;
class WindowHost;

namespace remote {

// Opens the server's file in the window: an open one is shown; a folder is left to whenFolder (on the
// user-interface thread; ignored when empty); a file above the read limit is refused and one above
// 32 MiB asked about first.
void OpenFile(WindowHost* window, const Saved& server, const std::string& path, std::function<void()> whenFolder = {});
// The read limit of an open: max(LargeFileMB, 1) MiB.
uint64_t OpenLimit();
// The path Save to Server proposes: the start folder (or ".") with a "/", then the document's name.
std::wstring ProposedPath(const Saved& conn, const std::wstring& displayName);
// The "Save to Server" form: the connection's label and the path (as typed, not trimmed); false on Cancel.
bool AskServerPath(HWND owner, const Saved& conn, std::wstring& path);

// Connections that Open from Server asked the Server Files panel to select, oldest first. The panel
// takes them all when it gets WM_APP+2 with wParam 1.
void AddPendingSelection(const Saved& conn);
std::vector<Saved> TakePendingSelections();

}  // namespace remote

namespace ext {
// Binds the document to a new file on a server and saves it there (the save goes on in the background).
void SaveToServer(WindowHost* window, Document* doc);
}  // namespace ext
