// Test helper: an SSH agent's named pipe for Windows programs under Wine, which has no agent.
//   agent_pipe PIPE PORT PARENT [SIGNAL]
// serves the named pipe PIPE (e.g. \\.\pipe\openssh-ssh-agent) and carries each client's requests over
// its own loopback TCP connection to PORT on 127.0.0.1 (tests/remote/agent_relay.py, a real ssh-agent
// behind it) and the answers back. The agent protocol is a request and then its answer, each a 32-bit
// big-endian length and that many bytes, so one thread per client passes them in turn. It ends when the
// process PARENT (the test program's id) ends, and after 30 minutes in any case. When SIGNAL is given,
// the file SIGNAL is made as soon as a request has gone on to the agent. Exit codes: 2 bad
// arguments, 3 the pipe is already served by someone else.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMessageLimit = 256 * 1024;  // the agent's own limit on a message
u_short g_port = 0;
std::wstring g_signal;

bool ReadPipe(HANDLE pipe, char* data, DWORD size) {
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, data, size, &got, nullptr) || got == 0) return false;
        data += got;
        size -= got;
    }
    return true;
}

bool WritePipe(HANDLE pipe, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(pipe, data, size, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

bool Receive(SOCKET s, char* data, int size) {
    while (size > 0) {
        const int got = recv(s, data, size, 0);
        if (got <= 0) return false;
        data += got;
        size -= got;
    }
    return true;
}

bool Send(SOCKET s, const char* data, int size) {
    while (size > 0) {
        const int sent = send(s, data, size, 0);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

uint32_t Length(const char* head) {
    return (uint32_t(uint8_t(head[0])) << 24) | (uint32_t(uint8_t(head[1])) << 16) |
           (uint32_t(uint8_t(head[2])) << 8) | uint32_t(uint8_t(head[3]));
}

SOCKET ConnectRelay() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// One client: its messages one at a time to the agent and each answer back, until either side goes.
DWORD WINAPI ServeClient(void* parameter) {
    HANDLE pipe = parameter;
    SOCKET agent = ConnectRelay();
    std::vector<char> message;
    char head[4];
    while (agent != INVALID_SOCKET) {
        if (!ReadPipe(pipe, head, 4)) break;
        uint32_t length = Length(head);
        if (length > kMessageLimit) break;
        message.resize(length);
        if (!ReadPipe(pipe, message.data(), length)) break;
        if (!Send(agent, head, 4) || !Send(agent, message.data(), int(length))) break;
        if (!g_signal.empty()) CloseHandle(CreateFileW(g_signal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!Receive(agent, head, 4)) break;
        length = Length(head);
        if (length > kMessageLimit) break;
        message.resize(length);
        if (!Receive(agent, message.data(), int(length))) break;
        if (!WritePipe(pipe, head, 4) || !WritePipe(pipe, message.data(), length)) break;
    }
    if (agent != INVALID_SOCKET) closesocket(agent);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return 0;
}

DWORD WINAPI EndWithParent(void* parameter) {
    HANDLE parent = parameter;
    WaitForSingleObject(parent, 30 * 60 * 1000);
    ExitProcess(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const std::wstring name = argv[1];
    g_port = static_cast<u_short>(_wtoi(argv[2]));
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(_wtoi(argv[3])));
    if (g_port == 0 || !parent) return 2;
    if (argc > 4) g_signal = argv[4];
    CloseHandle(CreateThread(nullptr, 0, EndWithParent, parent, 0, nullptr));
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;

    for (bool first = true;; first = false) {
        HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                       65536, 65536, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) return first ? 3 : 2;
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            CloseHandle(pipe);
            continue;
        }
        HANDLE thread = CreateThread(nullptr, 0, ServeClient, pipe, 0, nullptr);
        if (thread) CloseHandle(thread);
        else CloseHandle(pipe);
    }
}
