#include "panels/Clips.h"

#include "base/Settings.h"
#include "base/Text.h"

bool ExpandClipAtCaret(Frame*, EditorView&) { return false; }

void EnsureClipFolders() {
    EnsureFolder(DataPath(L"clips"));
    EnsureFolder(DataPath(L"templates"));
}

std::vector<std::wstring> ListTemplates() { return {}; }

void NewFromTemplate(Frame*, int index) {
    if (index < 0 || static_cast<size_t>(index) >= ListTemplates().size()) return;
}
