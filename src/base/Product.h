// What names this program to the world: its name and its version, with the addresses and keys that
// later services add beside them. The version has one source, project() in CMakeLists.txt.
#pragma once
#include <string>

namespace product {

constexpr wchar_t kName[] = L"Orvane";

// The origin of Anthropic's Claude Messages API, used when the "BaseUrl" setting of [AI] is empty.
constexpr char kClaudeApiOrigin[] = "https://api.anthropic.com";
// The host of Anthropic's account console, where users get an API key.
constexpr wchar_t kClaudeConsoleHost[] = L"console.anthropic.com";

// Where users write to Orvane's makers, here about an AI answer they report.
constexpr wchar_t kSupportEmail[] = L"support@orvane.org";

// The plug-in catalogue of Orvane's web service, used when the "Url" setting of [Plugins] is empty.
constexpr wchar_t kPluginCatalogueUrl[] = L"https://orvane.org/orvane/plugins.json";

// The signed update information of Orvane's web service, used when the "Url" setting of [Update] is empty,
// and the page where a new version is downloaded by hand.
constexpr wchar_t kUpdateInfoUrl[] = L"https://orvane.org/orvane/update.json";
constexpr wchar_t kDownloadPage[] = L"https://orvane.org/orvane/";
// The application id of Orvane's setup program: its uninstall entry is this id followed by "_is1".
constexpr wchar_t kSetupAppId[] = L"{6A0C3E52-9B47-4F1D-8E2A-5C71D0B3F948}";

// The version as "major.minor.patch" ("1.4.2").
std::wstring VersionText();

}  // namespace product
