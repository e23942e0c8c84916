#include "remote/Remote.h"

#include "base/Settings.h"
#include "base/Text.h"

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
    wchar_t profile[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return JoinPath(profile, L".ssh");
}
void UpdateLinkUse() {}
bool StopConnections() { return false; }
}  // namespace remote

namespace sftp {
void Connection::Stop() {}
}  // namespace sftp
