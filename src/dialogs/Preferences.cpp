/*
 * Puts a notice in the window naming the dialog that was asked for; a null window is ignored.
 */
#include "dialogs/Preferences.h"

#include "base/Translate.h"
#include "shell/Frame.h"

namespace dialogs {

void Preferences(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"The Preferences dialog")), 5000);
}

void ModePreferences(Frame* frame) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(L"The Mode Preferences dialog")), 5000);
}

}  // namespace dialogs
