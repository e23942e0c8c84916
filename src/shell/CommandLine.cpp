/*
 * Turns the arguments of a start into LaunchArgs in one pass from left to right. Options about a
 * file (line, column, language, encoding, read-only) gather in a pending request that the next
 * path takes over and resets, so they must stand before their path. Mode, window, instance and
 * session options go straight into the result and hold for the whole start. Whether a path carries
 * a position suffix is decided by looking for the file on disk.
 */
#include "shell/CommandLine.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwctype>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Languages.h"

namespace {

bool NamesFile(const std::wstring& text, const std::wstring& base) { return FileExists(ResolveArgPath(text, base)); }

bool IsOption(const std::wstring& arg) {
    if (arg.size() <= 1) return false;
    if (arg[0] == L'-') return true;
    // A leading slash may also begin a path, so only a short argument without a backslash counts;
    // "/newwindow", among the longest names known below, has 10 characters.
    return arg[0] == L'/' && arg.size() <= 12 && arg.find(L'\\') == std::wstring::npos;
}

// "n" or "c" followed by decimal digits only.
bool LetterAndDigits(const std::wstring& name, wchar_t letter) {
    if (name.size() < 2 || name[0] != letter) return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (!iswdigit(name[i])) return false;
    return true;
}

}  // namespace

// Moves index onto the value it returns, so the caller's loop continues behind it. At the end of
// the list it returns an empty string and leaves index alone.
std::wstring NextArgument(const std::vector<std::wstring>& args, size_t& index) {
    if (index + 1 >= args.size()) return {};
    return args[++index];
}

std::wstring ResolveArgPath(const std::wstring& textIn, const std::wstring& base) {
    std::wstring text = textIn;
    // The size test keeps a lone quote from serving as both ends of a pair.
    if (text.size() > 1 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    if (PathIsRelativeW(text.c_str()) && !base.empty()) text = JoinPath(base, text);
    return FullPath(text);
}

LaunchArgs ParseCommandLine(const std::vector<std::wstring>& args, const std::wstring& base) {
    LaunchArgs out;
    OpenRequest pending;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // An empty argument is no option and would otherwise become a request of its own.
        if (arg.empty()) continue;
        if (!IsOption(arg)) {
            OpenRequest request = pending;
            pending = OpenRequest{};
            std::wstring full = ResolveArgPath(arg, base);
            if (NamesFile(arg, base)) {
                request.path = full;
            } else {
                std::wstring text = arg;
                for (int attempt = 0; attempt < 2; ++attempt) {
                    size_t colon = text.rfind(L':');
                    // A colon at index 1 belongs to a drive, as in "C:\a.txt".
                    if (colon == std::wstring::npos || colon <= 1) break;
                    std::wstring digits = text.substr(colon + 1);
                    if (digits.empty()) break;
                    bool allDigits = true;
                    for (wchar_t c : digits) allDigits = allDigits && iswdigit(c);
                    if (!allDigits) break;
                    int64_t n = _wtoi(digits.c_str());
                    if (request.line > 0) request.column = request.line;
                    request.line = n;
                    text.resize(colon);
                    if (NamesFile(text, base)) break;
                }
                if (NamesFile(text, base)) {
                    request.path = ResolveArgPath(text, base);
                } else {
                    // No existing file was found, so the whole argument stays the path and the
                    // position is cleared.
                    request.line = request.column = -1;
                    request.path = full;
                }
            }
            out.requests.push_back(std::move(request));
            continue;
        }
        // A name that matches no branch below is skipped silently.
        const std::wstring name = Lower(arg.substr(1));
        if (name == L"z") {
            NextArgument(args, i);  // ignored
            // i is now on the ignored value. If two or more arguments follow, they may be one
            // unquoted path: "C:\my" and "file.txt" are tried as "C:\my file.txt". If that is no
            // file, they are parsed one by one.
            if (i + 2 < args.size()) {
                std::vector<std::wstring> rest(args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
                std::wstring joined = Join(rest, L" ");
                if (NamesFile(joined, base)) {
                    OpenRequest request = pending;
                    request.path = ResolveArgPath(joined, base);
                    out.requests.push_back(std::move(request));
                    return out;
                }
            }
        } else if (name == L"n" || name == L"line") {
            // A missing value reads as 0, which means no line.
            pending.line = _wtoi(NextArgument(args, i).c_str());
        } else if (LetterAndDigits(name, L'n')) {
            pending.line = _wtoi(name.c_str() + 1);
        } else if (name == L"c" || name == L"col") {
            pending.column = _wtoi(NextArgument(args, i).c_str());
        } else if (LetterAndDigits(name, L'c')) {
            pending.column = _wtoi(name.c_str() + 1);
        } else if (name == L"m" || name == L"mode") {
            auto mode = ParseMode(NextArgument(args, i));
            out.modeGiven = mode.has_value();
            if (mode) out.mode = *mode;
        } else if (name == L"simple" || name == L"advanced" || name == L"expert") {
            out.mode = name == L"simple" ? UiMode::Simple : name == L"advanced" ? UiMode::Advanced : UiMode::Expert;
            out.modeGiven = true;
        } else if (name == L"l" || name == L"lang") {
            pending.language = Languages::Find(ToUtf8(NextArgument(args, i)));
        } else if (name == L"e" || name == L"enc" || name == L"encoding") {
            auto encoding = ParseEncoding(NextArgument(args, i));
            pending.encodingGiven = encoding.has_value();
            if (encoding) pending.encoding = *encoding;
        } else if (name == L"r" || name == L"ro" || name == L"readonly") {
            pending.readOnly = true;
        } else if (name == L"new" || name == L"nw" || name == L"newwindow") {
            out.newWindow = true;
        } else if (name == L"multi" || name == L"multiinst") {
            out.multiInstance = true;
        } else if (name == L"nosession") {
            out.noSession = true;
        }
    }
    return out;
}
