// What the rest of the program needs of the updater: how this copy is installed, whether it checks for new
// versions by itself, and which signing keys it trusts for an address.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Frame;

namespace update {

using PublicKey = std::array<unsigned char, 32>;  // an Ed25519 public key

// How this copy is installed: 0 by the setup program, 1 portable, 2 anything else, 3 a store package.
// The setup program's uninstall entry is not known yet, so 0 is never answered for now.
int InstallKind();

// Whether the daily check for new versions is on: the setting Update/Automatic when the user chose (1 or 0),
// else on unless the copy was not installed by the setup program; never for a store package.
bool DailyCheck();

// A public key from its Base64 text (44 characters with padding, 32 bytes); no value for anything else.
std::optional<PublicKey> DecodeKey(std::string_view base64);

// The keys trusted for a document fetched from the address: the built-in key, plus the setting
// Update/TestKey only for a plain "http" address of the local host (127.0.0.1, localhost or [::1]).
std::vector<PublicKey> TrustedKeys(std::wstring_view address);

}  // namespace update

namespace ext {
// Checks for a new version and reports the outcome in the window. Until the update check exists a
// notice says that it cannot be done yet.
void CheckForUpdates(Frame* frame);
}  // namespace ext
