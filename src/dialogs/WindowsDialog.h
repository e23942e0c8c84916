// The Windows dialog (Window > Windows...): a list of one window's documents with their folders and
// states, from which the user activates one, saves several or closes their tabs. Modal over its window.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shell/App.h"

class Document;
class WindowHost;

// Control ids of the dialog; the Close button is IDCANCEL.
namespace windows_ids {
constexpr int kList = 4000;
constexpr int kActivate = 4001;
constexpr int kSave = 4002;
constexpr int kCloseTabs = 4003;
}  // namespace windows_ids

// The context of one run of the dialog, kept in the dialog's DWLP_USER slot.
struct WindowsDialog {
    WindowHost* frame = nullptr;
    // In list order. The dialog runs a message loop, and each of its questions another, in which a
    // document may be closed: each is found again by its id before it is used.
    std::vector<KeptDoc> documents;
    HFONT font = nullptr;

    void Init(HWND dialog);
    // Places the controls for the dialog's DPI and returns the client size they need.
    SIZE Layout(HWND dialog);
    // Refills the list, leaving out documents closed since; with reload the documents are read again
    // from the window in tab order.
    void Fill(HWND dialog, bool reload);
    // The sort order of a column (0 Name, 1 Folder, any other: modified documents after the rest).
    static bool ColumnLess(int column, Document* a, Document* b);

    // The row texts of a document.
    static std::wstring NameText(const Document* doc);
    static std::wstring FolderText(const Document* doc);
    static std::wstring StateText(const Document* doc);

    // The buttons' work: Activate (then the dialog ends), Save and Close Tabs on the selected rows,
    // and sorting by a column.
    void ActivateSelected(HWND dialog);
    void SaveSelected(HWND dialog);
    void CloseSelected(HWND dialog);
    void SortBy(HWND dialog, int column);

private:
    std::vector<KeptDoc> SelectedDocuments(HWND dialog) const;
};

INT_PTR CALLBACK WindowsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog for the window's documents; returns when it closes (always 0).
INT_PTR ShowWindowsDialog(WindowHost* frame);
