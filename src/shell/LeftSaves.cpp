#include "shell/LeftSaves.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/FileIdentity.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Thread.h"
#include "base/Translate.h"
#include "shell/Host.h"
#include "shell/SaveDialogs.h"
#include "shell/Session.h"

namespace {

// What saves of one file left: the newest temporary file is offered, and the notes of all of them go
// once it is answered (the older temporary files stay, as kept).
struct Offer {
    LeftSave newest;
    std::vector<std::wstring> notes;
    bool targetFolder = false;  // a folder stands where the file was: no file is missing, none is older
};

// The message-only window that hears, on the window's thread, that the journal was read.
constexpr wchar_t kSinkClass[] = L"OrvaneLeftSaves";
constexpr UINT kMsgJournalRead = WM_APP + 1;

std::mutex g_lock;
std::vector<Offer> g_read;           // handed from the reading thread to the window's thread
std::atomic<bool> g_offering{false};  // from the start of the reading until the last question
std::atomic<int> g_removing{0};       // threads removing the notes of answered questions
WindowHost* g_window = nullptr;      // the window the offer was started in; asked after through host::Alive

// The journal's left saves, one offer for each file, in the journal's order of each file's first note.
std::vector<Offer> ByFile(std::vector<LeftSave> found) {
    std::vector<Offer> offers;
    std::unordered_map<std::wstring, size_t> index;  // a target, as the journal spells it, in lower case
    for (LeftSave& left : found) {
        const auto [at, added] = index.try_emplace(Lower(left.target), offers.size());
        if (added) offers.emplace_back();
        Offer& offer = offers[at->second];
        offer.notes.push_back(left.note);
        if (added || CompareFileTime(&left.written, &offer.newest.written) >= 0) offer.newest = std::move(left);
    }
    return offers;
}

// Removes the notes on a thread of its own: a file that many saves left has many notes. Without a
// thread they stay, and the file is offered again at the next start.
void ForgetLater(std::vector<std::wstring> notes) {
    ++g_removing;
    try {
        StartDetachedThread([notes = std::move(notes)] {
            for (const std::wstring& note : notes) {
                LeftSave left;
                left.note = note;
                ForgetLeftSave(left);
            }
            --g_removing;
        });
    } catch (...) {
        --g_removing;
    }
}

// The window to ask over and to open in: the one the offer started in while it lives, else the latest.
WindowHost* AskingWindow() { return host::Alive(g_window) ? g_window : host::Latest(); }

std::wstring Content(const Offer& offer) {
    const LeftSave& left = offer.newest;
    std::wstring content = Format(L"The text being saved is in {0}.", left.temporary);
    if (left.state == LeftSave::Incomplete) content += std::wstring(L" ") + Tr(L"It may hold only part of it.");
    if (left.state == LeftSave::InPlace)
        content += std::wstring(L" ") + Tr(L"The file itself was being written and may hold only part of it.");
    else if (offer.targetFolder)
        content += std::wstring(L" ") + Tr(L"A folder now stands where the file was.");
    else if (left.targetState == LeftSave::TargetMissing)
        content += std::wstring(L" ") + Tr(L"The file itself is missing.");
    else if (left.targetState == LeftSave::TargetOlder)
        content += std::wstring(L" ") + Tr(L"The file itself still holds the text from before that save.");
    else
        content += std::wstring(L" ") + Tr(L"The file itself was changed after that save.");
    return content;
}

void AskEach(std::vector<Offer> offers) {
    for (Offer& offer : offers) {
        const LeftSave& left = offer.newest;
        WindowHost* window = AskingWindow();
        if (!window) return;
        const int answer =
            savedlg::Ask(window->Window(), Format(L"Saving {0} did not finish.", FileName(left.target)), Content(offer),
                         {Tr(L"&Open it"), Tr(L"&Keep it"), Tr(L"&Remove it")}, 0);
        // Not now: this file and the rest are asked about at the next start, not one after another now.
        if (answer < 0) return;
        // Only while the temporary file is still a plain file in its place: a link put there meanwhile is
        // neither opened (a save would write what it leads to) nor removed, and stays as it is.
        if (answer == 0 && IsPlainFileInPlace(left.temporary)) {
            window = AskingWindow();  // the window may have gone while the question was up
            if (!window) return;
            window->OpenPaths({left.temporary}, true);
        }
        if (answer == 2) RemoveLeftTemporary(left);
        ForgetLater(std::move(offer.notes));
    }
}

LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kMsgJournalRead) return DefWindowProcW(window, message, wParam, lParam);
    std::vector<Offer> offers;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        offers.swap(g_read);
    }
    AskEach(std::move(offers));
    g_offering = false;
    return 0;
}

HWND Sink() {
    static HWND sink = nullptr;
    if (sink && IsWindow(sink)) return sink;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SinkProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kSinkClass;
    RegisterClassW(&windowClass);  // fails harmlessly when it is registered already
    sink = CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    return sink;
}

}  // namespace

void StartSaveJournal() { SetSaveJournalFolder(DataPath(L"saving")); }

void OfferLeftSaves(WindowHost& window) {
    if (g_offering) return;
    HWND sink = Sink();
    if (!sink) return;
    g_window = &window;
    g_offering = true;
    try {
        // The journal may hold any number of notes, each a file to read: they are read off the window's
        // thread, which only asks.
        StartDetachedThread([sink, backups = BackupFolder()] {
            std::vector<LeftSave> found = FindLeftSaves();
            // A backup of unsaved text that an ended process was writing is the program's own: its
            // temporary file goes without a question (the session names the backup as it was before).
            const FileKey backupFolder = KeyOf(backups);
            std::erase_if(found, [&](const LeftSave& left) {
                if (!SameFile(KeyOf(ParentFolder(left.target)), backupFolder)) return false;
                RemoveLeftTemporary(left);
                ForgetLeftSave(left);
                return true;
            });
            std::vector<Offer> offers = ByFile(std::move(found));
            for (Offer& offer : offers)
                offer.targetFolder = offer.newest.targetState == LeftSave::TargetMissing &&
                                     FolderExists(offer.newest.target);
            {
                std::lock_guard<std::mutex> lock(g_lock);
                g_read = std::move(offers);
            }
            if (!PostMessageW(sink, kMsgJournalRead, 0, 0)) g_offering = false;
        });
    } catch (...) {
        g_offering = false;  // no thread: the left saves are offered at the next start
    }
}

bool OfferingLeftSaves() { return g_offering || g_removing > 0; }
