// Gives a test program version 6 of the common controls, as the program's own manifest does: cue
// banners, task dialogs and the themed controls are only there.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace testsupport {

// Activates the context for the calling thread for the rest of the process; false when it failed.
inline bool UseCommonControls6() {
    static const char manifest[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" processorArchitecture=\"*\" "
        "publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/></dependentAssembly></dependency>\r\n"
        "</assembly>\r\n";
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    if (!GetTempFileNameW(folder, L"ocm", 0, path)) return false;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, manifest, sizeof(manifest) - 1, &written, nullptr);
    CloseHandle(file);
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    context.lpSource = path;
    HANDLE handle = CreateActCtxW(&context);
    DeleteFileW(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ULONG_PTR cookie = 0;
    return ActivateActCtx(handle, &cookie) != FALSE;
}

}  // namespace testsupport
