// What names this program to the world: its name and its version, with the addresses and keys that
// later services add beside them. The version has one source, project() in CMakeLists.txt.
#pragma once
#include <string>

namespace product {

constexpr wchar_t kName[] = L"Orvane";

// The version as "major.minor.patch" ("1.4.2").
std::wstring VersionText();

}  // namespace product
