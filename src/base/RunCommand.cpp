/*
 * Runs a child process to completion while collecting its two streams, and prepares the words of a
 * command line. Run registers its Process in the token's state, starts it, feeds and closes its
 * input, waits, then takes it off the list; Abort walks that same list from another thread, so one
 * mutex guards both the list and the flag. The lookup half goes by path text: the interpreter and
 * batch checks rest on ProgramFileName, and FindProgram tries folders in order through ProgramIn.
 */
#include "base/RunCommand.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "base/Text.h"

namespace proc {

// ---- Cancel token ----

Cancel::Cancel() : state(std::make_shared<State>()) {}

void Cancel::Abort() {
    // Killing under the lock keeps the pointers valid: Run takes its process off the list under
    // this mutex before destroying it.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->cancelled = true;
    for (Process* p : state->processes) p->Kill();
}

bool Cancel::Cancelled() const {
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->cancelled;
}

// ---- Running a command to its end ----

Result Run(const Spec& spec, std::string_view input, uint64_t cap, Cancel* cancel) {
    // Holding a share of the state keeps the mutex and list alive even if the caller's token goes
    // away during the run. Without a token, a private state lets the same code serve.
    std::shared_ptr<Cancel::State> state = cancel ? cancel->state : std::make_shared<Cancel::State>();
    Result result;
    auto process = std::make_unique<Process>();
    Process* p = process.get();
    {
        // Checking the flag and registering under one lock leaves no gap: an Abort either comes
        // first and is seen here, or finds the process in the list.
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->cancelled) {
            result.error = ERROR_CANCELLED;
            result.cancelled = true;
            return result;
        }
        state->processes.push_back(p);
    }

    Spec used = spec;
    used.separateErrors = true;

    // Each stream is written by one thread only (output by the watcher, errors by the error
    // reader); the exit code and the cancelled flag by the watcher after both readers ended.
    std::atomic<bool> truncated{false};
    auto append = [&truncated, cap, p](std::string& to, std::string_view chunk) {
        if (cap == 0) {
            to.append(chunk);
            return;
        }
        // The cap counts for each stream separately. With cap 10 and 8 bytes held, a chunk of 5
        // has room for 2: those are kept and the child is killed. A chunk of exactly 2 fits and
        // does not count as truncated.
        uint64_t room = cap > to.size() ? cap - to.size() : 0;
        if (chunk.size() <= room) {
            to.append(chunk);
            return;
        }
        to.append(chunk.substr(0, static_cast<size_t>(room)));
        truncated = true;
        p->Kill();
    };
    Handlers handlers;
    handlers.output = [&](std::string_view chunk) { append(result.output, chunk); };
    handlers.errors = [&](std::string_view chunk) { append(result.errors, chunk); };
    handlers.exit = [&](uint32_t code) {
        result.exitCode = code;
        std::lock_guard<std::mutex> lock(state->mutex);
        result.cancelled = state->cancelled;
    };

    result.error = p->Start(used, std::move(handlers));
    result.started = result.error == 0;
    if (result.started) {
        if (!input.empty()) p->Write(std::string(input));
        // Closed even when there is no input, so that a child reading to the end of its input is
        // not left waiting.
        p->CloseInput();
        p->Wait();
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        std::erase(state->processes, p);
    }
    // The handlers refer to locals declared after process, which would otherwise be destroyed
    // before it. Ending it here comes before that and before the flag is read.
    process.reset();
    result.truncated = truncated.load();
    return result;
}

// ---- Command lines ----

std::wstring QuoteArg(std::wstring_view arg) {
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // The backslashes before a quote are already in out, so adding as many again plus one
            // doubles them and escapes the quote: one backslash and a quote become three
            // backslashes and a quote.
            if (c == L'"') out.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        out.push_back(c);
    }
    // Trailing backslashes are doubled so that the closing quote is not read as escaped.
    out.append(backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring ProgramFileName(std::wstring_view program) {
    constexpr std::wstring_view kOwnStream = L"::$DATA";
    // Removed before the split, since a colon also separates: "cmd.exe::$DATA" would otherwise
    // yield "$DATA".
    if (program.size() >= kOwnStream.size() && EqualsNoCase(program.substr(program.size() - kOwnStream.size()), kOwnStream))
        program.remove_suffix(kOwnStream.size());
    const size_t separator = program.find_last_of(L"\\/:");
    std::wstring name(separator == std::wstring_view::npos ? program : program.substr(separator + 1));
    if (name.empty()) return name;
    // Decided before trailing dots are trimmed: "tool" becomes "tool.exe", but "tool." becomes
    // "tool".
    if (name.find(L'.') == std::wstring::npos) name += L".exe";
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    return name;
}

bool IsCommandInterpreter(std::wstring_view program) { return EqualsNoCase(ProgramFileName(program), L"cmd.exe"); }

bool IsBatchFile(std::wstring_view program) {
    const std::wstring name = ProgramFileName(program);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    const std::wstring_view extension = std::wstring_view(name).substr(dot);
    return EqualsNoCase(extension, L".bat") || EqualsNoCase(extension, L".cmd");
}

std::wstring FindProgram(std::wstring_view name) {
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring_view::npos) return {};
    // Where Windows looks for a bare name, less the program's own folder and the current folder (where a
    // planted program would be found first): the system folder, the 16-bit system folder and the Windows
    // folder, then PATH.
    for (const std::wstring& folder : SystemProgramFolders())
        if (std::wstring found = ProgramIn(folder, name); !found.empty()) return found;
    DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return {};
    std::wstring path(size, L'\0');
    DWORD length = GetEnvironmentVariableW(L"PATH", path.data(), size);
    // On success the length excludes the terminator, so a length of size or more means PATH grew
    // between the two calls.
    if (length == 0 || length >= size) return {};
    path.resize(length);

    std::wstring entry;
    bool quoted = false;
    auto tryEntry = [&]() -> std::wstring {
        std::wstring found = ProgramIn(entry, name);
        entry.clear();
        return found;
    };
    for (wchar_t c : path) {
        if (c == L'"') {
            quoted = !quoted;
        } else if (c == L';' && !quoted) {
            if (std::wstring found = tryEntry(); !found.empty()) return found;
        } else {
            entry.push_back(c);
        }
    }
    // The last entry has no semicolon after it.
    return tryEntry();
}

std::vector<std::wstring> SystemProgramFolders() {
    std::vector<std::wstring> folders;
    wchar_t buffer[MAX_PATH];
    UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // A length of MAX_PATH or more means the buffer was too small and holds no path.
    if (length > 0 && length < MAX_PATH) folders.emplace_back(buffer, length);
    length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::wstring windows(buffer, length);
        folders.push_back(JoinPath(windows, L"System"));
        folders.push_back(windows);
    }
    return folders;
}

std::wstring ProgramIn(std::wstring_view folder, std::wstring_view name) {
    auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    auto isLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    // This also drops empty PATH entries, and "C:", which is relative to that drive's current
    // folder.
    if (folder.size() < 3) return {};
    bool drive = isLetter(folder[0]) && folder[1] == L':' && isSeparator(folder[2]);
    bool network = isSeparator(folder[0]) && isSeparator(folder[1]);
    if (!drive && !network) return {};
    std::wstring file(folder);
    if (!isSeparator(file.back())) file.push_back(L'\\');
    file.append(name);
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return FullPath(file);
}

}  // namespace proc
