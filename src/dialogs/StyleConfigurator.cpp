#include "dialogs/StyleConfigurator.h"

#include "base/Translate.h"
#include "shell/Frame.h"

void ShowStyleConfigurator(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"The Style Configurator")), 5000);
}
