// The paths of a shell file list (HDROP): what Explorer hands over when files are dropped on a window
// or copied; the windows that take dropped files and the panels read their lists through this.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// The paths of a shell file list, in order.
std::vector<std::wstring> DroppedPaths(HDROP drop);
