// What the user sees of updates: the update dialog with its notes and its choices, Help > Check for
// Updates, the Microsoft Store's page for a store copy, and the report at the next start after a setup ran.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "plugins/Update.h"

class WindowHost;

namespace update {

// The update dialog's texts for a manifest and an install kind.
struct UpdateDialogTexts {
    std::wstring instruction;
    std::wstring content;
    std::wstring footer;   // empty without a page
    std::wstring install;  // button 100
    std::wstring skip;     // button 101
};
UpdateDialogTexts UpdateDialogContent(const Manifest& manifest, int installKind);
// The notes with U+200B after every "<" followed by "a" or "A", so that they never form a link.
std::wstring NotesWithoutLinks(std::wstring_view notes);

// The dialog, modal on the window: 100 (install or download page), 101 (skip), anything else to leave it;
// 8 when it cannot be shown.
int UpdateDialog(WindowHost* window, const Manifest& manifest, int installKind);
// The dialog and what its answer does.
void ShowUpdateDialog(WindowHost* window, const Manifest& manifest);
// Check for Updates of a store copy: the Store's downloads page.
void ShowStoreUpdates(WindowHost* window);
// At start-up: tells whether the setup started by the previous run updated the program (once).
void ReportInstall();
// The up-to-date box's content for the manifest found.
std::wstring UpToDateContent(const Manifest& manifest);

// Stands in for the update dialog while set: it gets the texts and answers a button id.
void SetUpdateDialogForTests(std::function<int(const UpdateDialogTexts& texts)> answer);

}  // namespace update

namespace ext {
// Help > Check for Updates: checks at once and says what it found.
void CheckForUpdates(WindowHost* window);
}  // namespace ext
