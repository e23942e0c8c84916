#include "large/LargeFile.h"

#include <windows.h>

void LargeFile::Activated(Frame*) {}
int LargeFile::BarWidth(Frame*, int) { return 0; }
void LargeFile::Layout(Frame*) {}
void LargeFile::FrameClosed(Frame*) {}
bool LargeFile::StatusFields(Frame*, std::wstring&, std::wstring&) { return false; }
bool LargeFile::GoToLine(Frame*, long long, unsigned long long) { return false; }
bool LargeFile::Blocked(Frame*, int) { return false; }
bool LargeFile::Find(Frame*, const SearchOptions&, bool, bool) { return false; }
void LargeFile::GoTo(Frame*, EditorView&, LargeFile&, bool) {}
bool LargeFile::Command(Frame*, int) { return false; }
bool LargeFile::Reload(Frame*, Document*, std::optional<Encoding>) { return false; }
void LargeFile::RefreshBar(Frame*, int) {}

HWND__* LargeFile::HostWindow() { return nullptr; }

bool LargeFile::NearEdge(EditorView&) { return false; }
bool LargeFile::PreTranslate(const MSG&) { return false; }
