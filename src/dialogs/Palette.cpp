#include "dialogs/Palette.h"

#include "base/Translate.h"
#include "shell/Frame.h"

void ShowPalette(Frame* frame, const std::wstring& initialText) {
    if (!frame) return;
    frame->Notify(Format(L"{0} is not available yet.", initialText.rfind(L"@", 0) == 0 ? Tr(L"Go to Symbol")
                                                                                     : Tr(L"The command palette")),
                  5000);
}
