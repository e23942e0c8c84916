// The "file://" URIs by which language servers name documents and folders. A document's URI is made
// once and compared byte for byte afterwards, so the same path always gives the same bytes.
#pragma once
#include <string>
#include <string_view>

namespace lsp {

// "file:///C:/a%20b/x.cpp" for C:\a b\x.cpp, "file://server/share/x" for \\server\share\x. Letters,
// digits and "-._~/:" stay; every other byte of the UTF-8 path is escaped as "%XX". No other
// normalisation: letter case and ".." pass through.
std::string PathToUri(std::wstring_view path);
// The Windows path of a file URI (any case of "file://", an empty or "localhost" authority before a
// drive path, or a server name for a UNC path); empty when the URI is not a usable file URI.
std::wstring UriToPath(std::string_view uri);

// The full path of a file that a server names, with "." and ".." (also when escaped as "%2E%2E")
// resolved; empty when the URI is no usable file URI or names something other than a plain file: a
// device (nul, COM1, also as "nul.txt" or "com1 .py"), a "\\?\" or "\\.\" path, a stream ("a.py:x"),
// a name with characters Windows does not allow in file names, or a share other than the one the
// workspace folder lies on.
std::wstring ServerFilePath(std::string_view uri, std::wstring_view workspaceFolder);
// Whether the full path lies inside the folder (letter case aside, whole names only).
bool InsideFolder(std::wstring_view path, std::wstring_view folder);
// Whether the file lies inside the folder once both are resolved (base/FileIdentity.h: the final path
// of the file, or of its nearest existing folder), so that a link or a junction inside the folder that
// leads out of it counts as outside, as ".." does.
bool ResolvesInside(std::wstring_view path, std::wstring_view folder);
// A file as a question about a workspace names it: its path below the workspace folder ("src\a.py")
// when it lies there as spelled, else its full path.
std::wstring WorkspaceName(std::wstring_view path, std::wstring_view folder);

}  // namespace lsp
