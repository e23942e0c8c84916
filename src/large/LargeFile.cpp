#include "large/LargeFile.h"

#include "base/Translate.h"

LargeFile::LargeFile(Document* owner) : doc(owner) {}

LargeFile::~LargeFile() { Close(); }

bool LargeFile::Open(Document*, const std::wstring&, std::optional<Encoding>, Encoding, std::wstring& error) {
    // Large-file mode is not available in this build: such files are refused rather than loaded
    // whole into memory.
    error = Tr(L"This file is too large to open in the editor.");
    return false;
}

void LargeFile::Close() {
    StopCounting();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
}
