/*
 * Shows the connection form and carries its values back into the caller's connection. The form
 * edits local copies, which are written to the connection only after Run succeeds, so Cancel
 * changes nothing. Saving is a separate last step: a failure there is reported, but the function
 * still returns true so that the caller can connect.
 */
#include "remote/ConnectDialog.h"

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "remote/Links.h"

namespace remote {

namespace {

// Characters that would change what a known_hosts lookup or a "user@host" text means.
constexpr std::wstring_view kRefused = L" ,#|[]*?!@\\\t\r\n";

}  // namespace

// The server is tested untrimmed, so a space at either end is refused too, as is "me@host". The
// user name only has to be non-empty.
bool ConnectTextsAcceptable(std::wstring_view server, std::wstring_view user) {
    if (server.empty() || user.empty()) return false;
    return server.find_first_of(kRefused) == std::wstring_view::npos;
}

bool ConnectDialog(HWND owner, Saved& conn) {
    std::wstring server = ToWide(conn.host);
    int port = conn.port;
    std::wstring user = ToWide(conn.user);
    int how = conn.how;
    std::wstring keyFile = conn.keyFile;
    // A stored folder may hold what the display form drops or cuts; it is kept unless the user edits it.
    const std::wstring shownFolder = SafeText(conn.folder, 260);
    std::wstring folder = shownFolder;
    bool save = conn.saved;

    dialogs::Form form(Tr(L"Connect to a Server"), 420);
    form.okCaption = Tr(L"Connect");
    form.AddEdit(Tr(L"&Server"), &server);
    form.AddNumber(Tr(L"P&ort"), &port, 1, 65535);
    form.AddEdit(Tr(L"&User name"), &user);
    form.AddChoice(Tr(L"&Sign in with"), {Tr(L"Automatic"), Tr(L"Password"), Tr(L"Key file")}, &how);
    form.AddEdit(Tr(L"&Key file"), &keyFile);
    form.AddEdit(Tr(L"Start &folder"), &folder);
    form.AddCheck(Tr(L"Sa&ve this connection"), &save);
    form.AddNote(Tr(L"Orvane reads your known hosts but never runs what ~/.ssh/config names."));
    form.check = [&](HWND dialog) {
        if (ConnectTextsAcceptable(server, user)) return true;
        dialogs::ShowError(dialog, Tr(L"Connect to a Server"), Tr(L"A server name and a user name are needed."));
        return false;
    };
    if (!form.Run(owner)) return false;

    conn.host = ToUtf8(Trim(server));
    conn.user = ToUtf8(Trim(user));
    conn.port = std::clamp(port, 1, 65535);
    // The numbers follow the order of the choices above: 0 automatic, 1 password, 2 key file.
    conn.how = std::clamp(how, 0, 2);
    conn.keyFile = keyFile;
    // A folder longer than the 260 characters shown would be stored cut short if the text were
    // copied back unedited.
    if (folder != shownFolder) conn.folder = ToUtf8(Trim(folder));
    if (save) {
        std::vector<Saved> list = LoadSaved();
        // An equal entry is taken out first, so saving the same connection twice leaves one entry,
        // now at the end of the list.
        std::erase(list, conn);
        Saved copy = conn;
        copy.saved = true;
        list.push_back(copy);
        // Cleared so that an old error code from an earlier call is not shown as the reason when
        // StoreSaved fails without setting one.
        SetLastError(ERROR_SUCCESS);
        if (StoreSaved(list)) {
            conn.saved = true;
        } else {
            // The caller still connects; the user learns that the connection was not kept.
            const DWORD error = GetLastError();
            std::wstring content = Tr(L"The connection could not be saved.");
            if (error != ERROR_SUCCESS) content += L" " + ::ErrorText(error);
            dialogs::ShowError(owner, Tr(L"Connect to a Server"), content);
        }
    }
    return true;
}

}  // namespace remote
