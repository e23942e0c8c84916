// Secrets in the Windows credential store (generic credentials of the current user); never in
// the program's files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The largest secret the store takes, in bytes.
constexpr size_t kMaxCredentialBytes = 2560;

// The target name of a key: "Orvane/" + key, and for a copy with a data folder of its own
// (portable or packaged) also "/" and the fingerprint of that folder.
std::wstring CredentialTarget(std::wstring_view key);
// The same for a given data folder; ownFolder tells whether the fingerprint is added.
std::wstring CredentialTargetFor(std::wstring_view key, std::wstring_view dataFolder, bool ownFolder);
// 64-bit FNV-1a over the folder's UTF-16 units, ASCII letters upper-cased first.
uint64_t DataFolderFingerprint(std::wstring_view dataFolder);

// Stores the secret (its bytes unchanged, UTF-8 for texts) under the key, replacing any old one.
// A secret over 2560 bytes is refused before the store is touched. On failure GetLastError tells why.
bool SaveCredential(std::wstring_view key, std::string_view secret);
// The stored secret, or no value. The store's own copy is wiped before it is freed; the caller
// wipes the returned copy after use (WipeSecret).
std::optional<std::string> LoadCredential(std::wstring_view key);
// Deletes the credential; one that does not exist counts as deleted.
bool DeleteCredential(std::wstring_view key);
// Whether a credential is stored under the key; the secret never leaves this function.
bool HasCredential(std::wstring_view key);

// Overwrites a secret's characters with zeros and empties it.
void WipeSecret(std::string& secret);
void WipeSecret(std::wstring& secret);
