// The command line of a start (or of a second start handed over to the first).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/Encoding.h"

struct Language;

// One path to open with its options.
struct OpenRequest {
    std::wstring path;
    int64_t line = -1;    // 1-based; 0 or less: none
    int64_t column = -1;  // 1-based; 0 or less: none
    int mode = 0;
    bool modeGiven = false;
    Encoding encoding{};
    bool encodingGiven = false;
    const Language* language = nullptr;  // null: detect
    bool readOnly = false;
    bool newWindow = false;
    bool noLargeFile = false;
};

// What a start asks for.
struct LaunchArgs {
    std::vector<OpenRequest> requests;
    int mode = 0;
    bool modeGiven = false;
    bool newWindow = false;
    bool multiInstance = false;
    bool noSession = false;
};

LaunchArgs ParseCommandLine(const std::vector<std::wstring>& args, const std::wstring& baseFolder);
std::wstring ResolveArgPath(const std::wstring& text, const std::wstring& baseFolder);
std::wstring NextArgument(const std::vector<std::wstring>& args, size_t& index);
