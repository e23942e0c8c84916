// Test helper: a scripted language server.
//   fakels SCRIPT LOG
// It reads framed JSON-RPC messages from standard input, appends each body as one line to LOG (before
// it reacts to it), answers requests by the rules of the script, and runs the script's steps in order,
// one per line (blank lines and lines starting with "#" are skipped):
//   reply METHOD JSON         answer every request of METHOD with JSON as its result
//   error METHOD CODE TEXT    answer every request of METHOD with that error
//   delay METHOD MS           answer requests of METHOD MS milliseconds late (on a thread of their own)
//   ignore METHOD             never answer requests of METHOD
//   retype METHOD KIND        answer requests of METHOD with their id as a string ("2") or, with KIND
//                             float, as a number with a fraction (2.0)
//   wait METHOD               wait until a message of METHOD arrived (each arrival satisfies one wait)
//   send JSON                 write JSON as one framed message
//   repeat N JSON             write JSON as N framed messages, in one write
//   raw TEXT                  write TEXT as it stands, with \r, \n, \\ and \xHH escapes
//   stderr N                  write N bytes to standard error: byte i is (i * 13 + 5) mod 256
//   flood N SIZE              write N notifications "flood" with params {"i":k,"pad":"..."}, each body
//                             exactly SIZE bytes
//   dense N COUNT             write N notifications "dense" whose params are an array of COUNT zeros
//   diagnostics URI N         publish N diagnostics for URI, one per line
//   sleep MS                  pause the script
//   hold-input EVENT          stop reading standard input until the named event is set
//   stop-reading              read no more of standard input (after the read under way)
//   close-output              close standard output and go on running
//   exit CODE                 end with that exit code
//   crash                     end at once as a crashed program does (exit code 0xC0000005)
// Unless the script says otherwise, "initialize" answers {"capabilities":{}}, "shutdown" answers
// null and other requests are refused as unknown methods. After the script the server goes on
// answering until "exit" arrives or its input ends; it then ends with 0 when "shutdown" came
// before, else 1.
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Json.h"
#include "base/Text.h"

namespace {

struct Rule {
    enum Kind { Reply, Error, Ignore } kind = Reply;
    std::string retype;           // "string" or "float": the answer's id of that kind
    std::string result = "null";  // JSON text of the result
    int code = 0;
    std::string message;
    int delayMs = 0;
};

std::mutex g_mutex;  // guards everything below
std::condition_variable g_arrived;
std::map<std::string, Rule> g_rules;
std::map<std::string, int> g_unwaited;  // arrivals per method not yet taken by a wait
bool g_inputEnded = false;
bool g_exitArrived = false;
bool g_shutdownArrived = false;

std::mutex g_writeMutex;
HANDLE g_out = nullptr;  // guarded by g_writeMutex
HANDLE g_log = INVALID_HANDLE_VALUE;
std::atomic<HANDLE> g_inputGate{nullptr};

void WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD part = static_cast<DWORD>(bytes.size() < 1048576 ? bytes.size() : 1048576);
        if (!WriteFile(handle, bytes.data(), part, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

void Write(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(g_writeMutex);
    if (g_out) WriteAll(g_out, bytes);
}

void SendBody(std::string_view body) {
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed += body;
    Write(framed);
}

void Answer(const json::Value& id, const Rule& rule) {
    std::string idText;
    if (rule.retype == "string") json::WriteString(idText, json::ToText(id));
    else idText = json::ToText(id) + (rule.retype == "float" ? ".0" : "");
    std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + idText;
    if (rule.kind == Rule::Error) {
        body += ",\"error\":{\"code\":" + std::to_string(rule.code) + ",\"message\":";
        json::WriteString(body, rule.message);
        body += "}}";
    } else {
        body += ",\"result\":" + rule.result + "}";
    }
    if (rule.delayMs <= 0) {
        SendBody(body);
        return;
    }
    std::thread([body, delay = rule.delayMs] {
        Sleep(static_cast<DWORD>(delay));
        SendBody(body);
    }).detach();
}

void React(const json::Value& message) {
    const json::Value& method = message.Get("method");
    if (!method.IsString()) return;
    Rule rule;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (method.text == "shutdown") g_shutdownArrived = true;
        if (method.text == "exit") g_exitArrived = true;
        auto found = g_rules.find(method.text);
        if (found != g_rules.end()) {
            rule = found->second;
        } else if (method.text == "initialize") {
            rule.result = "{\"capabilities\":{}}";
        } else if (method.text != "shutdown") {
            rule.kind = Rule::Error;
            rule.code = -32601;
            rule.message = "Unknown method " + method.text;
        }
        ++g_unwaited[method.text];
    }
    g_arrived.notify_all();
    if (message.Has("id") && rule.kind != Rule::Ignore) Answer(message.Get("id"), rule);
}

// Reads standard input, frames it and reacts to every message.
void Reader() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string buffer;
    std::vector<char> chunk(65536);
    for (;;) {
        if (HANDLE gate = g_inputGate) WaitForSingleObject(gate, INFINITE);
        DWORD got = 0;
        if (!ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) || got == 0) break;
        buffer.append(chunk.data(), got);
        for (;;) {
            size_t blank = buffer.find("\r\n\r\n");
            if (blank == std::string::npos) break;
            size_t length = 0;
            for (const std::string& line : Split(std::string_view(buffer).substr(0, blank), '\n')) {
                std::string lower = line;
                for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
                if (lower.rfind("content-length:", 0) == 0) length = strtoull(line.c_str() + 15, nullptr, 10);
            }
            if (buffer.size() < blank + 4 + length) break;
            std::string body = buffer.substr(blank + 4, length);
            buffer.erase(0, blank + 4 + length);
            if (g_log != INVALID_HANDLE_VALUE) WriteAll(g_log, body + "\n");
            if (std::optional<json::Value> message = json::Parse(body)) React(*message);
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_inputEnded = true;
    }
    g_arrived.notify_all();
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(strtoul(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

// The first word of the text, the text after it in rest.
std::string Word(std::string_view& rest) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    size_t end = rest.find(' ');
    std::string word(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

void Flood(int count, size_t size) {
    for (int k = 0; k < count; ++k) {
        std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"flood\",\"params\":{\"i\":" + std::to_string(k) +
                           ",\"pad\":\"";
        const std::string end = "\"}}";
        if (body.size() + end.size() < size) body.append(size - body.size() - end.size(), 'x');
        SendBody(body + end);
    }
}

void Diagnostics(const std::string& uri, int count) {
    std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
    json::WriteString(body, uri);
    body += ",\"diagnostics\":[";
    for (int i = 0; i < count; ++i) {
        if (i) body += ',';
        body += "{\"range\":{\"start\":{\"line\":" + std::to_string(i) + ",\"character\":0},\"end\":{\"line\":" +
                std::to_string(i) + ",\"character\":1}},\"severity\":" + std::to_string(1 + i % 4) +
                ",\"message\":\"problem " + std::to_string(i) + "\"}";
    }
    SendBody(body + "]}}");
}

// Runs one step of the script.
void Step(std::string_view line) {
    std::string verb = Word(line);
    if (verb == "reply" || verb == "error" || verb == "delay" || verb == "ignore" || verb == "retype") {
        std::string method = Word(line);
        std::lock_guard<std::mutex> lock(g_mutex);
        auto [it, added] = g_rules.try_emplace(method);
        Rule& rule = it->second;
        if (added && method == "initialize") rule.result = "{\"capabilities\":{}}";
        if (verb == "reply") {
            rule.kind = Rule::Reply;
            rule.result = std::string(line);
        } else if (verb == "error") {
            rule.kind = Rule::Error;
            rule.code = atoi(Word(line).c_str());
            rule.message = std::string(line);
        } else if (verb == "delay") {
            rule.delayMs = atoi(Word(line).c_str());
        } else if (verb == "retype") {
            rule.retype = Word(line);
        } else {
            rule.kind = Rule::Ignore;
        }
    } else if (verb == "wait") {
        std::string method = Word(line);
        std::unique_lock<std::mutex> lock(g_mutex);
        g_arrived.wait(lock, [&] { return g_unwaited[method] > 0 || g_inputEnded; });
        if (g_unwaited[method] > 0) --g_unwaited[method];
    } else if (verb == "send") {
        SendBody(line);
    } else if (verb == "repeat") {
        const int count = atoi(Word(line).c_str());
        std::string framed;
        for (int i = 0; i < count; ++i)
            framed += "Content-Length: " + std::to_string(line.size()) + "\r\n\r\n" + std::string(line);
        Write(framed);
    } else if (verb == "raw") {
        Write(Unescape(line));
    } else if (verb == "stderr") {
        std::string bytes(strtoull(Word(line).c_str(), nullptr, 10), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 13 + 5) & 0xFF);
        WriteAll(GetStdHandle(STD_ERROR_HANDLE), bytes);
    } else if (verb == "flood") {
        int count = atoi(Word(line).c_str());
        Flood(count, strtoull(Word(line).c_str(), nullptr, 10));
    } else if (verb == "dense") {
        const int count = atoi(Word(line).c_str());
        const size_t zeros = strtoull(Word(line).c_str(), nullptr, 10);
        std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"dense\",\"params\":[";
        for (size_t i = 0; i < zeros; ++i) body += i ? ",0" : "0";
        body += "]}";
        for (int k = 0; k < count; ++k) SendBody(body);
    } else if (verb == "stop-reading") {
        g_inputGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else if (verb == "close-output") {
        // Under Wine a console program's console host holds copies of its standard handles: it goes
        // first, so that the output ends here as it does on Windows.
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (entry.th32ParentProcessID != GetCurrentProcessId() || _wcsicmp(entry.szExeFile, L"conhost.exe") != 0)
                continue;
            if (HANDLE host = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
                TerminateProcess(host, 0);
                WaitForSingleObject(host, 5000);
                CloseHandle(host);
            }
        }
        CloseHandle(snapshot);
        std::lock_guard<std::mutex> lock(g_writeMutex);
        CloseHandle(g_out);
        g_out = nullptr;
    } else if (verb == "diagnostics") {
        std::string uri = Word(line);
        Diagnostics(uri, atoi(Word(line).c_str()));
    } else if (verb == "sleep") {
        Sleep(static_cast<DWORD>(atoi(Word(line).c_str())));
    } else if (verb == "hold-input") {
        // Set before the reader looks at it: the reader only waits on it.
        g_inputGate = CreateEventW(nullptr, TRUE, FALSE, ToWide(Word(line)).c_str());
    } else if (verb == "exit") {
        ExitProcess(static_cast<UINT>(atoi(Word(line).c_str())));
    } else if (verb == "crash") {
        TerminateProcess(GetCurrentProcess(), 0xC0000005);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 99;
    std::string script;
    if (!ReadWholeFile(argv[1], script)) return 98;
    g_out = GetStdHandle(STD_OUTPUT_HANDLE);
    g_log = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<std::string> lines = Split(std::string_view(script), '\n');
    // Input holds are set up before the reader starts, so that it never reads past one; so are the
    // answering rules that open the script, so that the first request, which may come at once, is
    // answered by them and not by the defaults.
    auto isRule = [](const std::string& line) {
        for (const char* verb : {"reply ", "error ", "delay ", "ignore ", "retype "})
            if (line.rfind(verb, 0) == 0) return true;
        return false;
    };
    std::vector<bool> done(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.rfind("hold-input ", 0) != 0) continue;
        Step(line);
        done[i] = true;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (done[i] || line.empty() || line[0] == '#') continue;
        if (!isRule(line)) break;
        Step(line);
        done[i] = true;
    }
    std::thread(Reader).detach();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (done[i] || line.empty() || line[0] == '#') continue;
        Step(line);
    }
    std::unique_lock<std::mutex> lock(g_mutex);
    g_arrived.wait(lock, [] { return g_exitArrived || g_inputEnded; });
    const int code = g_shutdownArrived ? 0 : 1;
    lock.unlock();
    ExitProcess(static_cast<UINT>(code));
}
