// Test helper standing for git where a real one would not misbehave on cue. It finds the subcommand
// among its arguments (rev-parse, cat-file or blame) and does what the variable ORVANE_FAKE_GIT_<SUB>
// says (REV_PARSE, CAT_FILE, BLAME): "|"-separated steps, in order,
//   out=TEXT     writes TEXT to standard output ("\n", "\t" and "\\" stand for LF, TAB and "\")
//   err=TEXT     the same on standard error
//   file=PATH    writes the file's bytes to standard output
//   fill=N       writes N bytes of "x" lines to standard output
//   hang=EVENT   sets the named event and never ends
//   exit=N       the exit code (0 when not given)
// Without the variable it writes nothing and ends with 0. Each start is noted first of all, a line
// "start" in the file ORVANE_FAKE_GIT_STARTS names, when that is set: a test tells by it whether the
// system ran this program at all (tests/git/GitTestSupport.h).
#include <windows.h>

#include <string>
#include <vector>

#include "base/Text.h"

namespace {

void WriteAll(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        DWORD chunk = size > 1048576 ? 1048576 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) ExitProcess(120);
        data += written;
        size -= written;
    }
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t starts[MAX_PATH];
    const DWORD startsLength = GetEnvironmentVariableW(L"ORVANE_FAKE_GIT_STARTS", starts, MAX_PATH);
    if (startsLength > 0 && startsLength < MAX_PATH) {
        HANDLE notes = CreateFileW(starts, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (notes != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(notes, "start\n", 6, &written, nullptr);
            CloseHandle(notes);
        }
    }
    const wchar_t* variable = nullptr;
    for (int i = 1; i < argc && !variable; ++i) {
        std::wstring_view arg = argv[i];
        if (arg == L"rev-parse") variable = L"ORVANE_FAKE_GIT_REV_PARSE";
        else if (arg == L"cat-file") variable = L"ORVANE_FAKE_GIT_CAT_FILE";
        else if (arg == L"blame") variable = L"ORVANE_FAKE_GIT_BLAME";
    }
    if (!variable) return 0;
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetEnvironmentVariableW(variable, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return 0;

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    int code = 0;
    for (const std::string& step : Split(ToUtf8(std::wstring_view(buffer.data(), n)), '|', true)) {
        size_t equals = step.find('=');
        std::string key = step.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : step.substr(equals + 1);
        if (key == "out" || key == "err") {
            std::string text = Unescape(value);
            WriteAll(key == "out" ? out : err, text.data(), text.size());
        } else if (key == "file") {
            std::string bytes;
            if (!ReadWholeFile(ToWide(value), bytes)) return 121;
            WriteAll(out, bytes.data(), bytes.size());
        } else if (key == "fill") {
            unsigned long long left = std::stoull(value);
            std::string piece(1048576, 'x');
            for (size_t i = 63; i < piece.size(); i += 64) piece[i] = '\n';
            while (left > 0) {
                size_t size = left < piece.size() ? static_cast<size_t>(left) : piece.size();
                WriteAll(out, piece.data(), size);
                left -= size;
            }
        } else if (key == "hang") {
            HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ToWide(value).c_str());
            if (event) SetEvent(event);
            Sleep(INFINITE);
        } else if (key == "exit") {
            code = std::stoi(value);
        }
    }
    return code;
}
