// Test helper: runs a Linux program for a Windows test program, through tests/lsp/relay.py.
//   relay PROGRAM ARGUMENTS...
// Under another file name (a copy named "git.exe", say) the name is the program and every argument
// is passed on. It connects to the relay on 127.0.0.1 named by the port file ("relay.port" beside
// this program, or the file that the variable ORVANE_RELAY_PORT_FILE names), sends the program, its
// arguments, the current folder and the file's token, then carries standard input to the program and
// the program's output and errors back, and ends with the program's exit code. It ends with 125 when
// the relay cannot be reached, and the program's end is the relay's to report (127 when it could
// not start it).
//
// Git's variables (every GIT_* of this program's environment) are passed on, and the relay gives the
// program no other GIT_* variable. When ORVANE_RELAY_RECORD names a file, the relay appends to it one
// JSON line per run with what the program was given: its name, arguments, folder and GIT_* variables.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Text.h"

namespace {

constexpr int kUnreachable = 125;
constexpr DWORD kChunk = 65536;

SOCKET g_socket = INVALID_SOCKET;
CRITICAL_SECTION g_sendLock;

bool SendAll(const char* data, size_t size) {
    while (size > 0) {
        int sent = send(g_socket, data, static_cast<int>(size < kChunk ? size : kChunk), 0);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendFrame(char kind, const char* data, uint32_t size) {
    char head[5] = {kind, static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    EnterCriticalSection(&g_sendLock);
    bool ok = SendAll(head, 5) && SendAll(data, size);
    LeaveCriticalSection(&g_sendLock);
    return ok;
}

bool ReceiveAll(char* data, size_t size) {
    while (size > 0) {
        int got = recv(g_socket, data, static_cast<int>(size < kChunk ? size : kChunk), 0);
        if (got <= 0) return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

void WriteAll(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
        data += written;
        size -= written;
    }
}

DWORD WINAPI PumpInput(void*) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::vector<char> buffer(kChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), kChunk, &got, nullptr) || got == 0) break;
        if (!SendFrame('I', buffer.data(), got)) return 0;
    }
    SendFrame('C', nullptr, 0);
    return 0;
}

int Unreachable(const std::string& why) {
    std::string text = "relay: " + why + "\n";
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
    return kUnreachable;
}

// The GIT_* variables of this program's environment, as the program is to get them.
json::Value GitVariables() {
    json::Value variables(json::Kind::Object);
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return variables;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        size_t equals = text.find(L'=', 1);  // entries such as "=C:=C:\x" start with "="
        if (equals == std::wstring_view::npos) continue;
        std::wstring name(text.substr(0, equals));
        if (name.size() > 4 && EqualsNoCase(name.substr(0, 4), L"GIT_"))
            variables.Set(ToUtf8(name), ToUtf8(text.substr(equals + 1)));
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

std::wstring Variable(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring PortFile() {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", buffer, 32768);
    if (n > 0 && n < 32768) return std::wstring(buffer, n);
    return JoinPath(ExeFolder(), L"relay.port");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The program: this file's own name, unless it is "relay", which takes it from the first argument.
    std::wstring program = FileStem(ExePath());
    int first = 1;
    if (EqualsNoCase(program, L"relay")) {
        if (argc < 2) return Unreachable("no program named");
        program = argv[1];
        first = 2;
    }
    std::string portText;
    if (!ReadWholeFile(PortFile(), portText)) return Unreachable("the relay is not running (no port file)");
    std::vector<std::string> fields = Split(Trim(portText), ' ', true);
    if (fields.size() < 2) return Unreachable("the port file is not the relay's");

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Unreachable("no sockets");
    g_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(atoi(fields[0].c_str())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (g_socket == INVALID_SOCKET || connect(g_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return Unreachable("cannot connect to the relay");
    InitializeCriticalSection(&g_sendLock);

    json::Value hello(json::Kind::Object);
    hello.Set("token", fields[1]);
    hello.Set("program", ToUtf8(program));
    json::Value args(json::Kind::Array);
    for (int i = first; i < argc; ++i) args.Append(ToUtf8(argv[i]));
    hello.Set("args", std::move(args));
    hello.Set("cwd", ToUtf8(CurrentFolder()));
    hello.Set("env", GitVariables());
    if (std::wstring record = Variable(L"ORVANE_RELAY_RECORD"); !record.empty()) hello.Set("record", ToUtf8(record));
    std::string line = json::ToText(hello) + "\n";
    if (!SendAll(line.data(), line.size())) return Unreachable("the relay closed the connection");

    HANDLE input = CreateThread(nullptr, 0, PumpInput, nullptr, 0, nullptr);
    if (input) CloseHandle(input);

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    std::vector<char> payload;
    for (;;) {
        unsigned char head[5];
        if (!ReceiveAll(reinterpret_cast<char*>(head), 5)) return Unreachable("the relay closed the connection");
        const uint32_t size = (uint32_t{head[1]} << 24) | (uint32_t{head[2]} << 16) | (uint32_t{head[3]} << 8) | head[4];
        payload.resize(size);
        if (size && !ReceiveAll(payload.data(), size)) return Unreachable("the relay closed the connection");
        switch (head[0]) {
            case 'O':
                WriteAll(out, payload.data(), size);
                break;
            case 'E':
            case 'F':
                WriteAll(err, payload.data(), size);
                break;
            case 'X': {
                if (size < 4) return Unreachable("a broken exit code");
                const auto* b = reinterpret_cast<const unsigned char*>(payload.data());
                const uint32_t code = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
                closesocket(g_socket);
                ExitProcess(code);
            }
        }
    }
}
