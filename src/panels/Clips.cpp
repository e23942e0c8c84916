#include "panels/Clips.h"

bool ExpandClipAtCaret(Frame*, EditorView&) { return false; }
