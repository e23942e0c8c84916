// What the plug-ins ask of the features they work with: scripting, which runs their commands, and the
// remote files, whose saves an update waits for. Both take the window as the shell's Frame, and this is
// the one file of the plug-ins that sees it, until they take a WindowHost.
#include "plugins/Plugins.h"
#include "remote/Remote.h"
#include "scripting/Scripting.h"
#include "shell/Frame.h"

namespace plugins {

void RunListedCommand(WindowHost* window, int index) { RunPluginCommand(static_cast<Frame*>(window), index); }

bool RemoteSavesEnded(WindowHost* window) { return ext::RemoteMayClose(static_cast<Frame*>(window), nullptr); }

}  // namespace plugins
