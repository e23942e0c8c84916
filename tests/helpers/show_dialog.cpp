// Shows a question, the text viewer, a paged form, the Windows dialog over a window of five documents,
// the Print Options form, Preferences (its General or its Editing page), the Style Configurator or the
// Claude API key dialog with a key saved, the trust question of a server's key, the password question
// or the Connect to a Server dialog, for a look at them (scripts/screenshot.sh).
// Arguments: "question", "text", "form", "windows", "print", "preferences", "preferences-editing",
// "styles", "aikey", "airewrite", "aitranslate", "hostkey", "password" or "connect", a file to write the dialog's screen rectangle to once it is shown,
// a file whose appearance closes the dialog, and optionally "dark" for the dark theme.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../support/Showcase.h"
#include "ai/Ai.h"
#include "base/Credentials.h"
#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "dialogs/Preferences.h"
#include "dialogs/Printing.h"
#include "dialogs/StyleConfigurator.h"
#include "dialogs/TextDialogs.h"
#include "dialogs/WindowsDialog.h"
#include "remote/ConnectDialog.h"
#include "remote/Questions.h"
#include "document/Document.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"

namespace {

std::wstring g_readyFile, g_doneFile;
HWND g_dialog = nullptr;
int g_ticks = 0;
int g_page = 0;  // the page of a paged form to show

BOOL CALLBACK FindDialog(HWND window, LPARAM) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    g_dialog = window;
    return FALSE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_dialog) {
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, 0);
        return;
    }
    ++g_ticks;
    if (g_ticks == 1 && g_page > 0) {
        HWND pages = GetDlgItem(g_dialog, dialogs::Form::kPageListId);
        SendMessageW(pages, LB_SETCURSEL, static_cast<WPARAM>(g_page), 0);
        SendMessageW(g_dialog, WM_COMMAND, MAKEWPARAM(dialogs::Form::kPageListId, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(pages));
    } else if (g_ticks == 10) {  // a few ticks for the painting to reach the screen
        RECT r;
        GetWindowRect(g_dialog, &r);
        if (FILE* f = _wfopen(g_readyFile.c_str(), L"w")) {
            fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            fclose(f);
        }
    } else if (g_ticks > 1200 || (g_ticks > 10 && GetFileAttributesW(g_doneFile.c_str()) != INVALID_FILE_ATTRIBUTES)) {
        PostMessageW(g_dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

const wchar_t kSummary[] =
    L"File: C:\\Users\\ada\\Documents\\notes.txt\n"
    L"Encoding: UTF-8\n"
    L"Line endings: CR LF\n"
    L"\n"
    L"Characters (no line endings):    12,408\n"
    L"Words:                            2,113\n"
    L"Lines:                              318\n"
    L"Empty lines:                         41\n"
    L"Paragraphs:                          37\n"
    L"Bytes on disk:                   12,962\n";

// A form of two pages with a field of every kind on the first.
void ShowForm() {
    static std::wstring name = L"notes.txt", separator = L";";
    static int tabWidth = 4, align = 0, encoding = 0;
    static bool wrap = true, backup = false;
    dialogs::Form form(L"Preferences", 440);
    form.AddPage(L"Editing");
    form.AddText(L"How new documents are edited and saved.");
    form.AddEdit(L"File name", &name);
    form.AddNumber(L"Tab width", &tabWidth, 1, 16);
    form.AddCheck(L"Wrap long lines at the window's edge", &wrap);
    form.AddRadio(L"Align numbers", {L"Left", L"Right"}, &align);
    form.AddChoice(L"Encoding", {L"UTF-8", L"UTF-16 LE", L"Windows-1252"}, &encoding);
    form.AddCombo(L"Separator", {L",", L";", L"Tab"}, &separator);
    form.AddButton(L"Reset to defaults", [](HWND) {});
    form.AddNote(L"Changes apply to documents opened afterwards.");
    form.AddPage(L"Backups");
    form.AddCheck(L"Keep a backup of every saved file", &backup);
    form.Run(nullptr);
}

// A window with documents of every state, then the Windows dialog over it.
void ShowWindows() {
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return;
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 1100, 700, SWP_NOZORDER);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"orvane-windows-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\src").c_str(), nullptr);
    int i = 0;
    for (const wchar_t* name : {L"README.md", L"src\\main.cpp", L"src\\parser2.cpp", L"src\\parser10.cpp"}) {
        const std::wstring path = folder + L"\\" + name;
        WriteWholeFile(path, "text\n");
        OpenRequest request;
        request.path = path;
        std::wstring error;
        if (Document* doc = TheApp.OpenPath(request, error)) {
            frame->ShowDoc(doc, true, -1, false);
            doc->modified = i == 1;
            doc->readOnly = i == 3;
        }
        ++i;
    }
    frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    ShowWindowsDialog(frame);
}

// The Print Options form, after a page setup that is answered at once.
void ShowPrintOptions() {
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return;
    static dialogs::Hooks hooks;
    hooks.pageSetup = [](PAGESETUPDLGW*) -> BOOL { return TRUE; };
    dialogs::SetHooksForTests(&hooks);
    PrintOptions(frame);
    dialogs::SetHooksForTests(nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    g_readyFile = argv[1];
    g_doneFile = argv[2];
    const std::wstring kind = argv[3];
    const bool dark = argc > 4 && std::wstring(argv[4]) == L"dark";
    testsupport::PrepareShowcase(dark);
    TheSettings.RestoreSession = false;
    SetTimer(nullptr, 0, 50, Tick);
    if (kind == L"question") {
        dialogs::Ask(nullptr, L"Do you want to save changes to notes.txt?", L"C:\\Users\\ada\\Documents\\notes.txt",
                     {L"&Save", L"Do&n't Save"});
    } else if (kind == L"text") {
        dialogs::ShowText(nullptr, L"Document Summary", kSummary);
    } else if (kind == L"form") {
        ShowForm();
    } else if (kind == L"windows") {
        ShowWindows();
    } else if (kind == L"print") {
        ShowPrintOptions();
    } else if (kind == L"preferences" || kind == L"preferences-editing") {
        g_page = kind == L"preferences" ? 0 : 2;
        dialogs::RunPreferences(nullptr, dialogs::SystemPreferencesEnv(nullptr), dialogs::PreferencesServices{});
    } else if (kind == L"styles") {
        TheSettings.Theme = dark ? L"Dark" : L"Light";
        ShowStyleConfigurator(nullptr);
    } else if (kind == L"hostkey" || kind == L"password") {
        remote::PendingQuestion entry;
        entry.user = "ada";
        entry.host = "build.example.org";
        entry.port = 2222;
        entry.question.kind = kind == L"hostkey" ? 0 : 2;
        entry.question.keyTypeName = "ssh-ed25519";
        entry.question.key = std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, 'k');
        entry.question.retry = kind == L"password";
        if (kind == L"hostkey") remote::AskNewHostKey(entry).Wipe();
        else remote::AskSecret(entry, false).Wipe();
    } else if (kind == L"connect") {
        remote::Saved conn;
        conn.user = "ada";
        conn.host = "build.example.org";
        conn.folder = "/srv/www";
        remote::ConnectDialog(nullptr, conn);
    } else if (kind == L"aikey") {
        SaveCredential(L"claude-api-key", "sk-ant-showcase");
        ext::AiKeyDialog(nullptr);
        DeleteCredential(L"claude-api-key");
    } else if (kind == L"airewrite") {
        const wchar_t* history[] = {L"Make it shorter", L"More formal, please", L"Use British spelling"};
        for (int n = 3; n >= 1; --n) RememberRewrite(SettingsFile, history[n - 1]);
        std::wstring instruction;
        AskRewrite(nullptr, instruction);
    } else if (kind == L"aitranslate") {
        TheSettings.TranslateTo = L"French";
        std::wstring language;
        AskTranslate(nullptr, language);
    } else {
        return 2;
    }
    return 0;
}
