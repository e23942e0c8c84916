#include <winsock2.h>

#include "remote/RemoteDocs.h"

#include <commctrl.h>
#include <algorithm>
#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "scripting/LuaHost.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace remote {
namespace {

std::function<ULONGLONG()>& WaitClock() {
    static std::function<ULONGLONG()> clock;
    return clock;
}
ULONGLONG Now() { return WaitClock() ? WaitClock()() : GetTickCount64(); }

std::function<void(const char*, Document*)>& SaveEvent() {
    static std::function<void(const char*, Document*)> fire;
    return fire;
}
void Fire(const char* event, Document* doc) {
    if (SaveEvent()) return SaveEvent()(event, doc);
    LuaFire(event, doc);
}

std::function<void(std::function<void()>)>& SaveEnd() {
    static std::function<void(std::function<void()>)> hold;
    return hold;
}
// Runs a save's end (its success or failure) on the user-interface thread, or hands it to the tests.
void EndSave(std::function<void()> end) {
    if (SaveEnd()) return SaveEnd()(std::move(end));
    end();
}

void RefreshStatusBars() {
    for (WindowHost* window : host::Windows())
        if (window->Window()) window->UpdateStatus();
}

// Writes the text to a local file of the user's choice, leaving the binding as it is. The dialog runs
// a message loop of its own: the window and the document are looked for again before and after.
void SaveCopy(WindowHost* window, const KeptDoc& kept) {
    Document* doc = kept.Get();
    if (!doc || !host::Alive(window)) return;
    window->SaveDoc(doc, false, true);
}

// What happens on the user-interface thread when the worker is done with the save.
struct Completion {
    std::shared_ptr<RemoteFile> file;
    std::shared_ptr<SaveState> state;
    std::function<void(const std::shared_ptr<SaveState>&)> done;
    int docId = 0;
    int64_t changeCount = 0;
    std::vector<std::string> leftovers;  // of failed saves, which this one removes when it succeeds
    std::string keptOld;

    void Succeeded(const sftp::SaveResult& result) const {
        state->ok = true;
        // The server's attributes belong to the binding even when its document has gone.
        file->attrs = result.attrs;
        file->statKnown = true;
        file->unverified = false;
        ForgetOwnTraces(*file);
        std::erase_if(file->leftovers, [&](const std::string& path) {
            return std::find(leftovers.begin(), leftovers.end(), path) != leftovers.end();
        });
        if (file->keptOld == keptOld) file->keptOld.clear();
        for (const std::string& path : result.leftovers) AddLeftover(*file, path);
        Document* doc = FindDocument(docId);
        if (doc && doc->remote == file) {
            file->changedOnServer = false;
            doc->goneNoticed = false;
            doc->invalidEncoding.reset();
            doc->invalidPos = -1;
            if (doc->changeCount == changeCount) {
                // Only a text that did not change since the save began is what the server now holds.
                HostLease lease(*doc);
                lease.View().Call(SCI_SETSAVEPOINT);
                doc->modified = false;
                doc->forceModified = false;
            }
            TheApp.RefreshDoc(doc);
            if (WindowHost* latest = host::Latest()) {
                latest->Notify(Format(L"Saved {0}", doc->DisplayName()), 5000);
                Fire("save", doc);
            }
        }
        Finish();
    }

    void Failed(const sftp::Error& error) const {
        state->error = error;
        // What our own writing may have left on the server: the checks and the next save must not take
        // it for someone else's change.
        for (const sftp::Attrs& attrs : error.ownAttrs) AddOwnAttrs(*file, attrs);
        if (error.mayBeGone) file->ownGone = true;
        for (const std::string& path : error.leftovers) AddLeftover(*file, path);
        if (!error.oldCopy.empty()) file->keptOld = error.oldCopy;
        if (error.cutWrite) file->cutWrite = error.cutWrite;
        if (error.damaged && error.ownAttrs.empty()) {
            file->ownUnknown = true;
            LearnOwnAttrs(file);
        }
        Finish();
    }

    void Finish() const {
        state->finished = true;
        --file->savingCount;
        RefreshStatusBars();
        if (done) done(state);
    }
};

// The progress dialog of WaitWithPump: asks `finished` on every tick and closes itself once true.
struct WaitDialog {
    const std::function<bool()>* finished = nullptr;
    bool closing = false;
};

void CheckWait(HWND dialog, WaitDialog* wait) {
    if (!wait || wait->closing || !(*wait->finished)()) return;
    wait->closing = true;
    PostMessageW(dialog, WM_CLOSE, 0, 0);
}

// The progress dialog asks on each tick of its timer (TDN_TIMER arrives under Wine as well).
HRESULT CALLBACK WaitCallback(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    if (notification == TDN_CREATED || notification == TDN_TIMER) CheckWait(dialog, reinterpret_cast<WaitDialog*>(data));
    return S_OK;
}

}  // namespace

void LearnOwnAttrs(const std::shared_ptr<RemoteFile>& file) {
    if (!file || !file->ownUnknown) return;
    Link* link = GetLink(SavedFor(ServerKey(*file)));
    const std::weak_ptr<RemoteFile> weak = file;
    // Learnt once, for the cut write this is about: a later one starts its own.
    const auto settle = [weak](const std::shared_ptr<const sftp::CutWrite>& cut, const sftp::Attrs* ours) {
        const std::shared_ptr<RemoteFile> known = weak.lock();
        if (!known || !known->ownUnknown || known->cutWrite != cut) return;
        if (ours) AddOwnAttrs(*known, *ours);
        known->ownUnknown = false;
    };
    if (const std::shared_ptr<const sftp::CutWrite> cut = file->cutWrite) {
        // What the cut write sent is known: the file is ours only where its content is what that write
        // may have left. Anything else is someone else's change, which the check and the next save ask
        // about.
        link->connection->Read(
            file->path, std::max<uint64_t>(cut->oldSize, cut->bytes.size()),
            [settle, cut](std::string&& bytes, const sftp::Attrs& attrs) {
                const bool ours = sftp::LeftByCutWrite(bytes, *cut);
                Post([settle, cut, attrs, ours] { settle(cut, ours ? &attrs : nullptr); });
            },
            [settle, cut](const sftp::Error& error) {
                // Not there, or larger than the write could leave: not ours.
                if (error.kind != 8 && error.kind != 11) return;
                Post([settle, cut] { settle(cut, nullptr); });
            });
        return;
    }
    // Restored from the session, where what the write sent is not kept: what is there is taken for ours.
    link->connection->Stat(
        file->path,
        [settle](const sftp::Attrs& attrs, bool) { Post([settle, attrs] { settle(nullptr, &attrs); }); },
        [settle](const sftp::Error& error) {
            // Not there: whoever removed it, the next save asks before it makes the file again.
            if (error.kind != 8) return;
            Post([settle] { settle(nullptr, nullptr); });
        },
        false);
}

void SetWaitClockForTests(std::function<ULONGLONG()> clock) { WaitClock() = std::move(clock); }
void SetSaveEventForTests(std::function<void(const char*, Document*)> fire) { SaveEvent() = std::move(fire); }
void SetSaveEndForTests(std::function<void(std::function<void()> end)> hold) { SaveEnd() = std::move(hold); }

std::shared_ptr<SaveState> StartSave(Document* doc, bool overwrite,
                                     std::function<void(const std::shared_ptr<SaveState>&)> done) {
    auto state = std::make_shared<SaveState>();
    std::shared_ptr<RemoteFile> file = doc->remote;
    const ServerKey key(*file);
    Link* link = GetLink(SavedFor(key));

    sftp::SaveRequest request;
    request.path = file->path;
    const bool encoded = doc->EncodedText(request.bytes);
    // A write in place of ours that was cut off, where nothing could be read back, is known by what it
    // wrote: the file may be what the program last saw or what that write left, and anything else is
    // asked about. The server may still be writing it: also an overwrite takes that for our doing.
    request.cutWrite = file->cutWrite;
    if (file->statKnown && !overwrite) {
        request.expected = file->attrs;
        request.alsoExpected = file->ownAttrs;
        request.goneExpected = file->ownGone;
    } else if ((file->cutWrite || file->unverified) && !overwrite) {
        // No file has these attributes. A first save that made the file in place, or replaced one the
        // user chose to replace, and was cut off: no file, or what that write left, is all that may be
        // there. Restored without attributes: the save stops at the conflict question instead of
        // writing over whatever the server holds.
        sftp::Attrs none;
        none.size = UINT64_MAX;
        none.mtime = UINT64_MAX;
        request.expected = none;
        request.goneExpected = file->cutWrite != nullptr;
    }
    request.throughTemp = true;
    // A file that must be made again gets the mode it had; the copies that failed saves of ours left
    // beside it go once this save succeeds.
    request.createMode = file->attrs.permissions & 07777;
    request.keptOld = file->keptOld;
    request.leftovers = file->leftovers;

    auto completion = std::make_shared<Completion>();
    completion->leftovers = file->leftovers;
    completion->keptOld = file->keptOld;
    completion->file = file;
    completion->state = state;
    completion->done = std::move(done);
    completion->docId = doc->id;
    completion->changeCount = doc->changeCount;

    ++file->savingCount;
    RefreshStatusBars();

    if (!encoded) {
        // Nothing goes to the server: the save fails as any other, after the caller has its state.
        sftp::Error error;
        error.detail = ToUtf8(Format(L"The text can't be written in {0}.", EncodingName(doc->encoding)));
        Post([completion, error] { EndSave([completion, error] { completion->Failed(error); }); });
        return state;
    }
    link->connection->Save(
        std::move(request),
        [completion](const sftp::SaveResult& result) {
            Post([completion, result] { EndSave([completion, result] { completion->Succeeded(result); }); });
        },
        [completion](const sftp::Error& error) {
            Post([completion, error] { EndSave([completion, error] { completion->Failed(error); }); });
        });
    return state;
}

void SaveInBackground(HWND window, Document* doc, bool overwrite) {
    const int id = doc->id;
    StartSave(doc, overwrite, [window, id](const std::shared_ptr<SaveState>& state) {
        Document* found = FindDocument(id);
        WindowHost* target = LiveWindow(window);
        if (!target) target = host::Latest();
        if (!found || !found->remote || !target) return;
        const bool again = found->remote->saveAgain;
        found->remote->saveAgain = false;
        if (!state->ok) {
            const KeptDoc kept(found);
            const int answer = AskAfterSaveFailure(target, found, state->error);
            // The question ran a message loop: the document or the window may have closed meanwhile.
            found = kept.Get();
            if (answer == 0 || !found || !found->remote) return;
            if (!host::Alive(target) || target->Closing()) target = host::Latest();
            if (!target) return;
            SaveInBackground(target->Window(), found, answer == 2);
            return;
        }
        if (again && found->modified) SaveInBackground(target->Window(), found, false);
    });
}

int AskAfterSaveFailure(WindowHost* window, Document* doc, const sftp::Error& error) {
    if (error.kind == 1 && !error.damaged) return 0;
    const std::wstring name = doc->DisplayName();
    const KeptDoc kept(doc);
    HWND owner = window ? window->Window() : nullptr;
    if (error.kind == 10) {
        if (doc->remote) doc->remote->changedOnServer = true;
        // Cancel is the default: one Enter must not throw away what someone else saved.
        const int answer =
            dialogs::Ask(owner, Format(L"{0} has changed on the server.", name),
                         Tr(L"Someone else saved it after you opened it."), {Tr(L"&Overwrite"), Tr(L"Save a &Copy")},
                         dialogs::kAskCancelDefault);
        if (answer == 0) return 2;
        if (answer == 1) SaveCopy(window, kept);
        return 0;
    }
    std::wstring content = std::wstring(Tr(L"Your text is safe here.")) + L"\n\n" + ErrorText(error);
    if (error.damaged)
        content += L"\n\n" + std::wstring(Tr(L"The copy on the server may be damaged, because it was being written over."));
    if (!error.oldCopy.empty())
        content += L"\n\n" + Format(L"It may be missing on the server now: its old text is kept as {0} and the new text "
                                     L"as {1}, in the same folder.",
                                     SafeText(sftp::RemoteName(error.oldCopy), 260),
                                     SafeText(sftp::RemoteName(error.newCopy), 260));
    // The other temporary files it may have left, by name: the next save that succeeds removes them.
    std::wstring others;
    size_t count = 0;
    for (const std::string& path : error.leftovers) {
        if (path == error.oldCopy || path == error.newCopy) continue;
        others += (others.empty() ? L"" : L", ") + SafeText(sftp::RemoteName(path), 260);
        ++count;
    }
    if (count == 1)
        content += L"\n\n" + Format(L"A temporary copy may be left beside it on the server: {0}. The next save removes it.",
                                     others);
    else if (count > 1)
        content += L"\n\n" + Format(L"Temporary copies may be left beside it on the server: {0}. The next save removes them.",
                                     others);
    const std::wstring instruction = Format(L"Could not save {0}", name);
    if (error.kind == 4) {
        // Nothing can be sent to a server whose key was refused: trying again would change nothing.
        if (dialogs::Ask(owner, instruction, content, {Tr(L"Save a &Copy")}) == 0) SaveCopy(window, kept);
        return 0;
    }
    const int answer = dialogs::Ask(owner, instruction, content, {Tr(L"&Try Again"), Tr(L"Save a &Copy")});
    if (answer == 0) return 1;
    if (answer == 1) SaveCopy(window, kept);
    return 0;
}

bool WaitWithPump(HWND owner, const std::wstring& text, std::function<bool()> finished) {
    const ULONGLONG start = Now();
    HWND sink = SinkWindow();
    while (!finished() && Now() - start < kQuietWaitMs) {
        // Only the remote results run now: no other window takes input or paints meanwhile.
        MSG msg;
        while (sink && PeekMessageW(&msg, sink, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (finished()) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
    }
    if (finished()) return true;

    WaitDialog wait;
    wait.finished = &finished;
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_CALLBACK_TIMER | (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = text.c_str();
    config.pfCallback = WaitCallback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&wait);
    dialogs::ShowTaskDialog(config);
    return finished();
}

}  // namespace remote
