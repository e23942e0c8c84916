#include "dialogs/WindowsDialog.h"

#include "base/Translate.h"
#include "shell/Frame.h"

void ShowWindowsDialog(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"The Windows dialog")), 5000);
}
