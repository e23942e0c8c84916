// Accessibility services shared by the program's windows.
#pragma once
#include <windows.h>

struct IAccPropServices;

namespace access {
// The process-wide Active Accessibility property service, or null when the system has none.
IAccPropServices* PropServices();
// Sets the accessible name of a window's client object, when the property service exists.
void SetAccessibleName(HWND window, const wchar_t* name);
}  // namespace access
