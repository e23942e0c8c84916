// The test helpers are one program. Each "<name>.exe" beside the test programs is a copy of it with
// its name written after the image, where the loader never looks, so that a copy that a test makes
// under a name of its own ("git.exe", "clangd.exe") still runs the same helper.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "shell/Features.h"

#define ORVANE_HELPER(name) int orvane_helper_##name(int argc, wchar_t** argv);
#include "HelperTable.inc"
#undef ORVANE_HELPER

namespace {

struct Helper {
    const char* name;
    int (*main)(int argc, wchar_t** argv);
};

const Helper kHelpers[] = {
#define ORVANE_HELPER(name) {#name, orvane_helper_##name},
#include "HelperTable.inc"
#undef ORVANE_HELPER
};

// What tests/support/StampHelpers.cmake writes at the end of each copy: "\n<name>" and this.
constexpr char kMark[] = "\n#orvane-helper\n";

// The name written at the end of this program's own file; empty when there is none.
std::string OwnHelperName() {
    const std::wstring path = ExePath();
    if (path.empty()) return {};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    char tail[128] = {};
    DWORD read = 0;
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<LONGLONG>(sizeof tail);
    const bool ok = SetFilePointerEx(file, back, nullptr, FILE_END) && ReadFile(file, tail, sizeof tail, &read, nullptr);
    CloseHandle(file);
    if (!ok || read != sizeof tail) return {};
    std::string_view text(tail, sizeof tail);
    if (!text.ends_with(kMark)) return {};
    text.remove_suffix(sizeof kMark - 1);
    const size_t start = text.rfind('\n');
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start + 1));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Every helper that makes a window gets the editor's features, as the editor does.
    RegisterFeatures(Features());
    StartFeatures();
    const std::string name = OwnHelperName();
    for (const Helper& helper : kHelpers)
        if (name == helper.name) return helper.main(argc, argv);
    std::fprintf(stderr, "test helpers: this copy names no helper (\"%s\")\n", name.c_str());
    return 126;
}
