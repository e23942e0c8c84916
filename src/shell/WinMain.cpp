#include <windows.h>

#include "base/Text.h"
#include "base/Translate.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    LoadTranslations(L"");
    MessageBoxW(nullptr, Tr(L"Orvane is starting."), L"Orvane", MB_OK | MB_ICONINFORMATION);
    return 0;
}
