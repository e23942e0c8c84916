// What the plug-ins ask of the scripting feature, which runs their commands. It takes the window as the
// shell's Frame, and this is the one file of the plug-ins that sees it, until it takes a WindowHost.
#include "plugins/Plugins.h"
#include "scripting/Scripting.h"
#include "shell/Frame.h"

namespace plugins {

void RunListedCommand(WindowHost* window, int index) { RunPluginCommand(static_cast<Frame*>(window), index); }

}  // namespace plugins
