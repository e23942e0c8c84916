// Saving a window's documents and the questions on the way: the least that closing tabs and windows
// needs (saving to the document's own path; Save As and its questions come with the save commands).
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "remote/RemoteFile.h"
#include "shell/App.h"
#include "shell/Frame.h"

namespace {
SaveQuestion g_saveQuestion = nullptr;
}

void SetSaveQuestionForTests(SaveQuestion question) { g_saveQuestion = question; }

int Frame::AskSave(Document* doc) {
    if (g_saveQuestion) return g_saveQuestion(this, doc);
    std::wstring name;
    if (!doc->title.empty()) {
        name = doc->title;
    } else if (doc->remote) {
        name = doc->remote->displayName;
    } else if (!doc->path.empty()) {
        name = FileName(doc->path);
    } else {
        name = Format(L"Untitled {0}", doc->untitledNumber);
    }
    std::wstring text = Format(L"Do you want to save changes to {0}?", name);
    if (!doc->path.empty()) text += L"\n\n" + doc->path;
    const int answer = MessageBoxW(hwnd, text.c_str(), L"Orvane", MB_YESNOCANCEL | MB_ICONWARNING);
    return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

bool Frame::SaveDoc(Document* doc) {
    if (!doc) return false;
    if (doc->path.empty()) {
        Notify(Tr(L"This document has no file yet."), 5000);
        return false;
    }
    std::wstring error;
    if (!doc->Save(doc->path, error)) {
        const std::wstring text = Format(L"Could not save {0}", FileName(doc->path)) + L"\n\n" + error;
        MessageBoxW(hwnd, text.c_str(), L"Orvane", MB_OK | MB_ICONERROR);
        return false;
    }
    TheApp.RefreshDoc(doc);
    return true;
}

bool Frame::QueryClose(bool) {
    for (Document* d : OpenDocs()) {
        if (!d->modified) continue;
        const int panesShowing = (TabIndexOf(0, d) >= 0 ? 1 : 0) + (TabIndexOf(1, d) >= 0 ? 1 : 0);
        if (d->viewCount != panesShowing) continue;  // another window still shows it
        ActivateDoc(d);
        const int answer = AskSave(d);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES && !SaveDoc(d)) return false;
    }
    return true;
}
