#include "dialogs/Printing.h"

#include "base/Translate.h"
#include "shell/Frame.h"

void Print(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"Printing")), 5000);
}

void PrintOptions(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"Page setup")), 5000);
}
