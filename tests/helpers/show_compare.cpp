// Shows two versions of a small source file compared side by side, for a look at the compare view
// (scripts/screenshot.sh THEME compare). Arguments: a file to write the window's screen rectangle to
// once it is painted, a file whose appearance ends the program, and optionally "dark" for the dark
// theme.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../support/Showcase.h"
#include "base/Text.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"
#include "text/Compare.h"

namespace {

const char kBefore[] =
    "// Sums the sizes of the files in a folder.\n"
    "#include <filesystem>\n"
    "#include <cstdint>\n"
    "\n"
    "uint64_t FolderSize(const std::filesystem::path& folder) {\n"
    "    uint64_t total = 0;\n"
    "    for (const auto& entry : std::filesystem::directory_iterator(folder)) {\n"
    "        if (entry.is_regular_file())\n"
    "            total += entry.file_size();\n"
    "    }\n"
    "    return total;\n"
    "}\n"
    "\n"
    "int main(int argc, char** argv) {\n"
    "    if (argc < 2) return 2;\n"
    "    printf(\"%llu\\n\", FolderSize(argv[1]));\n"
    "    return 0;\n"
    "}\n";

const char kAfter[] =
    "// Sums the sizes of the files in a folder and its subfolders.\n"
    "#include <filesystem>\n"
    "#include <cstdint>\n"
    "#include <cstdio>\n"
    "\n"
    "uint64_t FolderSize(const std::filesystem::path& folder) {\n"
    "    uint64_t total = 0;\n"
    "    std::error_code error;\n"
    "    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {\n"
    "        if (entry.is_regular_file(error))\n"
    "            total += entry.file_size(error);\n"
    "    }\n"
    "    return total;\n"
    "}\n"
    "\n"
    "int main(int argc, char** argv) {\n"
    "    printf(\"%llu\\n\", FolderSize(argc < 2 ? \".\" : argv[1]));\n"
    "    return 0;\n"
    "}\n";

Document* Open(const std::wstring& path) {
    OpenRequest request;
    request.path = path;
    std::wstring error;
    return TheApp.OpenPath(request, error);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;

    const std::wstring folder = testsupport::ShowcaseFolder(L"compare");
    const std::wstring before = folder + L"\\size.cpp", after = folder + L"\\size_new.cpp";
    if (!WriteWholeFile(before, kBefore) || !WriteWholeFile(after, kAfter)) return 1;
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1260, 700, SWP_NOZORDER);
    Document* left = Open(before);
    Document* right = Open(after);
    if (!left || !right) return 1;
    frame->ShowDoc(left, true, 0, true);
    CompareProposal(frame, left, right, nullptr, right, true);
    GoToDifference(frame, false);
    GoToDifference(frame, false);
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    DeleteFileW(before.c_str());
    DeleteFileW(after.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
