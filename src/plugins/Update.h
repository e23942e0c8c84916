// What the rest of the program needs of the updater: how this copy is installed and whether it checks for new
// versions by itself. The signed documents, keys and versions it shares with the plug-ins are in Signed.h.
#pragma once
#include "plugins/Signed.h"

class Frame;

namespace update {

// How this copy is installed: 0 by the setup program, 1 portable, 2 anything else, 3 a store package.
// The setup program's uninstall entry is not known yet, so 0 is never answered for now.
int InstallKind();

// Whether the daily check for new versions is on: the setting Update/Automatic when the user chose (1 or 0),
// else on unless the copy was not installed by the setup program; never for a store package.
bool DailyCheck();

}  // namespace update

namespace ext {
// Checks for a new version and reports the outcome in the window. Until the update check exists a
// notice says that it cannot be done yet.
void CheckForUpdates(Frame* frame);
}  // namespace ext
