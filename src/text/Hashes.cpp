#include "text/Hashes.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "dialogs/TextDialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "text/Digest.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The digest commands: the algorithm handed to the hasher and the name the box shows.
struct HashCommand {
    int id;
    const wchar_t* algorithm;
    const wchar_t* name;
};
constexpr HashCommand kHashCommands[] = {
    {cmd::HashMD5, L"MD5", L"MD5"},          {cmd::HashSHA1, L"SHA1", L"SHA-1"},
    {cmd::HashSHA256, L"SHA256", L"SHA-256"}, {cmd::HashSHA512, L"SHA512", L"SHA-512"},
    {cmd::HashCRC32, L"CRC32", L"CRC-32"},
};

// Hash Files reads each file through one buffer of this size, so memory stays the same whatever the
// size of the files.
constexpr DWORD kFilePiece = 4u << 20;

// The file digests of the report, in its order, with their labels (never translated).
struct FileDigest {
    const wchar_t* algorithm;
    const wchar_t* label;
};
constexpr FileDigest kFileDigests[] = {
    {L"CRC32", L"  CRC-32:  "}, {L"MD5", L"  MD5:     "}, {L"SHA1", L"  SHA-1:   "}, {L"SHA256", L"  SHA-256: "}};

HashReadFault g_readFault = nullptr;

// Feeds the whole file to every digest of the report in one pass through the buffer, adding what it
// read to the progress; false when the file cannot be opened, a read fails on the way or the progress
// was cancelled.
bool HashFile(const std::wstring& path, std::vector<char>& buffer, std::vector<std::string>& digests,
              uint64_t& size, dialogs::Progress& progress) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<std::unique_ptr<Hasher>> hashers;
    for (const FileDigest& digest : kFileDigests) hashers.push_back(std::make_unique<Hasher>(digest.algorithm));
    size = 0;
    bool read = true;
    for (;;) {
        DWORD got = 0;
        if (progress.cancelled || (g_readFault && g_readFault(size)) ||
            !ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            read = false;
            break;
        }
        if (got == 0) break;
        const std::string_view piece(buffer.data(), got);
        for (auto& hasher : hashers) hasher->Add(piece);
        size += got;
        progress.done += got;
    }
    CloseHandle(file);
    if (!read) return false;
    digests.clear();
    for (auto& hasher : hashers) digests.push_back(hasher->Finish());
    return true;
}

// The bytes of the files that can be asked for their size, the whole of the progress.
uint64_t TotalSize(const std::vector<std::wstring>& paths) {
    uint64_t total = 0;
    for (const std::wstring& path : paths) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            total += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return total;
}

// The report of every file: its path, then its size and digests or that it could not be read, then
// an empty line; CR LF line breaks. Runs on the worker of the progress dialog; a cancel leaves the
// report unfinished, and it is not shown.
std::wstring FileHashReport(const std::vector<std::wstring>& paths, dialogs::Progress& progress) {
    std::vector<char> buffer(kFilePiece);
    std::vector<std::string> digests;
    std::wstring report;
    for (const std::wstring& path : paths) {
        if (progress.cancelled) break;
        report += path + L"\r\n";
        uint64_t size = 0;
        if (!HashFile(path, buffer, digests, size, progress)) {
            report += std::wstring(L"  ") + Tr(L"(could not read)") + L"\r\n\r\n";
            continue;
        }
        report += L"  " + Format(L"Size:    {0} bytes", FormatNumber(static_cast<int64_t>(size))) + L"\r\n";
        for (size_t i = 0; i < std::size(kFileDigests); ++i)
            report += kFileDigests[i].label + ToWide(digests[i]) + L"\r\n";
        report += L"\r\n";
    }
    return report;
}

}  // namespace

void SetHashReadFaultForTests(HashReadFault fault) { g_readFault = fault; }

void HashDialog(WindowHost* frame, EditorView& view, int id) {
    const HashCommand* command = nullptr;
    for (const HashCommand& c : kHashCommands)
        if (c.id == id) command = &c;
    if (!command) return;

    std::string bytes;
    std::wstring description;
    if (!view.SelectionEmpty()) {
        bytes = view.SelText();
        description = Tr(L"of the selected text (UTF-8)");
    } else if (const Document* doc = view.doc) {
        if (!doc->EncodedText(bytes)) {
            // A digest of anything else would pass for the saved file's.
            Notify(Format(L"The text could not be converted to {0}.", EncodingName(doc->encoding)));
            return;
        }
        description = Format(L"of the document as saved ({0})", EncodingName(doc->encoding));
    }
    const std::string digest = Digest(command->algorithm, bytes);
    const std::wstring wideDigest = ToWide(digest);

    HWND owner = frame ? frame->Window() : nullptr;
    const int choice = dialogs::Ask(owner, std::wstring(command->name) + L": " + wideDigest, description,
                                    {Tr(L"&Copy"), Tr(L"&Insert at Caret")});
    if (choice == 0) {
        SetClipboardText(owner, wideDigest);
    } else if (choice == 1) {
        view.ReplaceSel(digest);  // a read-only document is left alone by the control
    }
}

void HashFiles(WindowHost* frame) {
    HWND owner = frame ? frame->Window() : nullptr;
    const std::vector<std::wstring> paths = dialogs::OpenFiles(owner, L"", true, nullptr, Tr(L"Choose Files to Hash"));
    if (paths.empty()) return;
    // A file of gigabytes takes seconds: the hashing runs on a thread of its own, with a dialog that
    // shows how far it got and can stop it.
    dialogs::Progress progress;
    progress.instruction = Tr(L"Hashing files...");
    progress.total = TotalSize(paths);
    std::wstring report;
    if (!dialogs::RunWithProgress(owner, progress,
                                  [&](dialogs::Progress& p) { report = FileHashReport(paths, p); }))
        return;
    dialogs::ShowText(owner, Tr(L"File Hashes"), report);
}

}  // namespace ted
