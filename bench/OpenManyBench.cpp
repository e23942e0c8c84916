// Opening many files at once: a command line with N small files, or a session of N tabs restored, into
// one new window, timed after one such opening of a single file has warmed up what any start loads once.
// bench/open_many_bench.sh runs it for N = 1, 100 and 1,000, each in a process of its own, and prints
// the time per file beyond the first: opening is linear when it stays the same as N grows. Two more
// kinds count entries rather than files: a project file of N file items opened in the project panel,
// and a session of N tabs whose files no longer exist (restored as one untitled tab and a notice). The
// kind "change" opens a project of N file items and times three changes of it (ChangeProjectOf).
//   OpenManyBench FOLDER args|session|project|missing|change N
//                                           makes 1,000 small files in FOLDER when they are missing and
//                                           prints "<kind> <N> <seconds>" ("change <N> <what> <seconds>"
//                                           for each change); ends with 1 when the window did not come out
//                                           as it should
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "panels/ProjectPanel.h"
#include "shell/Features.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"
#include "shell/Session.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

using Clock = std::chrono::steady_clock;

// Whether an opening did not come out as it should: the times would measure something else.
bool g_wrong = false;
void Wrong(const char* what, int n) {
    fprintf(stderr, what, n);
    fputc('\n', stderr);
    g_wrong = true;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Every window and document gone, as at the end of a run.
void CloseEverything() {
    for (Frame* frame : std::vector<Frame*>(TheApp.frames)) DestroyWindow(frame->hwnd);
    Pump();
    OpenDocuments().clear();
    TheApp.sessionLoaded = false;
}

// The names of the first n files, as the command line gives them.
std::vector<std::wstring> Names(int n) {
    std::vector<std::wstring> names;
    for (int i = 0; i < n; ++i) names.push_back(Sprintf(L"file%04d.cpp", i));
    return names;
}

void Report(const char* what, int n, Clock::duration elapsed) {
    printf("%s %d %.3f\n", what, n, std::chrono::duration<double>(elapsed).count());
    fflush(stdout);
}

// Orvane.exe file0000.cpp ... started in the folder.
Clock::duration OpenArguments(const std::wstring& folder, int n) {
    TheApp.noSession = true;
    const LaunchArgs args = ParseCommandLine(Names(n), folder);
    const auto start = Clock::now();
    TheApp.Open(args, nullptr);
    Pump();
    const auto elapsed = Clock::now() - start;
    if (TheApp.frames.size() != 1 || TheApp.frames[0]->TabCount() != n) Wrong("expected one window with %d tabs", n);
    CloseEverything();
    TheApp.noSession = false;
    return elapsed;
}

// A session file of one window with n tabs, restored.
Clock::duration RestoreSession(const std::wstring& folder, int n) {
    IniFile ini;
    ini.SetString(L"Window0", L"Mode", L"Advanced");
    ini.SetInt(L"Window0", L"Pane0.Active", 0);
    int t = 0;
    for (const std::wstring& name : Names(n))
        ini.SetString(L"Window0", Sprintf(L"Pane0.Tab%d", t++),
                      JoinPath(folder, name) + L"||0|utf-8|0|cpp|0|0|0|0|0|0");
    ini.SetInt(L"Session", L"Windows", 1);
    ini.Save(SessionFilePath());
    const auto start = Clock::now();
    TheApp.LoadSession();
    Pump();
    const auto elapsed = Clock::now() - start;
    if (TheApp.frames.size() != 1 || TheApp.frames[0]->TabCount() != n)
        Wrong("expected one restored window with %d tabs", n);
    CloseEverything();
    return elapsed;
}

// A project file of n file items (the first thousand exist), opened in the project panel of an Expert
// window.
Clock::duration OpenProjectOf(const std::wstring& folder, int n) {
    std::string items;
    for (int i = 0; i < n; ++i) items += "Item" + std::to_string(i) + "=file|" + ToUtf8(Sprintf(L"file%04d.cpp", i)) + "\r\n";
    const std::wstring path = JoinPath(folder, L"bench.ovproj");
    WriteWholeFile(path, "[Project]\r\nName=Bench\r\n\r\n[Items]\r\n" + items);
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) {
        Wrong("no window for the project of %d items", n);
        return {};
    }
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, true);
    Pump();
    const auto start = Clock::now();
    const bool opened = OpenProject(frame, path);
    Pump();
    const auto elapsed = Clock::now() - start;
    if (!opened) Wrong("the project of %d items did not open", n);
    CloseEverything();
    return elapsed;
}

// A project of n file items in its root, with three virtual folders of one file each in the middle, opened
// in the project panel of an Expert window, then changed as the user changes it, three times each: a
// virtual folder renamed in place (from the end of the edit, Enter, to the end), a file item removed with
// Delete, a file added to a folder. Prints "change <n> <what> <seconds>" with the best of the three, and
// the same for the project's file written alone ("save"), which each change does as well.
void ChangeProjectOf(const std::wstring& folder, int n) {
    std::string items;
    int item = 0;
    auto line = [&](const std::string& value) { items += "Item" + std::to_string(item++) + "=" + value + "\r\n"; };
    for (int i = 0; i < n; ++i) {
        if (i == n / 2)
            for (int f = 0; f < 3; ++f) {
                line("folder|F" + std::to_string(f));
                line("file|inside.cpp");
                line("end");
            }
        line("file|" + ToUtf8(Sprintf(L"file%04d.cpp", i % 1000)));
    }
    const std::wstring path = JoinPath(folder, L"change.ovproj");
    WriteWholeFile(path, "[Project]\r\nName=Bench\r\n\r\n[Items]\r\n" + items);
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) {
        Wrong("no window for the project of %d items", n);
        return;
    }
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, true);
    Pump();
    if (!OpenProject(frame, path)) {
        Wrong("the project of %d items did not open", n);
        return;
    }
    ProjectPanel* panel = ProjectPanelOf(frame);
    Pump();
    auto timed = [&](const char* what, const std::function<void(int)>& prepare, const std::function<void(int)>& change) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            prepare(run);
            Pump();
            const auto start = Clock::now();
            change(run);
            Pump();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        printf("change %d %s %.3f\n", n, what, best);
        fflush(stdout);
    };
    // The folders changed: from the middle of the project on.
    std::vector<Node*> folders;
    for (size_t i = panel->root->children.size() / 2 - 3; folders.size() < 3; ++i)
        if (panel->root->children[i]->kind == NodeKind::VirtualFolder) folders.push_back(panel->root->children[i].get());
    auto folderAt = [&](int run) { return folders[static_cast<size_t>(run)]; };
    timed("save", [](int) {}, [&](int) { panel->Save(); });
    HWND edit = nullptr;
    timed(
        "rename",
        [&](int run) {
            HTREEITEM entry = panel->ItemOf(folderAt(run));
            TreeView_Expand(panel->tree, entry, TVE_EXPAND);
            edit = TreeView_EditLabel(panel->tree, entry);
            if (!edit) Wrong("no label to edit in the project of %d items", n);
            SetWindowTextW(edit, L"Renamed");
        },
        [&](int) { TreeView_EndEditLabelNow(panel->tree, FALSE); });
    if (folderAt(0)->name != L"Renamed") Wrong("the folder of the project of %d items was not renamed", n);
    timed(
        "remove", [&](int run) { TreeView_SelectItem(panel->tree, panel->ItemOf(panel->root->children[10 + run].get())); },
        [&](int) { SendMessageW(panel->tree, WM_KEYDOWN, VK_DELETE, 0); });
    timed("add", [](int) {}, [&](int run) { panel->AddPaths(folderAt(run), {JoinPath(folder, L"added.cpp")}); });
    CloseEverything();
}

// A session of one window with n tabs of files that no longer exist.
Clock::duration RestoreMissing(const std::wstring& folder, int n) {
    IniFile ini;
    ini.SetString(L"Window0", L"Mode", L"Advanced");
    std::vector<std::wstring> tabs;
    for (int t = 0; t < n; ++t) tabs.push_back(JoinPath(folder, Sprintf(L"gone\\file%d.cpp", t)) + L"||0|utf-8|0|cpp|0|0|0|0|0|0");
    ini.SetList(L"Window0", L"Pane0.Tab", tabs);
    ini.SetInt(L"Session", L"Windows", 1);
    ini.Save(SessionFilePath());
    const auto start = Clock::now();
    TheApp.LoadSession();
    Pump();
    const auto elapsed = Clock::now() - start;
    if (TheApp.frames.size() != 1 || TheApp.frames[0]->TabCount() != 1)
        Wrong("expected one restored window with one untitled tab for %d gone files", n);
    CloseEverything();
    return elapsed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring kind = argc > 2 ? argv[2] : L"";
    if (argc < 4 ||
        (kind != L"args" && kind != L"session" && kind != L"project" && kind != L"missing" && kind != L"change") ||
        _wtoi(argv[3]) < 1) {
        fwprintf(stderr, L"usage: OpenManyBench FOLDER args|session|project|missing|change N\n");
        return 2;
    }
    const std::wstring folder = FullPath(argv[1]);
    const bool entries = kind == L"project" || kind == L"missing" || kind == L"change";
    const int n = std::min(_wtoi(argv[3]), entries ? 1000000 : 1000);
    EnsureFolder(folder);
    std::string text;
    for (int line = 0; line < 20; ++line)
        text += "int value" + std::to_string(line) + " = " + std::to_string(line) + ";\r\n";
    for (const std::wstring& name : Names(1000))
        if (!FileExists(JoinPath(folder, name))) WriteWholeFile(JoinPath(folder, name), text);
    const std::wstring data = JoinPath(folder, L"data");
    EnsureFolder(data);
    SetSessionFolderForTests(data);

    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.DetectChanges = false;
    RegisterFeatures(Features());
    StartFeatures();
    Languages::Load();

    if (kind == L"change") {
        ChangeProjectOf(folder, n);
    } else if (kind == L"project") {
        OpenProjectOf(folder, 1);
        Report("project", n, OpenProjectOf(folder, n));
    } else if (kind == L"missing") {
        RestoreMissing(folder, 1);
        Report("missing", n, RestoreMissing(folder, n));
    } else if (kind == L"session") {
        RestoreSession(folder, 1);
        Report("session", n, RestoreSession(folder, n));
    } else {
        OpenArguments(folder, 1);
        Report("args", n, OpenArguments(folder, n));
    }
    SetSessionFolderForTests(L"");
    return g_wrong ? 1 : 0;
}
