#include "scripting/ToolRun.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "base/Process.h"
#include "base/RunCommand.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "panels/Output.h"
#include "scripting/Tools.h"
#include "shell/App.h"
#include "shell/Host.h"

std::unique_ptr<ToolRun> CurrentToolRun;

namespace {

uint64_t (*g_clock)() = nullptr;
HWND g_worker = nullptr;

uint64_t Now() { return g_clock ? g_clock() : GetTickCount64(); }

// Appends the bytes to out: valid sequences as they are, each run of bytes outside them through the
// OEM code page. ASCII is passed over eight bytes at a time.
void AppendMixed(std::string& out, std::string_view bytes) {
    size_t i = 0, copied = 0;
    while (i < bytes.size()) {
        if (i + 8 <= bytes.size()) {
            uint64_t word;
            memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (const size_t valid = Utf8SequenceLength(bytes.substr(i))) {
            i += valid;
            continue;
        }
        out.append(bytes.substr(copied, i - copied));
        size_t end = i + 1;
        while (end < bytes.size() && Utf8SequenceLength(bytes.substr(end)) == 0) ++end;
        out += OemToUtf8(bytes.substr(i, end - i));
        i = copied = end;
    }
    out.append(bytes.substr(copied));
}

// Posts the worker's message unless one is waiting for this inbox; the caller holds the lock.
void PostLocked(Inbox& inbox) {
    if (!inbox.posted) inbox.posted = PostMessageW(inbox.window, kMsgToolOutput, 0, 0) != FALSE;
}

// On the process's reader thread: one chunk of output.
void OnChunk(Inbox& inbox, std::string_view chunk) {
    std::string& text = inbox.decoded;
    text.clear();
    AppendToolOutput(text, inbox.carry, chunk);
    if (text.empty()) return;
    std::unique_lock<std::mutex> lock(inbox.lock);
    const auto fits = [&] {
        return inbox.abandoned || inbox.pending.empty() || inbox.pending.size() + text.size() <= kToolInboxRoom;
    };
    if (!fits()) {
        // Reading stops here, so the program blocks on its full pipe until the window takes the text.
        ++inbox.roomWaits;
        inbox.room.wait(lock, fits);
    }
    if (inbox.abandoned) return;
    inbox.pending += text;
    inbox.peakPending = std::max(inbox.peakPending, inbox.pending.size());
    PostLocked(inbox);
}

// On the same thread, after the last chunk.
void OnExit(Inbox& inbox, uint32_t code) {
    const std::string tail = DecodeToolOutput(inbox.carry, {}, true);
    std::lock_guard<std::mutex> lock(inbox.lock);
    inbox.pending += tail;
    inbox.peakPending = std::max(inbox.peakPending, inbox.pending.size());
    inbox.exitCode = code;
    inbox.finished = true;
    PostLocked(inbox);
}

// The document again when it is still open with the same id.
Document* StillOpen(Document* doc, int id) { return doc && doc->StillOpen(id) ? doc : nullptr; }

// Whether the shell may be given the command of a console-window run that did not start as a program:
// a bare name (a registered program, a document in the folder), an address, or a file or folder that
// exists as named. A path that names nothing is not given to it: the shell would try it with extensions
// added, as the system does, and open "C:\Program.exe" for "C:\Program".
bool ShellMayOpen(const std::wstring& command, const std::wstring& folder) {
    const std::wstring named = proc::FirstWord(QuoteIfNeeded(command));
    if (named.find_first_of(L"\\/:") == std::wstring::npos) return true;
    const size_t colon = named.find(L':');
    const bool address = colon != std::wstring::npos && colon >= 2 && std::iswalpha(named[0]) &&
                         std::all_of(named.begin(), named.begin() + static_cast<ptrdiff_t>(colon),
                                     [](wchar_t c) { return std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.'; });
    if (address) return true;
    const auto exists = [](const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    return exists(named) || (!folder.empty() && exists(JoinPath(folder, named)));
}

bool StartInOwnWindow(WindowHost* frame, const std::wstring& command, const std::wstring& arguments,
                      const std::wstring& folder, const std::wstring& commandLine) {
    // Started exactly as named (proc::ProgramToStart), never by the system's own search of the line.
    std::wstring application;
    if (proc::ProgramToStart(commandLine, application) == 0) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        std::wstring line = commandLine;
        line.push_back(L'\0');
        if (proc::CreateChildProcess(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                                     nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
            return true;
        }
    }
    // Anything else the shell can open (a document, a folder, a registered program) works as the
    // command of such a tool.
    if (ShellMayOpen(command, folder) && ShellStart(frame ? frame->Window() : nullptr, L"", command, arguments, folder))
        return true;
    if (frame) frame->Notify(Format(L"Could not start {0}", command), 5000);
    return false;
}

}  // namespace

ToolRun::~ToolRun() {
    {
        std::lock_guard<std::mutex> lock(inbox->lock);
        inbox->abandoned = true;
    }
    inbox->room.notify_all();
    // The process member goes next: it kills a program that still runs and joins its threads.
}

void SetToolClockForTests(uint64_t (*clock)()) { g_clock = clock; }

std::wstring QuoteIfNeeded(const std::wstring& command) {
    if (command.find_first_of(L" \t") == std::wstring::npos || (!command.empty() && command[0] == L'"'))
        return command;
    return L"\"" + command + L"\"";
}

std::string OemToUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
    return ToUtf8(wide);
}

void AppendToolOutput(std::string& out, std::string& carry, std::string_view chunk, bool last) {
    // Without bytes held back from the last chunk, the chunk is read where it lies.
    if (!carry.empty()) carry.append(chunk);
    const std::string_view bytes = carry.empty() ? chunk : std::string_view(carry);
    size_t held = 0;
    if (!last) {
        // The start of the last sequence: when fewer bytes follow it than it needs, they wait for the
        // next chunk.
        const size_t n = bytes.size();
        for (size_t back = 1; back <= 4 && back <= n; ++back) {
            const auto byte = static_cast<unsigned char>(bytes[n - back]);
            if (byte >= 0x80 && byte <= 0xBF) continue;
            const size_t need = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            if (back < need) held = back;
            break;
        }
    }
    AppendMixed(out, bytes.substr(0, bytes.size() - held));
    if (carry.empty())
        carry.assign(bytes.substr(bytes.size() - held));
    else
        carry.erase(0, carry.size() - held);
}

std::string DecodeToolOutput(std::string& carry, std::string_view chunk, bool last) {
    std::string out;
    AppendToolOutput(out, carry, chunk, last);
    return out;
}

namespace {

// A new temporary file that only this process uses and that goes when its handle is closed.
HANDLE MakeCaptureFile() {
    static std::atomic<unsigned> counter{0};
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + Sprintf(L"Orvane-tool-%lu-%u.tmp", GetCurrentProcessId(),
                                                                     ++counter);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Writes all the bytes at the end of the file; the bytes written.
uint64_t WriteAll(HANDLE file, uint64_t at, std::string_view bytes) {
    uint64_t done = 0;
    while (done < bytes.size()) {
        const DWORD block = static_cast<DWORD>(std::min<uint64_t>(bytes.size() - done, kCapturedPiece));
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at + done);
        where.OffsetHigh = static_cast<DWORD>((at + done) >> 32);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, block, &written, &where) || written == 0) break;
        done += written;
    }
    return done;
}

}  // namespace

CapturedText::~CapturedText() {
    if (file) CloseHandle(file);
}

void CapturedText::Add(std::string_view text) {
    if (text.empty()) return;
    size += text.size();
    if (size > kCapturedInMemory && !fileFailed) {
        if (!file) file = MakeCaptureFile();
        // Until it fails, the file takes everything past the memory's share: its part is the last.
        const uint64_t at = !parts.empty() ? parts.back().fileLength : 0;
        const uint64_t written = file ? WriteAll(file, at, text) : 0;
        if (written > 0) {
            if (at == 0) parts.push_back(Part{});
            parts.back().fileLength += written;
        }
        if (written == text.size()) return;
        // What the file did not take stays in memory, after what it holds.
        fileFailed = true;
        text.remove_prefix(static_cast<size_t>(written));
    }
    // Pieces of a fixed size, filled in turn: the text is never moved to a larger buffer.
    while (!text.empty()) {
        if (parts.empty() || parts.back().fileLength > 0 || parts.back().text.size() == parts.back().text.capacity()) {
            parts.emplace_back();
            parts.back().text.reserve(kCapturedPiece);
        }
        std::string& piece = parts.back().text;
        const size_t room = piece.capacity() - piece.size();
        const size_t taken = std::min(room, text.size());
        piece.append(text.substr(0, taken));
        text.remove_prefix(taken);
    }
}

bool CapturedText::Each(const std::function<bool(std::string_view)>& take) const {
    std::string block;
    for (const Part& part : parts) {
        if (part.fileLength == 0) {
            if (!take(part.text)) return false;
            continue;
        }
        block.resize(static_cast<size_t>(std::min<uint64_t>(part.fileLength, kCapturedPiece)));
        for (uint64_t done = 0; done < part.fileLength;) {
            const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(part.fileLength - done, block.size()));
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(done);
            where.OffsetHigh = static_cast<DWORD>(done >> 32);
            DWORD got = 0;
            if (!ReadFile(file, block.data(), wanted, &got, &where) || got == 0) return false;
            if (!take(std::string_view(block.data(), got))) return false;
            done += got;
        }
    }
    return true;
}

std::string CapturedText::Joined() const {
    std::string text;
    text.reserve(size);
    Each([&](std::string_view block) {
        text.append(block);
        return true;
    });
    return text;
}

HWND ToolWorkerWindow() {
    if (g_worker && IsWindow(g_worker)) return g_worker;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (!GetClassInfoW(instance, L"OrvaneToolWorker", &wc)) {
        wc = WNDCLASSW{};
        wc.lpfnWndProc = ToolWorkerProc;
        wc.hInstance = instance;
        wc.lpszClassName = L"OrvaneToolWorker";
        RegisterClassW(&wc);
    }
    g_worker = CreateWindowExW(0, L"OrvaneToolWorker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    return g_worker;
}

LRESULT CALLBACK ToolWorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgToolOutput || message == WM_TIMER) {
        if (CurrentToolRun) DrainInbox();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool Start(WindowHost* frame, const std::wstring& command, const std::wstring& arguments, const std::wstring& folder,
           int input, int output, const std::wstring& name, const std::wstring& line) {
    const auto notify = [&](const std::wstring& text, int ms) {
        if (frame) frame->Notify(text, ms);
    };
    if (CurrentToolRun) {
        notify(Tr(L"A tool is already running (Tools > Stop Running Tool)."), 5000);
        return false;
    }
    EditorView* view = frame ? &frame->ActiveView() : nullptr;
    if (view && (!view->hwnd || !view->doc)) view = nullptr;
    if (output == kToolOutputReplace && input != kToolInputDocument && view && view->Call(SCI_GETSELECTIONS) > 1) {
        notify(Tr(L"A tool that replaces the selection works on one selection at a time."), 5000);
        return false;
    }
    const std::wstring commandLine = line.empty() ? ToolCommandLine(command, arguments, folder) : line;
    // A folder that is gone or mistyped is never traded silently for whatever folder is current.
    if (!folder.empty() && !FolderExists(folder)) {
        notify(Format(L"{0} was not run: the folder {1} does not exist.", name, folder), 5000);
        return false;
    }
    if (output == kToolOutputOwnWindow) return StartInOwnWindow(frame, command, arguments, folder, commandLine);

    std::string inputBytes;
    if (view && input == kToolInputSelection) inputBytes = view->SelText();
    if (view && input == kToolInputDocument) inputBytes = view->Text();

    OutputPanel* panel = nullptr;
    if (output == kToolOutputPanel && frame) {
        panel = OutputPanelOf(frame, true);
        if (panel) {
            panel->view.Call(SCI_SETREADONLY, 0);
            panel->view.Call(SCI_CLEARALL);
            panel->view.Call(SCI_SETREADONLY, 1);
            panel->baseFolder = folder.empty() ? CurrentFolder() : folder;
            panel->Append(ToUtf8(L"> " + commandLine + L"\r\n"));
        }
    }

    proc::Spec spec;
    spec.commandLine = commandLine;
    spec.folder = folder;
    spec.environment = {{L"PYTHONUNBUFFERED", L"1"}, {L"PYTHONIOENCODING", L"utf-8"}};
    spec.readSize = kToolReadSize;

    auto run = std::make_unique<ToolRun>();
    const HWND worker = ToolWorkerWindow();
    run->inbox->window = worker;
    uint32_t error = worker ? 0 : GetLastError();
    if (worker) {
        proc::Handlers handlers;
        std::shared_ptr<Inbox> inbox = run->inbox;
        handlers.output = [inbox](std::string_view chunk) { OnChunk(*inbox, chunk); };
        handlers.exit = [inbox](uint32_t code) { OnExit(*inbox, code); };
        error = run->process.Start(spec, std::move(handlers));
    } else if (!error) {
        error = ERROR_GEN_FAILURE;
    }
    if (error) {
        // Named as the program was started: what could not be found is that, not a longer path.
        const std::wstring text =
            Format(L"Could not start {0}: {1}", proc::FirstWord(QuoteIfNeeded(command)), ErrorText(error));
        if (panel) panel->Append(ToUtf8(text + L"\r\n"));
        notify(text, 5000);
        return false;
    }

    run->frame = frame;
    run->output = output;
    run->name = name;
    run->start = Now();
    if (view) {
        run->document = view->doc;
        run->documentId = view->doc->id;
        run->changeCount = view->doc->changeCount;
        if (input == kToolInputDocument) {
            run->selectionStart = 0;
            run->selectionEnd = view->Call(SCI_GETLENGTH);
        } else {
            run->selectionStart = view->Call(SCI_GETSELECTIONSTART);
            run->selectionEnd = view->Call(SCI_GETSELECTIONEND);
        }
    }
    CurrentToolRun = std::move(run);
    CurrentToolRun->process.Write(std::move(inputBytes));
    CurrentToolRun->process.CloseInput();
    SetTimer(worker, kTimerToolDrain, kToolDrainMs, nullptr);
    notify(Format(L"Running {0}...", name), 600000);
    return true;
}

void StopTool() {
    if (!CurrentToolRun) return;
    CurrentToolRun->stopped = true;
    CurrentToolRun->process.Kill();
}

void EndToolRun() {
    if (g_worker) KillTimer(g_worker, kTimerToolDrain);
    CurrentToolRun.reset();
}

void DrainInbox() {
    ToolRun* run = CurrentToolRun.get();
    if (!run) return;
    // The two buffers take turns, so that the text goes through memory already in use.
    std::string& text = run->drained;
    text.clear();
    uint32_t exitCode = 0;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(run->inbox->lock);
        text.swap(run->inbox->pending);
        run->inbox->posted = false;
        exitCode = run->inbox->exitCode;
        finished = run->inbox->finished;
    }
    run->inbox->room.notify_all();

    if (!host::Alive(run->frame)) run->frame = host::Latest();
    if (!text.empty()) {
        if (run->output != kToolOutputPanel) {
            run->captured.Add(text);
        } else if (run->frame) {
            if (OutputPanel* panel = OutputPanelOf(run->frame, false)) panel->Append(text);
        }
    }
    if (finished) ReportToolEnd(run->frame, exitCode);
}

void ReportToolEnd(WindowHost* frame, uint32_t exitCode) {
    if (g_worker) KillTimer(g_worker, kTimerToolDrain);
    const std::unique_ptr<ToolRun> run = std::move(CurrentToolRun);
    if (!run || !frame) return;

    const double seconds = static_cast<double>(Now() - run->start) / 1000.0;
    const int code = static_cast<int>(static_cast<int32_t>(exitCode));
    const auto say = [&](const wchar_t* english, int codeShown, int ms) {
        frame->Notify(Sprintf(Tr(english), run->name.c_str(), codeShown, seconds), ms);
    };

    switch (run->output) {
        case kToolOutputPanel:
            if (OutputPanel* panel = OutputPanelOf(frame, false))
                panel->Append(ToUtf8(L"\r\n" + Sprintf(Tr(L"[%s finished with exit code %d in %.2f s]"),
                                                       run->name.c_str(), code, seconds) +
                                     L"\r\n"));
            break;
        case kToolOutputReplace: {
            if (run->stopped) {
                say(L"%s stopped (exit code %d, %.2f s), so nothing was replaced.", code, 5000);
                return;
            }
            if (exitCode != 0) {
                if (run->captured.size == 0) {
                    say(L"%s failed (exit code %d, %.2f s), so nothing was replaced.", code, 15000);
                } else {
                    ShowOutputDocument(frame, run->captured, false);
                    say(L"%s failed (exit code %d, %.2f s), so nothing was replaced. What it wrote is in a new "
                        L"document.",
                        code, 15000);
                }
                return;
            }
            EditorView& view = frame->ActiveView();
            Document* doc = StillOpen(run->document, run->documentId);
            if (doc && view.doc == doc && view.hwnd && !view.ReadOnly()) {
                if (doc->changeCount == run->changeCount) {
                    view.Call(SCI_BEGINUNDOACTION);
                    view.ReplaceRange(run->selectionStart, run->selectionEnd, run->captured.Joined());
                    view.Call(SCI_ENDUNDOACTION);
                } else if (run->captured.size > 0) {
                    ShowOutputDocument(frame, run->captured, false);
                    say(L"%s finished (exit code %d, %.2f s). The document changed while it ran, so its output is "
                        L"in a new document.",
                        0, 15000);
                    return;
                }
            }
            break;
        }
        case kToolOutputNewDocument: ShowOutputDocument(frame, run->captured, true); break;
        default: break;
    }
    say(L"%s finished (exit code %d, %.2f s).", code, 5000);
}

void ShowOutputDocument(WindowHost* frame, const CapturedText& text, bool activate) {
    if (!frame) return;
    const int number = TheApp.NextUntitledNumber();
    std::unique_ptr<Document> made = Document::NewUntitledWithText(
        number, text.size, [&](const std::function<bool(std::string_view)>& take) { return text.Each(take); });
    if (!made) {
        // The editing control could not take the text at once.
        made = Document::NewUntitled(number);
        made->SetTextNoUndo(text.Joined());
    }
    Document* doc = TheApp.AddDoc(std::move(made));
    if (text.size > 0) TheApp.NoteEdit(doc);
    frame->ShowDoc(doc, activate, -1, activate);
}
