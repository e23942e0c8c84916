// The "Language Servers" dialog of Code > Configure Servers: edits the rows of "lsp.ini" (the built-in
// clangd row has its setting in Preferences and is not shown). OK writes the table and re-attaches
// the documents; Cancel changes nothing.
#pragma once
#include <windows.h>

#include <vector>

#include "lsp/ServerTable.h"

namespace lsp {

// Control ids, in tab order.
enum ServersDialogControl : int {
    kServersList = 3000,
    kServersAdd = 3001,
    kServersRemove = 3002,
    kServerName = 3010,
    kServerProgram = 3011,
    kServerBrowse = 3012,
    kServerArguments = 3013,
    kServerLanguages = 3014,
    kServersHelp = 3030,
};

// The dialog's state while it runs.
struct ServersDialog {
    std::vector<ServerSpec> rows;  // the working copy of the table
    int selected = -1;
    HFONT font = nullptr;
    bool filling = false;          // the fields are being filled: their change notices are not the user's
    HWND labels[4] = {};
    int dpi = 96;
};

INT_PTR CALLBACK ServersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The client size the layout needs at the dialog's DPI, after placing every control.
SIZE LayOutServersDialog(HWND dialog, ServersDialog& state);

}  // namespace lsp
