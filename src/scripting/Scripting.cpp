/*
 * Defines the one list of plug-in commands that PluginRegister fills and RunPluginCommand runs
 * from.
 */
#include "scripting/Scripting.h"

#include <scintilla/Scintilla.h>

extern "C" {
#include <lua.h>
}

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/EditorView.h"
#include "shell/App.h"
#include "shell/Host.h"

std::vector<PluginCommand> PluginCommands;

