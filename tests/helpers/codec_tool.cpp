// Test helper that runs one of the text tools' encoders over a file, for checks by native tools:
//   codec_tool qp-encode IN OUT    writes the quoted-printable encoding of IN's bytes to OUT
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/Text.h"
#include "text/Codecs.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4 || wcscmp(argv[1], L"qp-encode") != 0) return 99;
    std::string bytes;
    if (!ReadWholeFile(argv[2], bytes)) return 2;
    return WriteWholeFile(argv[3], ted::QpEncode(bytes)) ? 0 : 3;
}
