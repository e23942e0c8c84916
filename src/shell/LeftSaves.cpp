#include "shell/LeftSaves.h"

#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Host.h"
#include "shell/SaveDialogs.h"

void StartSaveJournal() { SetSaveJournalFolder(DataPath(L"saving")); }

void OfferLeftSaves(WindowHost& window) {
    for (const LeftSave& left : FindLeftSaves()) {
        std::wstring content = Format(L"The text being saved is in {0}.", left.temporary);
        if (left.state == LeftSave::Incomplete) content += std::wstring(L" ") + Tr(L"It may hold only part of it.");
        if (left.state == LeftSave::InPlace)
            content += std::wstring(L" ") + Tr(L"The file itself was being written and may hold only part of it.");
        else if (left.targetState == LeftSave::TargetMissing)
            content += std::wstring(L" ") + Tr(L"The file itself is missing.");
        else if (left.targetState == LeftSave::TargetOlder)
            content += std::wstring(L" ") + Tr(L"The file itself still holds the text from before that save.");
        else
            content += std::wstring(L" ") + Tr(L"The file itself was changed after that save.");
        const int answer =
            savedlg::Ask(window.Window(), Format(L"Saving {0} did not finish.", FileName(left.target)), content,
                         {Tr(L"&Open it"), Tr(L"&Keep it"), Tr(L"&Remove it")}, 0);
        if (answer < 0) continue;
        if (answer == 0) window.OpenPaths({left.temporary}, true);
        if (answer == 2) DeleteFileW(left.temporary.c_str());
        ForgetLeftSave(left);
    }
}
