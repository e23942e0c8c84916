#include <winsock2.h>

#include "remote/Remote.h"

#include <shlobj.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"

#include <libssh2.h>
#include <openssl/crypto.h>

namespace ext {
void RemoteCheck(Frame*) {}
bool RemoteCommand(Frame*, int) { return false; }
std::optional<bool> RemoteCommandState(Frame*, int) { return std::nullopt; }
bool RemoteMayClose(Frame*, Document*) { return true; }
bool RemoteReload(Frame*, Document*, std::optional<Encoding>) { return false; }
bool RemoteSave(Frame*, Document*, bool) { return false; }
void RemoteSessionRestore(Document*, const std::wstring&) {}
std::wstring RemoteSessionText(Document*) { return {}; }
std::wstring RemoteStatus(Frame*) { return {}; }
void RemoteStatusMenu(Frame*, POINT) {}
}  // namespace ext

namespace remote {
std::wstring SshFolder() {
    if (!TheSettings.SshFolder.empty()) return TheSettings.SshFolder;
    PWSTR profile = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_CREATE, nullptr, &profile)) && profile)
        folder = profile;
    CoTaskMemFree(profile);
    return JoinPath(folder, L".ssh");
}
void UpdateLinkUse() {}
bool StopConnections() { return false; }
void KnownHostsDialog(HWND owner) {
    dialogs::ShowInfo(owner, Format(L"{0} is not available yet.", Tr(L"The Known Hosts dialog")), {});
}
void SavedPasswordsDialog(HWND owner) {
    dialogs::ShowInfo(owner, Format(L"{0} is not available yet.", Tr(L"The Saved Passwords dialog")), {});
}
}  // namespace remote

namespace sftp {
std::wstring VersionText() {
    // The versions of the libraries linked in, as they report themselves.
    const char* ssh = libssh2_version(0);
    const char* crypto = OpenSSL_version(OPENSSL_VERSION_STRING);
    return L"libssh2 " + ToWide(ssh ? ssh : "") + L", OpenSSL " + ToWide(crypto ? crypto : "");
}
}  // namespace sftp
