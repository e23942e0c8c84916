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

}  // namespace lsp
