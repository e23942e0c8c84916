// Test helper for the credential store as seen by a copy of the program in its own folder:
//   credtool target KEY | save KEY SECRET | load KEY | delete KEY
// "load" writes the secret, or exits with 1 when there is none.
#include <windows.h>

#include <string>

#include "base/Credentials.h"
#include "base/Text.h"

namespace {
void Say(const std::string& text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 99;
    std::wstring verb = argv[1];
    std::wstring key = argv[2];
    if (verb == L"target") {
        Say(ToUtf8(CredentialTarget(key)));
        return 0;
    }
    if (verb == L"save" && argc >= 4) {
        std::string secret = ToUtf8(argv[3]);
        bool saved = SaveCredential(key, secret);
        WipeSecret(secret);
        return saved ? 0 : 2;
    }
    if (verb == L"load") {
        std::optional<std::string> secret = LoadCredential(key);
        if (!secret) return 1;
        Say(*secret);
        WipeSecret(*secret);
        return 0;
    }
    if (verb == L"delete") return DeleteCredential(key) ? 0 : 2;
    return 99;
}
