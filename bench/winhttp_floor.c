/* What the system's HTTP stack allows: a minimal Windows program that only receives one URL's body and
   drops it, printing "seconds S bytes N reads R". The floor under any download through WinHTTP (and,
   with "socket", under any download through the system's sockets) on the system it runs on.
   Usage: winhttp_floor URL MODE BLOCK
     MODE "read"   WinHttpReadData of BLOCK bytes at a time, without asking first what has come
          "query"  WinHttpQueryDataAvailable before each WinHttpReadData of at most BLOCK bytes
          "socket" a plain HTTP/1.1 GET written to a socket by hand and recv of BLOCK bytes at a time
                   (loopback http only: no WinHTTP at all, for comparison) */
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static double Now(void) {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

static int Fail(const char* what) {
    fprintf(stderr, "winhttp_floor: %s failed (%lu)\n", what, GetLastError());
    return 1;
}

static int ByWinHttp(const wchar_t* url, int query, DWORD block, char* buffer, unsigned long long* bytes,
                     unsigned long long* reads) {
    URL_COMPONENTS parts;
    memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = (DWORD)-1;
    parts.dwUrlPathLength = (DWORD)-1;
    if (!WinHttpCrackUrl(url, 0, 0, &parts)) return Fail("WinHttpCrackUrl");
    wchar_t host[256];
    swprintf(host, 256, L"%.*ls", (int)parts.dwHostNameLength, parts.lpszHostName);
    HINTERNET session = WinHttpOpen(L"floor", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) return Fail("WinHttpOpen");
    HINTERNET connection = WinHttpConnect(session, host, parts.nPort, 0);
    if (!connection) return Fail("WinHttpConnect");
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", parts.lpszUrlPath, NULL, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!request) return Fail("WinHttpOpenRequest");
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return Fail("WinHttpSendRequest");
    if (!WinHttpReceiveResponse(request, NULL)) return Fail("WinHttpReceiveResponse");
    for (;;) {
        DWORD want = block, got = 0;
        if (query) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request, &available)) return Fail("WinHttpQueryDataAvailable");
            if (available == 0) break;
            if (available < want) want = available;
        }
        if (!WinHttpReadData(request, buffer, want, &got)) return Fail("WinHttpReadData");
        if (got == 0) break;
        *bytes += got;
        ++*reads;
    }
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return 0;
}

static int BySocket(const wchar_t* url, DWORD block, char* buffer, unsigned long long* bytes,
                    unsigned long long* reads) {
    unsigned port = 80;
    char path[1024];
    if (swscanf(url, L"http://127.0.0.1:%u%1023hs", &port, path) != 2) {
        fprintf(stderr, "winhttp_floor: socket mode takes http://127.0.0.1:PORT/PATH\n");
        return 1;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data)) return Fail("WSAStartup");
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return Fail("socket");
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (struct sockaddr*)&address, sizeof address)) return Fail("connect");
    char head[1200];
    int length = snprintf(head, sizeof head, "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%u\r\nConnection: close\r\n\r\n",
                          path, port);
    if (send(s, head, length, 0) != length) return Fail("send");
    /* The body follows the first empty line; what comes before it is not counted. */
    int inHead = 1, matched = 0;
    static const char kEnd[] = "\r\n\r\n";
    for (;;) {
        int got = recv(s, buffer, (int)block, 0);
        if (got < 0) return Fail("recv");
        if (got == 0) break;
        ++*reads;
        int at = 0;
        while (inHead && at < got) {
            matched = buffer[at++] == kEnd[matched] ? matched + 1 : (buffer[at - 1] == '\r' ? 1 : 0);
            if (matched == 4) inHead = 0;
        }
        *bytes += (unsigned long long)(got - at);
    }
    closesocket(s);
    WSACleanup();
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: winhttp_floor URL read|query|socket BLOCK\n");
        return 2;
    }
    const DWORD block = (DWORD)_wtoi(argv[3]);
    char* buffer = (char*)malloc(block ? block : 1);
    if (!buffer || !block) return 2;
    memset(buffer, 0, block); /* touched before the clock starts */
    unsigned long long bytes = 0, reads = 0;
    const double start = Now();
    int failed;
    if (!wcscmp(argv[2], L"socket")) failed = BySocket(argv[1], block, buffer, &bytes, &reads);
    else failed = ByWinHttp(argv[1], !wcscmp(argv[2], L"query"), block, buffer, &bytes, &reads);
    if (failed) return 1;
    printf("seconds %.3f bytes %llu reads %llu\n", Now() - start, bytes, reads);
    return 0;
}
