// Test helper, another program that copies: puts a text on the clipboard, with an empty clipboard
// format of the given name beside it when one is given, and exits (0 when the copy was made).
//   clip_copier TEXT [FORMAT-NAME]
#include <windows.h>

#include <cstring>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 98;
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    bool opened = false;
    for (int i = 0; i < 50 && !opened; ++i) {
        opened = OpenClipboard(owner) != FALSE;
        if (!opened) Sleep(20);
    }
    if (!opened) return 97;
    EmptyClipboard();
    const std::wstring text = argv[1];
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (argc >= 3) ok = ok && SetClipboardData(RegisterClipboardFormatW(argv[2]), GlobalAlloc(GMEM_MOVEABLE, 4));
    CloseClipboard();
    return ok ? 0 : 96;
}
