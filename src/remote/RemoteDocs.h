// Remote documents: reading a file from a server and opening it as a document bound to it, listing a
// folder for a caller, and saving a bound document back (in the background or with a short wait) with
// the questions after a failed save.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/Encoding.h"
#include "remote/Links.h"
#include "remote/RemoteFile.h"
#include "remote/Sftp.h"

class Document;
class WindowHost;

namespace remote {

// ---- Reading and opening ----

// A new binding to the server's file with its display texts filled in.
std::shared_ptr<RemoteFile> MakeRemoteFile(const ServerKey& server, const std::string& path);

// Reads the whole file (at most `limit` bytes) on the server's connection, decodes it on the worker and
// opens it in the asking window (or the latest one when that window has closed). Returns at once.
void ReadAndOpen(HWND window, Saved server, std::string path, uint64_t limit);
// The user-interface half of ReadAndOpen: an open document bound to the same file is only shown;
// otherwise the document is made, bound, shown, announced and added to the recent remote files.
void FinishOpen(HWND window, const ServerKey& server, const std::string& path, std::shared_ptr<DecodedFile> decoded,
                const sftp::Attrs& attrs);
// The error box of a remote failure, owned by the window while it is a window of the program; nothing
// for a cancellation.
void ShowRemoteError(HWND window, const std::wstring& instruction, const sftp::Error& error);

// Lists a folder of the server. Exactly one of the callbacks runs later on the user-interface thread,
// and only while the window exists: done with the listing and the folder as the server names it, or
// failed with the error's text and whether the listing was cancelled.
void Browse(HWND window, const Saved& server, const std::string& folder,
            std::function<void(sftp::Listing&&, std::string&&)> done,
            std::function<void(const std::wstring&, bool cancelled)> failed);

// Tests put their own decoding in place of DecodeFile (it runs on the worker); null restores it.
void SetDecodeForTests(std::function<bool(std::string&& bytes, DecodedFile& out, std::wstring& error)> decode);

// ---- Saving ----

// The outcome of one save, shared by its caller, its completion and its done callback.
struct SaveState {
    bool finished = false;
    bool ok = false;
    sftp::Error error;  // kind 13 with no detail until a failure says more
};

// Encodes the document (which must be bound) and queues its save on the server's connection; the
// completion on the user-interface thread stores the file's new attributes, clears the modified state
// when the text did not change meanwhile, says "Saved {0}", fires the scripts' "save" event and then
// calls done. With overwrite the file is not checked against what was read or last saved.
std::shared_ptr<SaveState> StartSave(Document* doc, bool overwrite,
                                     std::function<void(const std::shared_ptr<SaveState>&)> done);
// A write in place of ours was cut off where the file could not be looked at afterwards: asks the
// server (connecting again) for the file's attributes and takes them as what our writing left, so that
// later checks and saves tell someone else's change from ours. Until then a save does not check.
void LearnOwnAttrs(const std::shared_ptr<RemoteFile>& file);
// Saves without waiting: a failure asks the user (and may save again), a save asked for meanwhile
// (RemoteFile::saveAgain) runs once more after a success.
void SaveInBackground(HWND window, Document* doc, bool overwrite);
// The question after a failed save: 0 nothing more to do, 1 try again, 2 overwrite (save again without
// the check). A cancellation without damage asks nothing.
int AskAfterSaveFailure(WindowHost* window, Document* doc, const sftp::Error& error);
// Waits for `finished`: for half a second running only the remote sink's messages, then with a
// cancellable progress dialog that closes itself once finished. Returns the last answer of finished.
bool WaitWithPump(HWND owner, const std::wstring& text, std::function<bool()> finished);

// How long WaitWithPump waits before it shows its dialog.
constexpr ULONGLONG kQuietWaitMs = 500;

// Tests: the clock of WaitWithPump (GetTickCount64 when null) and the scripts' event of a save (LuaFire
// when null).
void SetWaitClockForTests(std::function<ULONGLONG()> clock);
void SetSaveEventForTests(std::function<void(const char* event, Document* doc)> fire);
// Tests: each save's end, when it arrives on the user-interface thread, goes to `hold`, which may run it
// at once or keep it and run it later (on that thread); null runs it at once.
void SetSaveEndForTests(std::function<void(std::function<void()> end)> hold);

}  // namespace remote
