#include "base/Credentials.h"

#include <windows.h>
#include <wincred.h>

#include "base/Settings.h"
#include "base/Text.h"

namespace {
constexpr wchar_t kTargetPrefix[] = L"Orvane/";
constexpr wchar_t kUserName[] = L"Orvane";

// Reads the credential, wipes the blob the store returned and frees it; the secret is copied
// out only when asked for.
bool ReadAndWipe(std::wstring_view key, std::string* secret) {
    std::wstring target = CredentialTarget(key);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential) || !credential) return false;
    if (credential->CredentialBlob && credential->CredentialBlobSize) {
        if (secret)
            secret->assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    }
    CredFree(credential);
    return true;
}
}  // namespace

uint64_t DataFolderFingerprint(std::wstring_view dataFolder) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (wchar_t c : dataFolder) {
        // Only the ASCII letters change case, so folder names differing in the case of other
        // letters stay apart, as the default "C" locale has it.
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        hash ^= static_cast<uint16_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::wstring CredentialTargetFor(std::wstring_view key, std::wstring_view dataFolder, bool ownFolder) {
    std::wstring target = kTargetPrefix;
    target.append(key);
    if (ownFolder)
        target += Sprintf(L"/%016llx", static_cast<unsigned long long>(DataFolderFingerprint(dataFolder)));
    return target;
}

std::wstring CredentialTarget(std::wstring_view key) {
    return CredentialTargetFor(key, DataFolder(), IsPortable() || !PackageFamilyName().empty());
}

bool SaveCredential(std::wstring_view key, std::string_view secret) {
    if (secret.size() > kMaxCredentialBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::wstring target = CredentialTarget(key);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = const_cast<wchar_t*>(kUserName);
    // The store only reads the blob: the caller's bytes are passed without a copy to wipe.
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob =
        secret.empty() ? nullptr : reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    return CredWriteW(&credential, 0) != FALSE;
}

std::optional<std::string> LoadCredential(std::wstring_view key) {
    // Filled in place and returned as is, so no stray copy of the secret is left behind.
    std::optional<std::string> secret(std::in_place);
    if (!ReadAndWipe(key, &*secret)) secret.reset();
    return secret;
}

bool DeleteCredential(std::wstring_view key) {
    std::wstring target = CredentialTarget(key);
    return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND;
}

bool HasCredential(std::wstring_view key) { return ReadAndWipe(key, nullptr); }

void WipeSecret(std::string& secret) {
    if (!secret.empty()) SecureZeroMemory(secret.data(), secret.size());
    secret.clear();
}

void WipeSecret(std::wstring& secret) {
    if (!secret.empty()) SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
    secret.clear();
}
