// Test helper: a second program changing a known_hosts file the way Orvane does, for the tests of the
// lock over those changes.
//   known_hosts_tool append FILE HOST READY    sets the event READY, then trusts a key for HOST on port
//                                              22 (exit 0 when it was written, 1 when not)
//   known_hosts_tool hold FILE HELD RELEASE    takes the file's lock, sets the event HELD and keeps the
//                                              lock until the event RELEASE is set (60 s at most)
#include <windows.h>

#include <string>

#include "base/Text.h"
#include "remote/KnownHosts.h"

namespace {
void SetNamedEvent(const wchar_t* name) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name);
    if (!event) return;
    SetEvent(event);
    CloseHandle(event);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 99;
    const std::wstring verb = argv[1], file = argv[2];
    if (verb == L"append") {
        SetNamedEvent(argv[4]);
        const std::string host = ToUtf8(argv[3]);
        return sftp::AppendKnownHost(file, host, 22, "ssh-ed25519", "key of " + host) ? 0 : 1;
    }
    if (verb == L"hold") {
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, argv[4]);
        sftp::KnownHostsLock lock(file);
        if (!lock.Held()) return 1;
        SetNamedEvent(argv[3]);
        WaitForSingleObject(release, 60000);
        if (release) CloseHandle(release);
        return 0;
    }
    return 99;
}
