// The Connect to a Server dialog: enters or edits one connection and, when asked, saves it.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "remote/Saved.h"

namespace remote {

// True after Connect with the connection updated (and stored in "remote.ini" when "Save this
// connection" was ticked); false after Cancel, with the connection untouched.
bool ConnectDialog(HWND owner, Saved& conn);

// The dialog's check of the texts as typed: a server name without any refused character and a user name.
bool ConnectTextsAcceptable(std::wstring_view server, std::wstring_view user);

}  // namespace remote
